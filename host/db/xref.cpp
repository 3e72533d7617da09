/*
 * Brings an external drawing into a host database. overlayXref reads the file, adds a block record
 * whose BLOCK record is flagged external and overlay and holds the file's base point and path,
 * copies the drawing's symbol records through XrefCopier under dependent names, merges its classes
 * into the host's CLASSES section and inserts the block in model space. The loaded database stays
 * in the host's xrefs map under the block's stub. bindXref copies that drawing again under bound
 * or plain names, clears the flags and path so the block becomes ordinary, and drops the loaded
 * database, rereading the file when none is loaded.
 */
#include "db/xref.h"

#include <filesystem>
#include <memory>
#include <set>

#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/xref_copy.h"

namespace arxhost::db {

namespace {

// Bits of the BLOCK record's group 70 that overlayXref sets and bindXref clears.
constexpr int kXrefFlag = 4, kOverlayFlag = 8, kDependentFlags = 16 | 32;

// Replaces the first group of a code, or adds it at the end.
void setGroup(std::vector<Tag>& tags, int code, std::string value) {
    for (Tag& t : tags)
        if (t.code == code) {
            t.value = std::move(value);
            return;
        }
    tags.push_back({static_cast<std::int16_t>(code), std::move(value)});
}

int flagsOf(const DbImpl& db, const ObjStub* begin) {
    PackedCursor c(db.arena.at(begin->tagRef), begin->tagSize);
    TagRef t;
    while (c.next(t))
        if (t.code == 70) return static_cast<int>(parseInt(t.value));
    return 0;
}

// The DXF record name (group 1) of each class record of a CLASSES section.
std::set<std::string> classNames(const std::vector<Tag>& tags) {
    std::set<std::string> names;
    bool inClass = false;
    for (const Tag& t : tags) {
        // Every 0 group starts a record, so a group 1 counts only inside a CLASS record; names are
        // upper-cased so the lookup ignores case.
        if (t.code == 0) inClass = t.value == "CLASS";
        if (inClass && t.code == 1) names.insert(upperCase(t.value));
    }
    return names;
}

// Copies carry the classes of the objects they are: the host's CLASSES section gets the
// external drawing's classes it lacks.
void mergeClasses(DbImpl& host, const DbImpl& xref) {
    const RawSection* from = nullptr;
    // With several CLASSES sections the last one counts.
    for (const RawSection& r : xref.rawSections)
        if (r.name == "CLASSES") from = &r;
    if (!from || from->tags.empty()) return;
    RawSection* to = nullptr;
    for (RawSection& r : host.rawSections)
        if (r.name == "CLASSES") to = &r;
    if (!to) {
        host.rawSections.insert(host.rawSections.begin(), RawSection{"CLASSES", {}});
        to = &host.rawSections.front();
    }
    std::set<std::string> known = classNames(to->tags);
    // Walks record by record, each from a 0 group up to the next: 0 CLASS, 1 FOO, 0 CLASS, 1 BAR
    // gives spans [0, 2) and [2, 4).
    for (std::size_t i = 0; i < from->tags.size();) {
        std::size_t end = i + 1;
        while (end < from->tags.size() && from->tags[end].code != 0) ++end;
        std::string name;
        for (std::size_t k = i; k < end; ++k)
            if (from->tags[k].code == 1) name = upperCase(from->tags[k].value);
        // insert fails for a name already known, so a class the host has, or one repeated here, is
        // copied at most once; a record without group 1 is skipped.
        if (from->tags[i].code == 0 && from->tags[i].value == "CLASS" && !name.empty() &&
            known.insert(name).second)
            to->tags.insert(to->tags.end(), from->tags.begin() + static_cast<std::ptrdiff_t>(i),
                            from->tags.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
}

struct Closer {
    void operator()(AcDbObject* o) const {
        if (o) o->close();
    }
};
template <class T>
using Opened = std::unique_ptr<T, Closer>;

std::unique_ptr<AcDbDatabase> readExternal(const std::string& path, Acad::ErrorStatus& es,
                                           std::string& why) {
    auto x = std::make_unique<AcDbDatabase>(false, true);
    // Reading does not deny other writers: the drawing may be open as a document, whose
    // saves replace the file whole.
    es = x->readDwgFile(path.c_str(), _SH_DENYNO);
    if (es == Acad::eOk) return x;
    why = x->lastErrorMessage();
    return nullptr;
}

}  // namespace

std::string xrefBlockName(std::string_view path, const char* given) {
    // Example: path "dwg/plan.v2.dwg" with no name gives "plan.v2"; a given "site" stands as is, a
    // given "a/b.dwg" gives "b". ".dwg" is kept whole, its dot being at 0.
    std::string_view from = given && *given ? std::string_view(given) : path;
    if (given && *given && from.find_first_of("/\\") == std::string_view::npos)
        return std::string(from);
    std::size_t slash = from.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? from : from.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

bool isValidBlockName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '*') return false;
    return name.find_first_of("<>/\\\":;?*|,=`") == std::string_view::npos;
}

Acad::ErrorStatus overlayXref(AcDbDatabase& host, const std::string& path,
                              const std::string& blockName, const XrefPlacement& at,
                              AcDbObjectId& blockId, AcDbObjectId& refId, std::string& why) {
    if (!isValidBlockName(blockName)) {
        why = "\"" + blockName + "\" cannot name a block";
        return Acad::eInvalidBlockName;
    }
    DbImpl& h = host.impl();
    if (h.findRecord(TableKind::BlockRecord, blockName)) {
        why = "the drawing has a block named " + blockName + " already";
        return Acad::eDuplicateKey;
    }
    std::error_code ec;
    // Only checked when the host has a file name; with the error code an unreadable path compares
    // as not equivalent instead of throwing.
    if (*host.filename() && std::filesystem::equivalent(path, host.filename(), ec)) {
        why = path + ": a drawing cannot reference itself";
        return Acad::eInvalidInput;
    }
    Acad::ErrorStatus es;
    std::unique_ptr<AcDbDatabase> x = readExternal(path, es, why);
    if (!x) return es;

    // Both containers are opened first, so a refusal leaves the drawing as it was.
    AcDbBlockTable* tableRaw = nullptr;
    if ((es = host.getBlockTable(tableRaw, AcDb::kForWrite)) != Acad::eOk) {
        why = "the block table cannot be opened for write";
        return es;
    }
    Opened<AcDbBlockTable> table(tableRaw);
    AcDbBlockTableRecord* spaceRaw = nullptr;
    if ((es = acdbOpenObject(spaceRaw, host.modelSpaceId(), AcDb::kForWrite)) != Acad::eOk) {
        why = "the model space cannot be opened for write";
        return es;
    }
    Opened<AcDbBlockTableRecord> space(spaceRaw);

    auto* record = new AcDbBlockTableRecord;
    record->setName(blockName.c_str());
    if ((es = table->add(blockId, record)) != Acad::eOk) {
        delete record;
        why = "the block cannot be added";
        return es;
    }
    record->close();
    table.reset();

    ObjStub* block = blockId.stub();
    // The flags, base point and path go on the block's BLOCK record; 4 | 8 gives 12.
    ObjStub* begin = h.blockEnds[block].first;
    std::vector<Tag> tags = h.unpack(begin);
    AcGePoint3d base = x->insbase();
    setGroup(tags, 70, std::to_string(kXrefFlag | kOverlayFlag));
    setGroup(tags, 10, formatReal(base.x));
    setGroup(tags, 20, formatReal(base.y));
    setGroup(tags, 30, formatReal(base.z));
    setGroup(tags, 1, path);
    h.setTags(begin, tags);

    DbImpl& xi = x->impl();
    // Moving the pointer leaves the database where it is, so xi stays valid while the map owns it.
    h.xrefs[block] = std::move(x);
    // Dependent naming gives each copied record the block's name, a bar and its own name; the
    // copier plans entities only under the other namings.
    XrefCopier(h, xi, block, SymbolNaming::Dependent).run();
    mergeClasses(h, xi);

    auto* ref = new AcDbBlockReference(at.position, blockId);
    // The reference takes the current layer when there is one; scale and rotation are set only
    // when they differ from the defaults.
    AcDbObjectId layer = host.clayer();
    if (!layer.isNull()) ref->setLayer(h.recordName(layer.stub()).c_str());
    if (!(at.scale == AcGeScale3d())) ref->setScaleFactors(at.scale);
    if (at.rotation != 0) ref->setRotation(at.rotation);
    if ((es = space->appendAcDbEntity(refId, ref)) != Acad::eOk) {
        delete ref;
        why = "the reference cannot be added to the model space";
        return es;
    }
    ref->close();
    return Acad::eOk;
}

Acad::ErrorStatus bindXref(AcDbDatabase& host, const std::string& blockName, bool insert,
                           std::string& why) {
    DbImpl& h = host.impl();
    ObjStub* block = h.findRecord(TableKind::BlockRecord, blockName);
    if (!block) {
        why = "the drawing has no block named " + blockName;
        return Acad::eKeyNotFound;
    }
    ObjStub* begin = h.blockEnds[block].first;
    int flags = begin ? flagsOf(h, begin) : 0;
    if (!(flags & kXrefFlag)) {
        why = blockName + " is no external reference";
        return Acad::eNotApplicable;
    }
    auto loaded = h.xrefs.find(block);
    if (loaded == h.xrefs.end()) {
        // The path is the last group 1 of the BLOCK record.
        PackedCursor c(h.arena.at(begin->tagRef), begin->tagSize);
        TagRef t;
        std::string path;
        while (c.next(t))
            if (t.code == 1) path.assign(t.value);
        Acad::ErrorStatus es;
        std::unique_ptr<AcDbDatabase> x = readExternal(path, es, why);
        if (!x) return es;
        loaded = h.xrefs.emplace(block, std::move(x)).first;
    }
    DbImpl& xi = loaded->second->impl();
    // Insert naming reuses the host's records of the same names; Bound naming gives, for block
    // SITE and layer WALLS, "SITE$0$WALLS", or the next number free.
    XrefCopier(h, xi, block, insert ? SymbolNaming::Insert : SymbolNaming::Bound).run();
    mergeClasses(h, xi);

    std::vector<Tag> tags = h.unpack(begin);
    // Clears the external, overlay and dependent bits and keeps the others: flags 12 become 0.
    setGroup(tags, 70, std::to_string(flags & ~(kXrefFlag | kOverlayFlag | kDependentFlags)));
    setGroup(tags, 1, "");
    h.setTags(begin, tags);
    // The external database is dropped only after copying, since xi refers into it.
    h.xrefs.erase(loaded);
    return Acad::eOk;
}

}  // namespace arxhost::db
