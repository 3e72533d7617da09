#include "db/dxf_loader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_set>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/classes.h"
#include "db/group_codes.h"
#include "db/tag_source.h"
#include "db/text_encoding.h"
#include "db/used_names.h"

namespace arxhost::dxf {

using db::DbImpl;
using db::ObjStub;
using db::TableKind;
using db::Tag;

namespace {

// A file descriptor with its advisory lock, released on every way out.
class FileHandle {
public:
    explicit FileHandle(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

struct LoadError {
    std::string message;
};

// What the reader asks of a record's type, worked out once per distinct type.
struct RecordType {
    enum Kind : std::uint8_t {
        kOther, kBlock, kEndBlk, kVertex, kAttrib, kSeqEnd, kPolyline, kInsert
    };
    std::string name;
    bool used = false;
    Kind kind = kOther;
    const AcRxClass* entityClass = nullptr;  // null: the record's traits decide
    const AcRxClass* objectClass = nullptr;
    // The table's markers that the last record of the type had, in order (-1: none known):
    // the next record of the type most likely has the same.
    std::array<std::int16_t, 4> markers{-1, -1, -1, -1};
};

// One record while it is read.
struct Record {
    std::string type;
    RecordType* recordType = nullptr;
    std::size_t markerCount = 0;
    long line = 0;
    std::uint64_t handle = 0;
    bool sawHandle = false;
    std::uint64_t ownerHandle = 0;
    bool sawOwner = false;
    int braceDepth = 0;
    db::RecordTraits traits;
    std::string_view lastMarker;  // one of the table of markers, or otherMarker
    std::string otherMarker;
    std::string name;     // the first group 2, the name every look-up of the record reads
    bool sawName = false;
    bool paper = false;   // group 67 = 1
    bool attribsFollow = false;  // group 66 = 1
    bool legacy = true;   // no subclass marker seen
    bool sawFlags = false;  // the first group 70 was taken
    db::PackBuffer packed;
};

enum class Section { Header, Classes, Tables, Blocks, Entities, Objects, Other };

class Loader {
public:
    Loader(DbImpl& db, TagSource& src, const std::string& path, const ConvertedFrom* from)
        : db_(db), src_(src), path_(from ? from->dwgPath : path), converted_(from != nullptr) {}

    Acad::ErrorStatus run() {
        try {
            readFile();
            finish();
            return Acad::eOk;
        } catch (const LoadError& e) {
            db_.lastError = origin() + e.message;
            return Acad::eDxfReadAborted;
        }
    }

private:
    // Messages name the file the user gave; lines are those of the DXF a DWG became.
    std::string origin() const {
        return path_ + (converted_ ? ": the DXF converted from it: " : ": ");
    }
    [[noreturn]] void fail(long pos, const std::string& what) {
        throw LoadError{src_.where(pos) + ": " + what};
    }
    void note(long pos, const std::string& what) {
        if (db_.audit.size() < 1000) db_.audit.push_back(origin() + src_.where(pos) + ": " + what);
    }

    [[gnu::always_inline]] bool next(dxf::RawTag& t) {
        if (src_.next(t)) {
            if ((t.flags & dxf::RawTag::kOutOfRange16) && !converted_)
                fail(t.line, dxf::outOfRangeMessage(t.code, t.value));
            return true;
        }
        if (!src_.error().empty()) throw LoadError{src_.error()};
        return false;
    }

    void readFile() {
        dxf::RawTag t;
        bool sawEof = false;
        while (next(t)) {
            if (t.code == 0 && t.value == "EOF") {
                sawEof = true;
                break;
            }
            if (t.code == 0 && t.value == "SECTION") {
                long at = t.line;
                if (!next(t) || t.code != 2) fail(at, "SECTION without a name (group 2)");
                // Blanks around the name are no part of it: "OBJECTS " is the objects
                // section, not one kept as it was read and saved beside a new one.
                std::string_view v = t.value;
                while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
                while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
                std::string name(v);
                readSection(name, at);
                continue;
            }
            if (t.code == 999) continue;  // a comment may stand anywhere
            // Groups outside any section: some writers leave header variables there.
            if (!strayNoted_) note(t.line, "groups outside any section were skipped");
            strayNoted_ = true;
        }
        if (sawEof) {
            dxf::RawTag extra;
            if (src_.next(extra) || !src_.error().empty()) note(extra.line, "data after EOF ignored");
        } else if (!sawAnySection_) {
            fail(0, "no DXF sections found: this is not a DXF drawing");
        } else {
            note(0, "the file has no EOF marker");
        }
    }

    void readSection(const std::string& name, long at) {
        sawAnySection_ = true;
        if (name == "HEADER") return readHeader(at);
        Section s = name == "CLASSES"    ? Section::Classes
                    : name == "TABLES"   ? Section::Tables
                    : name == "BLOCKS"   ? Section::Blocks
                    : name == "ENTITIES" ? Section::Entities
                    : name == "OBJECTS"  ? Section::Objects
                                         : Section::Other;
        if (s == Section::Classes || s == Section::Other) return readRaw(name, at);
        if (s == Section::Blocks || s == Section::Entities) ensureSpaces();
        section_ = s;
        readRecords(at, name);
        closeSequence(at);
        currentBlock_ = nullptr;
        skippingBlock_ = false;
        currentTable_ = nullptr;
    }

    void readHeader(long at) {
        dxf::RawTag t;
        std::string current;
        while (next(t)) {
            if (t.code == 0) {
                if (t.value == "ENDSEC") return;
                fail(t.line, "unexpected group 0 \"" + std::string(t.value.substr(0, 40)) +
                                 "\" in the HEADER section");
            }
            if (t.code == 9) {
                current = db::upperCase(t.value);
                db_.headerIndex[current] = db_.header.size();
                db_.header.push_back({9, current});
                continue;
            }
            if (current.empty()) fail(t.line, "header value before any variable name");
            std::string v = checkedValue(t);
            if (current == "$ACADVER") {
                version_ = v;
                modern_ = version_ >= "AC1021";
            }
            if (current == "$DWGCODEPAGE") codePage_ = v;
            if (current == "$HANDSEED") handseed_ = db::parseHandle(v);
            db_.header.push_back({static_cast<std::int16_t>(t.code), std::move(v)});
        }
        fail(at, "the HEADER section is not closed by ENDSEC");
    }

    void readRaw(const std::string& name, long at) {
        db::RawSection raw;
        raw.name = name;
        dxf::RawTag t;
        while (next(t)) {
            if (t.code == 0 && t.value == "ENDSEC") {
                db_.rawSections.push_back(std::move(raw));
                return;
            }
            raw.tags.push_back({static_cast<std::int16_t>(t.code), checkedValue(t)});
        }
        fail(at, "the " + name + " section is not closed by ENDSEC");
    }

    // Reads records (each starting with a group 0) up to ENDSEC.
    void readRecords(long at, const std::string& name) {
        dxf::RawTag t;
        if (!next(t)) fail(at, "the " + name + " section is not closed by ENDSEC");
        if (t.code == 0 && t.value == "ENDSEC") return;
        if (t.code != 0) fail(t.line, "group 0 expected at the start of a record");
        startRecord(t);
        while (next(t)) {
            if (t.code == 0) {
                finishRecord();
                if (t.value == "ENDSEC") return;
                startRecord(t);
                continue;
            }
            addGroup(t);
        }
        fail(at, "the " + name + " section is not closed by ENDSEC");
    }

    void startRecord(const dxf::RawTag& t) {
        rec_.type.assign(t.value);
        rec_.recordType = &recordType(t.value);
        rec_.markerCount = 0;
        rec_.line = t.line;
        rec_.handle = 0;
        rec_.sawHandle = false;
        rec_.ownerHandle = 0;
        rec_.sawOwner = false;
        rec_.braceDepth = 0;
        rec_.traits = {};
        rec_.lastMarker = {};
        rec_.name.clear();
        rec_.sawName = false;
        rec_.paper = false;
        rec_.attribsFollow = false;
        rec_.legacy = true;
        rec_.sawFlags = false;
        rec_.packed.clear();
        rec_.packed.append(0, rec_.type);
    }

    // Record types by a hash of their name; a clash only costs working a type out again.
    RecordType& recordType(std::string_view name) {
        const std::size_t h = name.empty() ? 0
                                           : name.size() * 31 +
                                                 static_cast<unsigned char>(name.front()) * 7u +
                                                 static_cast<unsigned char>(name.back());
        RecordType& t = recordTypes_[h % recordTypes_.size()];
        if (t.used && t.name == name) return t;
        t.used = true;
        t.name.assign(name);
        t.kind = name == "BLOCK"      ? RecordType::kBlock
                 : name == "ENDBLK"   ? RecordType::kEndBlk
                 : name == "VERTEX"   ? RecordType::kVertex
                 : name == "ATTRIB"   ? RecordType::kAttrib
                 : name == "SEQEND"   ? RecordType::kSeqEnd
                 : name == "POLYLINE" ? RecordType::kPolyline
                 : name == "INSERT"   ? RecordType::kInsert
                                      : RecordType::kOther;
        t.entityClass = db::classForType(name, false);
        t.objectClass = db::classForType(name, true);
        return t;
    }
    const AcRxClass* recordClass(bool inObjects) const {
        const RecordType& type = *rec_.recordType;
        const AcRxClass* c = inObjects ? type.objectClass : type.entityClass;
        return c ? c : db::classForRecord(rec_.type, rec_.traits, inObjects);
    }

    // The value of a group as the database keeps it: the source has checked numbers;
    // texts that need it become UTF-8 here, where the drawing's version and code page
    // are known.
    std::string_view checkedValue(const dxf::RawTag& t, std::string& scratch) {
        if (converted_ && (t.flags & dxf::RawTag::kOutOfRange16))
            return shortFromConverter(t, scratch);
        if (converted_ && t.code == 1070) return signedFromConverter(t, scratch);
        if (t.flags & dxf::RawTag::kRepairedInteger) {
            if (!realIntNoted_) note(t.line, "whole numbers written as reals were read as whole numbers");
            realIntNoted_ = true;
        }
        if (t.flags & dxf::RawTag::kTextToCheck) return text(t.value, scratch);
        return t.value;
    }
    std::string checkedValue(const dxf::RawTag& t) {
        std::string scratch;
        return std::string(checkedValue(t, scratch));
    }

    // The converter writes some 16-bit groups as the DWG keeps them in 32 bits: colours of
    // dimension styles as a colour method byte over the colour. Those become colour
    // numbers; any other value is clamped to 16 bits. Noted once per group code.
    std::string_view shortFromConverter(const dxf::RawTag& t, std::string& scratch) {
        const long long n = db::parseInt(t.value);
        const auto raw = static_cast<std::uint32_t>(n);
        long long v = std::clamp(n, -32768LL, 32767LL);
        const unsigned method = raw >> 24;
        if (method == 0xC0) v = 256;             // by layer
        else if (method == 0xC1) v = 0;          // by block
        else if (method == 0xC3) v = raw & 0xFF;  // a colour index
        scratch = std::to_string(v);
        if (repairedShortCodes_.insert(t.code).second)
            note(t.line, "group " + std::to_string(t.code) + " value " + std::string(t.value) +
                             ", beyond 16 bits, was read as " + scratch);
        return scratch;
    }
    // Negative values of 16-bit extended data are written unsigned by the converter.
    std::string_view signedFromConverter(const dxf::RawTag& t, std::string& scratch) {
        const long long n = db::parseInt(t.value);
        if (n <= 32767) return t.value;
        scratch = std::to_string(n - 65536);
        if (!unsignedNoted_)
            note(t.line, "extended data group 1070 value " + std::string(t.value) +
                             ", written unsigned, was read as " + scratch);
        unsignedNoted_ = true;
        return scratch;
    }

    std::string_view text(std::string_view v, std::string& scratch) {
        // The converter writes texts of every version with "\U+" escapes.
        bool modern = modern_ && !converted_;
        if (!hasHighBytes(v) && (modern || v.find("\\U+") == std::string_view::npos)) return v;
        scratch.clear();
        if (hasHighBytes(v) && !isValidUtf8(v)) {
            if (!decoder_) decoder_.emplace(codePage_.empty() ? "ANSI_1252" : codePage_);
            decoder_->decode(v, scratch);
        } else {
            scratch.assign(v);
        }
        if (!modern) {
            std::string decoded;
            if (decodeUnicodeEscapes(scratch, decoded)) scratch.swap(decoded);
        }
        return scratch;
    }

    void addGroup(const dxf::RawTag& t) {
        int code = t.code;
        // The handle comes first after the record type (105 for dimension styles).
        if ((code == 5 || code == 105) && !rec_.sawHandle) {
            rec_.sawHandle = true;
            rec_.handle = db::parseHandle(t.value);
            if (rec_.handle == 0) note(t.line, "invalid handle \"" + std::string(t.value.substr(0, 20)) + "\" replaced");
            return;
        }
        std::string_view v = checkedValue(t, scratch_);
        switch (code) {
            case 102:
                if (!v.empty() && v[0] == '{') ++rec_.braceDepth;
                else if (v == "}" && rec_.braceDepth > 0) --rec_.braceDepth;
                break;
            case 330:
                if (!rec_.sawOwner && rec_.braceDepth == 0) {
                    rec_.sawOwner = true;
                    rec_.ownerHandle = db::parseHandle(v);
                }
                break;
            case 100:
                rec_.legacy = false;
                // Markers of the table are kept as their number: no copy of the text.
                if (const int m = markerNumber(v); m >= 0) {
                    rec_.lastMarker = db::kMarkers[m];
                    rec_.packed.appendMarker(m);
                    return;
                }
                rec_.otherMarker.assign(v);
                rec_.lastMarker = rec_.otherMarker;
                break;
            case 2:
                if (!rec_.sawName) {
                    rec_.sawName = true;
                    rec_.name.assign(v);
                }
                break;
            case 67:
                rec_.paper = db::parseInt(v) == 1;
                break;
            case 66:
                rec_.attribsFollow = db::parseInt(v) == 1;
                break;
            default:
                break;
        }
        if (code == 70 && !rec_.sawFlags) {
            rec_.sawFlags = true;
            rec_.traits.flags70 = static_cast<int>(db::parseInt(v));
            rec_.traits.columns = static_cast<int>(db::parseInt(v));
        }
        if (code == 71 && rec_.recordType->kind == RecordType::kInsert)
            rec_.traits.rows = static_cast<int>(db::parseInt(v));
        rec_.packed.append(code, v);
    }

    // The number of a subclass marker in the table, or -1; the marker the last record of
    // the type had at this place is tried first.
    int markerNumber(std::string_view v) {
        const std::size_t k = rec_.markerCount++;
        if (k >= rec_.recordType->markers.size()) return db::markerIndex(v);
        std::int16_t& known = rec_.recordType->markers[k];
        if (known >= 0 && db::kMarkers[static_cast<std::size_t>(known)] == v) return known;
        const int m = db::markerIndex(v);
        known = static_cast<std::int16_t>(m);
        return m;
    }

    // --- records into objects ---------------------------------------------------------

    ObjStub* makeStub(const AcRxClass* cls, ObjStub* owner) {
        if (rec_.handle == 0 && db_.nextHandle <= handseed_) db_.nextHandle = handseed_;
        ObjStub* s = db_.newStub(cls, owner, rec_.handle);
        // A handle that was taken already gets the next free one.
        if (rec_.handle && s->handle != rec_.handle)
            note(rec_.line, "duplicate handle " + db::formatHandle(rec_.handle) + " replaced");
        if (rec_.legacy) {
            std::vector<Tag> tags;
            db::PackedCursor c(rec_.packed.data(), rec_.packed.size());
            db::TagRef r;
            while (c.next(r)) tags.push_back({static_cast<std::int16_t>(r.code), std::string(r.value)});
            upgradeLegacyRecord(tags);
            // A record of a type without subclass markers keeps them out in a saved file
            // too, so its owner group may be there already: it is set, not added again.
            if (owner) {
                auto own = std::find_if(tags.begin(), tags.end(),
                                        [](const Tag& g) { return g.code == 330; });
                if (rec_.sawOwner && own != tags.end())
                    own->value = db::formatHandle(owner->handle);
                else
                    tags.insert(tags.begin() + 1, Tag{330, db::formatHandle(owner->handle)});
            }
            db_.setTags(s, tags);
        } else {
            db_.setPacked(s, rec_.packed.view());
        }
        return s;
    }

    void finishRecord() {
        // The objects of the records before this one are complete: their names are
        // gathered while their groups are still in the cache.
        usedNames_.gather(db_);
        rec_.traits.lastMarker = rec_.lastMarker;
        switch (section_) {
            case Section::Tables: return finishTableRecord();
            case Section::Objects: return finishObject();
            default: return finishEntity();
        }
    }

    void finishTableRecord() {
        if (rec_.type == "TABLE") {
            currentTable_ = nullptr;
            currentKind_ = -1;
            for (int k = 0; k < static_cast<int>(TableKind::Count); ++k)
                if (rec_.name == db::tableName(static_cast<TableKind>(k))) currentKind_ = k;
            if (currentKind_ < 0) {
                note(rec_.line, "unknown table \"" + rec_.name + "\" skipped");
                return;
            }
            if (db_.tables[currentKind_]) {
                note(rec_.line, "second " + rec_.name + " table merged into the first");
                currentTable_ = db_.tables[currentKind_];
                return;
            }
            ObjStub* s = makeStub(db::tableClass(static_cast<TableKind>(currentKind_)), nullptr);
            if (rec_.legacy) {
                // Older files give the table head only its name and count.
                std::vector<Tag> t = db_.unpack(s);
                std::size_t at = t.size() > 1 && t[1].code == 2 ? 2 : 1;
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), Tag{330, "0"});
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(at + 1), Tag{100, "AcDbSymbolTable"});
                db_.setTags(s, t);
            }
            db_.tables[currentKind_] = s;
            currentTable_ = s;
            return;
        }
        if (rec_.type == "ENDTAB") {
            currentTable_ = nullptr;
            return;
        }
        if (!currentTable_) {
            note(rec_.line, rec_.type + " outside a table skipped");
            return;
        }
        const AcRxClass* cls = db::tableRecordClass(static_cast<TableKind>(currentKind_));
        if (rec_.type != db::tableRecordType(static_cast<TableKind>(currentKind_))) {
            note(rec_.line, rec_.type + " in the " + db::tableName(static_cast<TableKind>(currentKind_)) +
                                " table skipped");
            return;
        }
        // A second record of one name would make every name look-up answer the first,
        // and a save and read of the file add more: the first stands. Viewports of one
        // configuration (*Active) share their name.
        if (currentKind_ != static_cast<int>(TableKind::VPort) && !rec_.name.empty() &&
            !takeName(currentKind_, rec_.name)) {
            note(rec_.line, "second " + rec_.type + " record \"" + rec_.name + "\" skipped");
            return;
        }
        ObjStub* s = makeStub(cls, currentTable_);
        db_.addChild(currentTable_, s);
    }

    // Records the name of a new record of the table; false when the table has it already
    // (names compare without regard to case).
    bool takeName(int kind, const std::string& name) {
        return recordNames_[static_cast<std::size_t>(kind)].insert(db::upperCase(name)).second;
    }

    void finishObject() {
        ObjStub* s = makeStub(recordClass(true), nullptr);
        if (rec_.sawOwner) pendingOwners_.push_back({s, rec_.ownerHandle});
        db_.objects.push_back(s);
        if (!db_.rootDict && db_.objects.size() == 1 && rec_.type == "DICTIONARY") db_.rootDict = s;
    }

    // Opens the block record that a BLOCK record starts; null when that record has its
    // definition already (a block defined twice).
    ObjStub* blockRecordFor() {
        if (rec_.sawOwner) {
            ObjStub* br = db_.byHandle(rec_.ownerHandle);
            if (br && br->cls == AcDbBlockTableRecord::desc())
                return db_.blockEnds[br].first ? nullptr : br;
        }
        if (ObjStub* br = db_.findRecord(TableKind::BlockRecord, rec_.name))
            return db_.blockEnds[br].first ? nullptr : br;
        // Older files have no block records: one is made for each block.
        takeName(static_cast<int>(TableKind::BlockRecord), rec_.name);
        std::vector<Tag> t = tagsForNewBlockRecord(rec_.name);
        ObjStub* table = db_.table(TableKind::BlockRecord);
        ObjStub* br = db_.newStub(AcDbBlockTableRecord::desc(), table);
        t.insert(t.begin() + 1, Tag{330, db::formatHandle(table->handle)});
        db_.setTags(br, t);
        db_.addChild(table, br);
        return br;
    }

    static std::vector<Tag> tagsForNewBlockRecord(const std::string& name) {
        return {{0, "BLOCK_RECORD"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
                {2, name}, {70, "0"}, {280, "1"}, {281, "0"}};
    }

    void finishEntity() {
        const std::string& type = rec_.type;
        const RecordType::Kind kind = rec_.recordType->kind;
        if (skippingBlock_) {
            if (section_ == Section::Blocks && kind == RecordType::kEndBlk) skippingBlock_ = false;
            return;
        }
        if (section_ == Section::Blocks && kind == RecordType::kBlock) {
            closeSequence(rec_.line);
            ObjStub* br = blockRecordFor();
            std::string name = rec_.name;
            // Two definitions would give the table two records of one name, and each save
            // and read one more: the first stands.
            if (!br) {
                note(rec_.line, "second definition of block \"" + name + "\" skipped");
                currentBlock_ = nullptr;
                skippingBlock_ = true;
                return;
            }
            ObjStub* s = makeStub(AcDbBlockBegin::desc(), br);
            s->flags |= ObjStub::kEntity;
            db_.blockEnds[br].first = s;
            currentBlock_ = br;
            if (db::equalsNoCase(name, "*MODEL_SPACE")) db_.modelSpace = br;
            return;
        }
        if (section_ == Section::Blocks && kind == RecordType::kEndBlk) {
            closeSequence(rec_.line);
            if (!currentBlock_) {
                note(rec_.line, "ENDBLK without BLOCK skipped");
                return;
            }
            ObjStub* s = makeStub(AcDbBlockEnd::desc(), currentBlock_);
            s->flags |= ObjStub::kEntity;
            db_.blockEnds[currentBlock_].second = s;
            currentBlock_ = nullptr;
            return;
        }
        // Block ends made members of a block would be saved inside its definition, where
        // a reader takes the first as the end and skips the other.
        if (kind == RecordType::kBlock || kind == RecordType::kEndBlk) {
            note(rec_.line, type + " outside the BLOCKS section skipped");
            return;
        }
        bool sub = kind == RecordType::kVertex || kind == RecordType::kAttrib ||
                   kind == RecordType::kSeqEnd;
        if (sub) {
            if (!parent_) {
                note(rec_.line, type + " without its POLYLINE or INSERT skipped");
                return;
            }
            ObjStub* s = makeStub(recordClass(false), parent_);
            s->flags |= ObjStub::kEntity | ObjStub::kSubEntity;
            db_.addChild(parent_, s);
            if (kind == RecordType::kSeqEnd) parent_ = nullptr;
            return;
        }
        // A table record or other object among the entities belongs to no block; kept,
        // it would be saved where it belongs and meet its namesake on the next read.
        const AcRxClass* cls = recordClass(false);
        if (!cls->isDerivedFrom(AcDbEntity::desc())) {
            note(rec_.line, type + " among the entities skipped");
            return;
        }
        closeSequence(rec_.line);
        ObjStub* owner = ownerForEntity();
        if (!owner) {
            note(rec_.line, type + " outside a block skipped");
            return;
        }
        ObjStub* s = makeStub(cls, owner);
        s->flags |= ObjStub::kEntity;
        db_.addChild(owner, s);
        // (A record without subclass markers was given its owner group as it was made.)
        if (!rec_.legacy && (rec_.sawOwner ? rec_.ownerHandle != owner->handle
                                           : owner == db_.paperSpace && !rec_.paper))
            correctOwnerGroup(s, owner);
        if (kind == RecordType::kPolyline || (kind == RecordType::kInsert && rec_.attribsFollow))
            parent_ = s;
    }

    // An entity whose owner group names no block (or another block than the one it stands
    // in) gets the owner it was given: a save would otherwise write the old name, and the
    // next read would put the entity elsewhere once that block exists. A paper-space
    // entity from the blocks section that names no owner gets one, as a save puts it among
    // the entities, where nothing else would tell it from model space.
    void correctOwnerGroup(ObjStub* s, ObjStub* owner) {
        std::vector<Tag> tags = db_.unpack(s);
        const std::string handle = db::formatHandle(owner->handle);
        int depth = 0;
        bool set = false;
        for (Tag& g : tags) {
            if (g.code == 102 && !g.value.empty())
                depth += g.value[0] == '{' ? 1 : g.value == "}" ? -1 : 0;
            if (g.code == 330 && depth <= 0) {
                note(rec_.line, "owner " + g.value + " of entity " + db::formatHandle(s->handle) +
                                    " is not where it stands; set to " + handle);
                g.value = handle;
                set = true;
                break;
            }
        }
        if (!set) tags.insert(tags.begin() + 1, Tag{330, handle});
        db_.setTags(s, tags);
    }

    ObjStub* ownerForEntity() {
        if (section_ == Section::Blocks) return currentBlock_;
        if (rec_.sawOwner) {
            // Consecutive entities mostly share their owner: the last one is remembered.
            if (rec_.ownerHandle == lastOwnerHandle_ && lastOwner_) return lastOwner_;
            ObjStub* br = db_.byHandle(rec_.ownerHandle);
            if (br && br->cls == AcDbBlockTableRecord::desc()) {
                lastOwnerHandle_ = rec_.ownerHandle;
                lastOwner_ = br;
                return br;
            }
        }
        return rec_.paper ? db_.paperSpace : db_.modelSpace;
    }

    // A POLYLINE or INSERT whose sequence ends without SEQEND gets one, even when no
    // vertex or attribute came: a saved POLYLINE, or INSERT that says attributes follow,
    // without its SEQEND is a file other programs refuse.
    void closeSequence(long line) {
        if (!parent_) return;
        note(line, "sequence without SEQEND closed");
        std::vector<Tag> t{{0, "SEQEND"}, {330, db::formatHandle(parent_->handle)},
                           {100, "AcDbEntity"}, {8, "0"}};
        ObjStub* s = db_.newStub(AcDbSequenceEnd::desc(), parent_);
        s->flags |= ObjStub::kEntity | ObjStub::kSubEntity;
        db_.setTags(s, t);
        db_.addChild(parent_, s);
        parent_ = nullptr;
    }

    // Block records for model and paper space, before blocks and entities come.
    void ensureSpaces() {
        if (!db_.table(TableKind::BlockRecord)) {
            std::vector<Tag> t{{0, "TABLE"}, {2, "BLOCK_RECORD"}, {330, "0"},
                               {100, "AcDbSymbolTable"}, {70, "0"}};
            ObjStub* s = db_.newStub(AcDbBlockTable::desc(), nullptr);
            db_.setTags(s, t);
            db_.tables[static_cast<int>(TableKind::BlockRecord)] = s;
        }
        ObjStub* table = db_.table(TableKind::BlockRecord);
        auto space = [&](const char* name) {
            if (ObjStub* br = db_.findRecord(TableKind::BlockRecord, name)) return br;
            takeName(static_cast<int>(TableKind::BlockRecord), name);
            std::vector<Tag> t = tagsForNewBlockRecord(name);
            t.insert(t.begin() + 1, Tag{330, db::formatHandle(table->handle)});
            ObjStub* br = db_.newStub(AcDbBlockTableRecord::desc(), table);
            db_.setTags(br, t);
            db_.addChild(table, br);
            return br;
        };
        db_.modelSpace = space("*Model_Space");
        db_.paperSpace = space("*Paper_Space");
    }

    void finish() {
        for (auto& [s, h] : pendingOwners_) s->owner = db_.byHandle(h);
        if (!db_.rootDict && !db_.objects.empty() && db_.objects[0]->cls == AcDbDictionary::desc())
            db_.rootDict = db_.objects[0];
        db_.fileVersion = version_.empty() ? "AC1009" : version_;
        db_.ensureStructure();
        usedNames_.complete(db_);
        breakSelfInsertion();
    }

    // A block that inserts itself, directly or through others, would never end: its
    // offending references are erased, as an audit does.
    void breakSelfInsertion();

    DbImpl& db_;
    TagSource& src_;
    std::string path_;  // the name messages give: the DWG drawing's for a converted one
    bool converted_;    // the file is the converter's DXF of a DWG drawing
    std::set<int> repairedShortCodes_;
    bool unsignedNoted_ = false;
    Record rec_;
    Section section_ = Section::Other;
    ObjStub* currentTable_ = nullptr;
    int currentKind_ = -1;
    std::array<std::unordered_set<std::string>, static_cast<std::size_t>(TableKind::Count)>
        recordNames_;  // upper-case names of each table's records so far
    ObjStub* currentBlock_ = nullptr;
    bool skippingBlock_ = false;  // inside a second definition of a block
    ObjStub* parent_ = nullptr;
    std::vector<std::pair<ObjStub*, std::uint64_t>> pendingOwners_;
    std::string version_;
    std::string codePage_;
    std::uint64_t handseed_ = 0;
    std::optional<CodePageDecoder> decoder_;
    bool strayNoted_ = false, realIntNoted_ = false, sawAnySection_ = false;
    std::string scratch_;
    std::array<RecordType, 64> recordTypes_;
    db::UsedNames usedNames_;
    std::uint64_t lastOwnerHandle_ = 0;
    ObjStub* lastOwner_ = nullptr;
    bool modern_ = false;  // R2007 or later: texts are UTF-8 and escapes are formatting codes
};

void Loader::breakSelfInsertion() {
    ObjStub* table = db_.table(TableKind::BlockRecord);
    if (!table || !table->children) return;
    // Block name -> the names it inserts.
    std::map<std::string, ObjStub*> byName;
    for (ObjStub* br : *table->children) byName[db::upperCase(db_.recordName(br))] = br;
    auto insertedName = [&](ObjStub* e) -> std::string {
        if (!e->cls->isDerivedFrom(AcDbBlockReference::desc())) return {};
        db::PackedCursor c(db_.arena.at(e->tagRef), e->tagSize);
        db::TagRef t;
        while (c.next(t))
            if (t.code == 2) return db::upperCase(t.value);
        return {};
    };
    // Depth-first search with colours; a reference that closes a cycle is erased.
    std::map<ObjStub*, int> colour;
    std::function<void(ObjStub*)> visit = [&](ObjStub* br) {
        colour[br] = 1;
        if (br->children && br != db_.modelSpace && br != db_.paperSpace)
            for (ObjStub* e : *br->children) {
                if (e->erased()) continue;
                std::string n = insertedName(e);
                if (n.empty()) continue;
                auto it = byName.find(n);
                if (it == byName.end()) continue;
                int c = colour[it->second];
                if (c == 1) {
                    e->flags |= ObjStub::kErased;
                    note(0, "block " + db_.recordName(br) + " inserts " + db_.recordName(it->second) +
                                ", which contains it: that reference was erased");
                } else if (c == 0) {
                    visit(it->second);
                }
            }
        colour[br] = 2;
    };
    for (ObjStub* br : *table->children)
        if (colour[br] == 0 && br != db_.modelSpace && br != db_.paperSpace) visit(br);
}

}  // namespace

Acad::ErrorStatus loadDxf(DbImpl& db, const std::string& path, int shareMode,
                          const ConvertedFrom* from) {
    FileHandle f(path.c_str());
    if (f.fd() < 0) {
        db.lastError = path + ": " + std::strerror(errno);
        return errno == ENOENT ? Acad::eFileNotFound : Acad::eFileAccessErr;
    }
    struct stat st;
    if (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        db.lastError = path + ": not a regular file";
        return Acad::eFileAccessErr;
    }
    // Denying other writers: a process that holds the file for writing (an exclusive
    // lock) makes the read fail rather than see a half-written drawing.
    if (shareMode == _SH_DENYWR || shareMode == _SH_DENYRW) {
        if (::flock(f.fd(), LOCK_SH | LOCK_NB) != 0) {
            db.lastError = path + ": the file is open for writing in another program";
            return Acad::eFileLockedByACAD;
        }
    }
    char head[32] = {};
    ssize_t n = ::pread(f.fd(), head, sizeof head, 0);
    if (n < 0) {
        db.lastError = path + ": " + std::strerror(errno);
        return Acad::eFileAccessErr;
    }
    std::string_view start(head, static_cast<std::size_t>(n));
    std::unique_ptr<TagSource> src;
    if (start.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        std::vector<char> data(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < data.size()) {
            ssize_t r = ::pread(f.fd(), data.data() + got, data.size() - got, static_cast<off_t>(got));
            if (r <= 0) {
                db.lastError = path + ": reading failed";
                return Acad::eFileAccessErr;
            }
            got += static_cast<std::size_t>(r);
        }
        src = openBinarySource(std::move(data));
    } else {
        // Large files are split into groups on a second thread while this one builds;
        // that thread, the faster, also faults in the memory the next records go to. What
        // is left of the file bounds it (packed groups take less than their text, a stub
        // stands for well over 100 bytes), so little is faulted in that stays unused.
        auto size = static_cast<std::size_t>(st.st_size);
        auto ahead = [&db](std::size_t read, std::size_t total) {
            const std::size_t left = total > read ? total - read : 0;
            db.arena.populateAhead(std::min<std::size_t>(left, 4u << 20));
            db.stubs.populateAhead(std::min<std::size_t>(left / 100, 16384));
        };
        src = openAsciiSource(f.fd(), size, size > (4u << 20), ahead);
    }
    db.fileName = from ? from->dwgPath : path;
    // About one object per 170 bytes of a typical drawing: the handle index is sized once.
    db.handles.reserve(static_cast<std::size_t>(st.st_size) / 170);
    Loader loader(db, *src, path, from);
    return loader.run();
}

}  // namespace arxhost::dxf
