// The inside of AcDbDatabase: the object store, the sections that are kept as they were
// read, and the well-known objects every drawing has.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arxhost/dbdatabase.h"
#include "db/store.h"
#include "db/tags.h"

namespace arxhost::db {

// The nine symbol tables, in the order a DXF file writes them.
enum class TableKind { VPort, Ltype, Layer, Style, View, Ucs, AppId, DimStyle, BlockRecord, Count };
const char* tableName(TableKind k);         // "LAYER"
const char* tableRecordType(TableKind k);  // record type: "LAYER"
const AcRxClass* tableClass(TableKind k);
const AcRxClass* tableRecordClass(TableKind k);

// A section the host keeps as its groups (CLASSES, THUMBNAILIMAGE, unknown ones).
struct RawSection {
    std::string name;
    std::vector<Tag> tags;
};

class DbImpl {
public:
    explicit DbImpl(AcDbDatabase* owner) : self(owner), stubs(owner) {}

    AcDbDatabase* self;
    TagArena arena;
    StubPool stubs;
    HandleMap handles;
    std::uint64_t nextHandle = 1;
    // Every write of an object's groups, a header value or an erase counts a change; the
    // drawing is unchanged while the count is what it was when last read, saved or
    // declared unchanged.
    std::uint64_t changes = 0;
    std::uint64_t unchangedAt = 0;
    bool changed() const { return changes != unchangedAt; }
    void markUnchanged() { unchangedAt = changes; }
    // The model space's extents in the header were measured at this count of changes with
    // this header; they stand while both are as they were (some header values are written
    // without counting a change).
    std::uint64_t extentsAt = ~std::uint64_t{0};
    std::vector<Tag> extentsHeader;
    bool extentsCurrent() const;
    void markExtentsCurrent() {
        extentsAt = changes;
        extentsHeader = header;
    }
    // The file the drawing was last saved as, as that save left it (its device, inode, size
    // and time of change, in nanoseconds): saving the unchanged drawing to it again has
    // nothing to write.
    struct SavedFile {
        std::string path;
        std::uint64_t changes = 0;
        std::vector<Tag> header;
        std::uint64_t device = 0, inode = 0, size = 0, modified = 0;
    };
    std::optional<SavedFile> lastSave;

    std::vector<Tag> header;                 // 9 $NAME groups followed by their values
    std::map<std::string, std::size_t> headerIndex;  // $NAME (upper case) -> index in header
    std::vector<RawSection> rawSections;     // in file order; CLASSES first when present
    std::vector<ObjStub*> objects;           // OBJECTS section order (root dictionary first)

    ObjStub* tables[static_cast<int>(TableKind::Count)] = {};
    ObjStub* modelSpace = nullptr;
    ObjStub* paperSpace = nullptr;
    ObjStub* rootDict = nullptr;
    // BLOCK and ENDBLK records of each block record.
    std::map<ObjStub*, std::pair<ObjStub*, ObjStub*>> blockEnds;

    // The loaded databases of the external references, by their block records.
    std::map<const ObjStub*, std::unique_ptr<AcDbDatabase>> xrefs;

    std::string fileName;
    std::string fileVersion = "AC1027";
    std::string lastError;
    std::vector<std::string> audit;

    // --- objects -----------------------------------------------------------------------
    ObjStub* newStub(const AcRxClass* cls, ObjStub* owner, std::uint64_t handle = 0);
    void setTags(ObjStub* s, const std::vector<Tag>& tags);
    void setPacked(ObjStub* s, std::string_view packed);
    std::string_view packed(const ObjStub* s) const {
        return {arena.at(s->tagRef), s->tagSize};
    }
    std::vector<Tag> unpack(const ObjStub* s) const;
    ObjStub* byHandle(std::uint64_t h) const { return handles.find(h); }
    ObjStub* byHandleText(std::string_view hex) const;
    std::uint64_t takeHandle() { return nextHandle++; }
    void addChild(ObjStub* owner, ObjStub* child);

    // --- header --------------------------------------------------------------------------
    // Index of the first value group of a variable, or npos.
    std::size_t headerValue(std::string_view name) const;
    void setHeader(std::string_view name, int code, std::string value);
    // Replaces every value group of a variable (adding the variable when missing).
    void setHeaderValues(std::string_view name, std::vector<Tag> values);

    // --- symbol tables -------------------------------------------------------------------
    ObjStub* table(TableKind k) const { return tables[static_cast<int>(k)]; }
    // A record by name, ignoring case; null when absent or erased.
    ObjStub* findRecord(TableKind k, std::string_view name) const;
    std::string recordName(const ObjStub* s) const;
    // The value of the object's first stored group of the code, read where it is stored;
    // false when it has none.
    bool storedValue(const ObjStub* s, int code, std::string_view& value) const;

    // Creates whatever a drawing must hold and the file did not: tables, layer 0, the
    // standard linetypes, styles, model and paper space, the named-object dictionary...
    void ensureStructure();
    // A block record with its BLOCK and ENDBLK (paper: of a paper space).
    ObjStub* ensureBlock(const std::string& name, bool paper);
};

// Whether two group lists hold the same groups in the same order.
inline bool sameTags(const std::vector<Tag>& a, const std::vector<Tag>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Tag& x, const Tag& y) {
        return x.code == y.code && x.value == y.value;
    });
}

inline bool DbImpl::extentsCurrent() const {
    return extentsAt == changes && sameTags(header, extentsHeader);
}

// Text of a group, parsed: these never fail; an unparsable number reads as 0.
double parseReal(std::string_view v);
long long parseInt(std::string_view v);
std::uint64_t parseHandle(std::string_view v);
std::string formatReal(double v);
std::string formatHandle(std::uint64_t h);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string upperCase(std::string_view s);

}  // namespace arxhost::db

struct resbuf;
// Extended data of the groups from `from` on, of one application (null: all), as a chain.
// An object's groups as the database stores them (the file's order and spelling, before
// any description), as acdbEntGet's chain; for the host's own readers of stored groups.
resbuf* arxhostEntGetAsStored(const std::int64_t* ent);
resbuf* arxhostXdataChain(const std::vector<arxhost::db::Tag>& tags, std::size_t from,
                          const char* app, arxhost::db::DbImpl* db);
std::vector<arxhost::db::Tag> arxhostTagsFromXdata(const resbuf* rb);
