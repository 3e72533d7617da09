// Symbol tables and their records, dictionaries and multiline styles.
#include <algorithm>

#include "arxhost/dbentget.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/object_access.h"

using namespace arxhost::db;

// --- records ----------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::getName(std::string& name) const {
    name = this->name();
    return Acad::eOk;
}
std::string AcDbSymbolTableRecord::name() const { return getText(2); }
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const char* name) {
    // A null or empty name is refused with eInvalidInput before anything is written, so a record
    // never gets an empty group 2 from this setter.
    if (!name || !*name) return Acad::eInvalidInput;
    return setText(2, name);
}
// A '|' anywhere in the name counts as dependent; "Plan|Walls" is dependent, while "Walls" is not.
bool AcDbSymbolTableRecord::isDependent() const { return name().find('|') != std::string::npos; }

// --- tables ------------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbObjectId& id, bool getErased) const {
    // The id is cleared first, so every failing return below leaves a null id.
    id = {};
    if (!name || !stub() || !stub()->children) return Acad::eKeyNotFound;
    const DbImpl& db = stub()->database()->impl();
    // Linear scan in the table's child order; the first case-insensitive match wins. Erased
    // records are passed over unless getErased is set, in which case an erased record earlier in
    // the list can shadow a live one with the same name.
    for (ObjStub* r : *stub()->children) {
        if (r->erased() && !getErased) continue;
        if (equalsNoCase(db.recordName(r), name)) {
            id = AcDbObjectId(r);
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
}

// Finds the id with the name lookup above and then opens it; rec stays null on any failure, and
// the lookup's error is returned as is.
Acad::ErrorStatus AcDbSymbolTable::getAt(const char* name, AcDbSymbolTableRecord*& rec,
                                         AcDb::OpenMode mode, bool openErased) const {
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id, openErased);
    if (es != Acad::eOk) return es;
    // openErased goes to both the lookup and the open, so an erased record that the lookup found
    // can also be opened.
    return acdbOpenObject(rec, id, mode, openErased);
}

bool AcDbSymbolTable::has(const char* name) const {
    AcDbObjectId id;
    // Uses getAt's default for erased records, so the name is matched case-insensitively just as
    // add's duplicate check matches it.
    return getAt(name, id) == Acad::eOk;
}
bool AcDbSymbolTable::has(AcDbObjectId id) const {
    // The id must belong to a live child of this very table; a record with the same name in
    // another table, or an erased one, does not count.
    return stub() && stub()->children && !id.isNull() && !id.isErased() &&
           std::find(stub()->children->begin(), stub()->children->end(), id.stub()) !=
               stub()->children->end();
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning,
                                               bool skipDeleted) const {
    // The iterator gets a snapshot of the child ids taken now; records added later are not seen,
    // and erased ones are filtered only as the iterator moves.
    std::vector<AcDbObjectId> ids;
    if (stub() && stub()->children)
        for (ObjStub* r : *stub()->children) ids.emplace_back(r);
    // The iterator is allocated with new and handed to the caller through `it`.
    it = new AcDbSymbolTableIterator(std::move(ids), skipDeleted);
    // Stepping to the end makes done() true at once, which is how an iterator that is not at the
    // beginning is made.
    if (!atBeginning)
        while (!it->done()) it->step();
    return Acad::eOk;
}

// Checks run in a fixed order: null record, write access, database, empty name, duplicate name.
// The first that fails decides the status, and nothing is attached before all of them pass.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
    if (!rec) return Acad::eNullObjectPointer;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return Acad::eNotInDatabase;
    std::string name = rec->name();
    if (name.empty()) return Acad::eInvalidInput;
    // The duplicate check is case-insensitive, so adding "walls" fails with eDuplicateKey when
    // "WALLS" already exists.
    if (has(name.c_str())) return Acad::eDuplicateKey;
    // Attaching comes before any tag edit; if it fails, the record's tags and the caller's id are
    // left untouched.
    Acad::ErrorStatus es = ObjectAccess::attach(rec, *db, stub());
    if (es != Acad::eOk) return es;
    auto& t = rec->mutableTags().tags;
    // The owner's handle goes in as group 330 at position 1, right after the record's first tag.
    t.insert(t.begin() + 1, Tag{330, formatHandle(stub()->handle)});
    // This is an exact class test, so only plain block table records get the BLOCK and ENDBLK pair
    // below.
    if (rec->isA() == AcDbBlockTableRecord::desc()) {
        // A new block gets its BLOCK and ENDBLK.
        ObjStub* br = rec->stub();
        auto begin = newRecordTags(AcDbBlockBegin::desc());
        for (Tag& g : begin)
            if (g.code == 2 || g.code == 3) g.value = name;
        begin.insert(begin.begin() + 1, Tag{330, formatHandle(br->handle)});
        // Both stubs are owned by the block record and flagged as entities. The blockEnds map then
        // ties the record to its pair, which blockFlags, pathName and origin read later.
        ObjStub* b = db->newStub(AcDbBlockBegin::desc(), br);
        b->flags |= ObjStub::kEntity;
        db->setTags(b, begin);
        auto end = newRecordTags(AcDbBlockEnd::desc());
        end.insert(end.begin() + 1, Tag{330, formatHandle(br->handle)});
        ObjStub* e = db->newStub(AcDbBlockEnd::desc(), br);
        e->flags |= ObjStub::kEntity;
        db->setTags(e, end);
        db->blockEnds[br] = {b, e};
    }
    // The id is written only after everything has succeeded.
    id = rec->objectId();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec) {
    AcDbObjectId id;
    return add(id, rec);
}

// Gives each typed table a getAt that opens the record as its own record type; the lookup is the
// base class's case-insensitive name search.
#define ARXHOST_TABLE_GETAT(Table, Record)                                                  \
    Acad::ErrorStatus Table::getAt(const char* name, Record*& rec, AcDb::OpenMode mode,     \
                                   bool openErased) const {                                 \
        rec = nullptr;                                                                      \
        AcDbObjectId id;                                                                    \
        Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, id, openErased);                \
        if (es != Acad::eOk) return es;                                                     \
        return acdbOpenObject(rec, id, mode, openErased);                                   \
    }
// One typed getAt for each of the nine tables listed.
ARXHOST_TABLE_GETAT(AcDbBlockTable, AcDbBlockTableRecord)
ARXHOST_TABLE_GETAT(AcDbLayerTable, AcDbLayerTableRecord)
ARXHOST_TABLE_GETAT(AcDbTextStyleTable, AcDbTextStyleTableRecord)
ARXHOST_TABLE_GETAT(AcDbLinetypeTable, AcDbLinetypeTableRecord)
ARXHOST_TABLE_GETAT(AcDbViewTable, AcDbViewTableRecord)
ARXHOST_TABLE_GETAT(AcDbUCSTable, AcDbUCSTableRecord)
ARXHOST_TABLE_GETAT(AcDbViewportTable, AcDbViewportTableRecord)
ARXHOST_TABLE_GETAT(AcDbRegAppTable, AcDbRegAppTableRecord)
ARXHOST_TABLE_GETAT(AcDbDimStyleTable, AcDbDimStyleTableRecord)

AcDbSymbolTableIterator::AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipErased)
    : ids_(std::move(ids)), skipErased_(skipErased) {
    // Skipping here means a fresh iterator already stands past any leading erased entries.
    skip();
}
// Erased state is checked as the iterator moves, not when the snapshot was taken, so a record
// erased after newIterator is still skipped.
void AcDbSymbolTableIterator::skip() {
    while (skipErased_ && pos_ < ids_.size() && ids_[pos_].isErased()) ++pos_;
}
void AcDbSymbolTableIterator::step() {
    // At the end, step leaves pos_ where it is, so extra calls do nothing.
    if (pos_ < ids_.size()) ++pos_;
    skip();
}
void AcDbSymbolTableIterator::start() {
    // Rewinds to the first entry, again skipping erased ones when asked to.
    pos_ = 0;
    skip();
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
    // Once the iterator is done, eInvalidIndex is returned and id is left as it was.
    if (done()) return Acad::eInvalidIndex;
    id = ids_[pos_];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec,
                                                     AcDb::OpenMode mode, bool openErased) const {
    rec = nullptr;
    if (done()) return Acad::eInvalidIndex;
    // Opens the snapshot id; the record may have changed since the snapshot, and the open decides
    // the result.
    return acdbOpenObject(rec, ids_[pos_], mode, openErased);
}

// --- block records -----------------------------------------------------------------------

AcDbBlockTableRecord::AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it,
                                                    bool atBeginning, bool skipDeleted) const {
    // As with tables, a snapshot of the block's entity ids at call time, handed out as an
    // AcDbObjectIterator allocated with new.
    std::vector<AcDbObjectId> ids;
    if (stub() && stub()->children)
        for (ObjStub* e : *stub()->children) ids.emplace_back(e);
    it = new AcDbObjectIterator(std::move(ids), skipDeleted);
    if (!atBeginning)
        while (!it->done()) it->step();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
    // Same check order and same attach-then-tag sequence as AcDbSymbolTable::add, but with no name
    // check.
    if (!ent) return Acad::eNullObjectPointer;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return Acad::eNotInDatabase;
    Acad::ErrorStatus es = ObjectAccess::attach(ent, *db, stub());
    if (es != Acad::eOk) return es;
    auto& t = ent->mutableTags().tags;
    // Group 330 with the block record's handle goes in at position 1.
    t.insert(t.begin() + 1, Tag{330, formatHandle(stub()->handle)});
    // Entities appended to the paper space record get group 67 set to "1", placed right after the
    // 100 "AcDbEntity" marker. If there is no such marker, no 67 is added.
    if (stub() == db->paperSpace) {
        auto at = std::find_if(t.begin(), t.end(),
                               [](const Tag& g) { return g.code == 100 && g.value == "AcDbEntity"; });
        if (at != t.end()) t.insert(at + 1, Tag{67, "1"});
    }
    id = ent->objectId();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* ent) {
    AcDbObjectId id;
    return appendAcDbEntity(id, ent);
}

// Both flag parameters are ignored. Every live block record is searched, including nested blocks
// and layouts, for live entities derived from AcDbBlockReference whose group 2 names this block,
// compared case-insensitively.
Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool, bool) const {
    ids.clear();
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return Acad::eNotInDatabase;
    std::string me = name();
    ObjStub* table = db->table(TableKind::BlockRecord);
    // No block table, or one with no records, gives eOk with an empty array.
    if (!table || !table->children) return Acad::eOk;
    for (ObjStub* br : *table->children) {
        if (br->erased() || !br->children) continue;
        for (ObjStub* e : *br->children) {
            if (e->erased() || !e->cls->isDerivedFrom(AcDbBlockReference::desc())) continue;
            // Reads the entity's packed tags straight from the arena rather than opening the
            // object.
            PackedCursor c(db->arena.at(e->tagRef), e->tagSize);
            TagRef t;
            while (c.next(t))
                if (t.code == 2) {
                    if (equalsNoCase(t.value, me)) ids.append(AcDbObjectId(e));
                    // Only the first group 2 of a reference is compared; the scan stops there
                    // whether or not it matched.
                    break;
                }
        }
    }
    return Acad::eOk;
}

namespace {
// Returns the group 70 flags of the block's BLOCK entity, found through blockEnds. It answers 0
// when the record is not in a database, has no BLOCK entity, or its BLOCK has no group 70.
int blockFlags(const AcDbBlockTableRecord* r) {
    DbImpl* db = ObjectAccess::dbOf(r);
    if (!db) return 0;
    auto it = db->blockEnds.find(r->stub());
    if (it == db->blockEnds.end() || !it->second.first) return 0;
    PackedCursor c(db->arena.at(it->second.first->tagRef), it->second.first->tagSize);
    TagRef t;
    while (c.next(t))
        if (t.code == 70) return static_cast<int>(parseInt(t.value));
    return 0;
}
}  // namespace

// Anonymous means flag bit 1 or a name beginning with '*'; "*U3" counts even when its flags are 0.
bool AcDbBlockTableRecord::isAnonymous() const { return (blockFlags(this) & 1) || name().starts_with("*"); }
bool AcDbBlockTableRecord::isLayout() const {
    // The name is upper-cased before the prefix test, so "*Paper_Space0" is a layout as well.
    std::string n = upperCase(name());
    return n.starts_with("*MODEL_SPACE") || n.starts_with("*PAPER_SPACE");
}
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
    if (!stub() || !stub()->children) return false;
    for (ObjStub* e : *stub()->children)
        if (!e->erased() && e->cls == AcDbAttributeDefinition::desc()) return true;
    return false;
}
// Bit 4 of the BLOCK flags, as read by blockFlags.
bool AcDbBlockTableRecord::isFromExternalReference() const { return blockFlags(this) & 4; }
// Bit 8 of the BLOCK flags.
bool AcDbBlockTableRecord::isFromOverlayReference() const { return blockFlags(this) & 8; }
// The first group 1 of the BLOCK entity, or an empty string when the record is not in a database,
// has no BLOCK, or the BLOCK has no group 1.
std::string AcDbBlockTableRecord::pathName() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return {};
    auto it = db->blockEnds.find(stub());
    if (it == db->blockEnds.end() || !it->second.first) return {};
    PackedCursor c(db->arena.at(it->second.first->tagRef), it->second.first->tagSize);
    TagRef t;
    while (c.next(t))
        if (t.code == 1) return std::string(t.value);
    return {};
}
AcGePoint3d AcDbBlockTableRecord::origin() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    AcGePoint3d p;
    if (!db) return p;
    auto it = db->blockEnds.find(stub());
    if (it == db->blockEnds.end() || !it->second.first) return p;
    PackedCursor c(db->arena.at(it->second.first->tagRef), it->second.first->tagSize);
    TagRef t;
    // The loop does not stop early, so when a code appears twice the last value wins; any
    // coordinate that is missing stays 0.
    while (c.next(t)) {
        if (t.code == 10) p.x = parseReal(t.value);
        if (t.code == 20) p.y = parseReal(t.value);
        if (t.code == 30) p.z = parseReal(t.value);
    }
    return p;
}
// Only a record flagged with bit 4 is an xref; it counts as resolved exactly when a database is
// held for it in the host's xrefs map.
AcDb::XrefStatus AcDbBlockTableRecord::xrefStatus() const {
    if (!isFromExternalReference()) return AcDb::kXrfNotAnXref;
    return xrefDatabase() ? AcDb::kXrfResolved : AcDb::kXrfUnresolved;
}
// The flag parameter is ignored; the database stays owned by the xrefs map and is only lent out
// here.
AcDbDatabase* AcDbBlockTableRecord::xrefDatabase(bool) const {
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return nullptr;
    auto it = db->xrefs.find(stub());
    return it == db->xrefs.end() ? nullptr : it->second.get();
}

// --- layers, styles, linetypes -----------------------------------------------------------

AcDbLayerTableRecord::AcDbLayerTableRecord() = default;
AcCmColor AcDbLayerTableRecord::color() const {
    AcCmColor c;
    // Group 62 is negative for a layer that is off, so its sign is stripped; a layer with no 62
    // gets index 7.
    c.setColorIndex(static_cast<short>(std::abs(getInt(62, 7))));
    // A true colour (420) stands beside the index, which is its nearest match.
    if (hasGroup(420)) {
        // Group 420 packs the colour as 0xRRGGBB; for example 0xFF8000 gives red 255, green 128,
        // blue 0.
        auto rgb = static_cast<std::uint32_t>(getInt(420, 0));
        c.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    return c;
}
Acad::ErrorStatus AcDbLayerTableRecord::setColor(const AcCmColor& c) {
    // Only the colour index is written; any true colour in the argument is dropped.
    int idx = c.colorIndex();
    // Index 0, index 256 and anything outside 1..255 are refused.
    if (idx < 1 || idx > 255) return Acad::eInvalidInput;
    // The off state lives in the sign of 62, so the new index keeps it: index 5 on a layer that is
    // off is stored as -5.
    return setInt(62, isOff() ? -idx : idx, "AcDbLayerTableRecord");
}
bool AcDbLayerTableRecord::isOff() const { return getInt(62, 7) < 0; }
// Frozen is bit 1 of group 70 and locked is bit 4; the setters below change only their own bit.
bool AcDbLayerTableRecord::isFrozen() const { return getInt(70, 0) & 1; }
bool AcDbLayerTableRecord::isLocked() const { return getInt(70, 0) & 4; }
Acad::ErrorStatus AcDbLayerTableRecord::setIsOff(bool v) {
    // The magnitude is kept and only the sign changes: 62 = 3 becomes -3 when the layer is turned
    // off.
    int idx = std::abs(getInt(62, 7));
    return setInt(62, v ? -idx : idx, "AcDbLayerTableRecord");
}
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool v) {
    int f = getInt(70, 0);
    return setInt(70, v ? (f | 1) : (f & ~1), "AcDbLayerTableRecord");
}
Acad::ErrorStatus AcDbLayerTableRecord::setIsLocked(bool v) {
    int f = getInt(70, 0);
    return setInt(70, v ? (f | 4) : (f & ~4), "AcDbLayerTableRecord");
}
AcDbObjectId AcDbLayerTableRecord::linetypeObjectId() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    // The linetype is looked up by the name in group 6, defaulting to "Continuous"; the id is null
    // when the layer is not in a database.
    return db ? AcDbObjectId(db->findRecord(TableKind::Ltype, getText(6, "Continuous"))) : AcDbObjectId();
}

std::string AcDbTextStyleTableRecord::fileName() const { return getText(3); }
std::string AcDbTextStyleTableRecord::bigFontFileName() const { return getText(4); }
// Bit 1 of group 70 marks a shape file.
bool AcDbTextStyleTableRecord::isShapeFile() const { return getInt(70, 0) & 1; }
double AcDbTextStyleTableRecord::textSize() const { return getReal(40); }
// The width factor defaults to 1 when group 41 is missing.
double AcDbTextStyleTableRecord::xScale() const { return getReal(41, 1); }

std::string AcDbLinetypeTableRecord::comments() const { return getText(3); }
int AcDbLinetypeTableRecord::numDashes() const { return getInt(73); }
double AcDbLinetypeTableRecord::patternLength() const { return getReal(40); }

AcDbDimStyleTableRecord::AcDbDimStyleTableRecord() = default;
namespace {
// Builds a colour from an index alone, with no true colour.
AcCmColor indexColor(int i) {
    AcCmColor c;
    c.setColorIndex(static_cast<short>(i));
    return c;
}
}  // namespace
// The three dimension colours are groups 176, 177 and 178, each read as a plain index with a
// default of 0.
AcCmColor AcDbDimStyleTableRecord::dimclrd() const { return indexColor(getInt(176, 0)); }
AcCmColor AcDbDimStyleTableRecord::dimclre() const { return indexColor(getInt(177, 0)); }
AcCmColor AcDbDimStyleTableRecord::dimclrt() const { return indexColor(getInt(178, 0)); }
// Only colorIndex() is stored, so any true colour on the argument is lost.
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimclrd(const AcCmColor& c) {
    return setInt(176, c.colorIndex(), "AcDbDimStyleTableRecord");
}
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimclre(const AcCmColor& c) {
    return setInt(177, c.colorIndex(), "AcDbDimStyleTableRecord");
}
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimclrt(const AcCmColor& c) {
    return setInt(178, c.colorIndex(), "AcDbDimStyleTableRecord");
}

// --- views: 10/20 centre, 40 height, 41 width, 11 direction, 12 target, 42 lens,
// 43/44 clip distances, 50 twist (degrees), 71 mode ---------------------------------------

namespace {
// Degrees per radian. View twist is stored in degrees and converted at the accessors: 90 stored
// reads back as about 1.5708.
constexpr double kViewDegrees = 180.0 / 3.14159265358979323846;
const char* const kView = "AcDbViewTableRecord";
}  // namespace
AcGePoint2d AcDbViewTableRecord::centerPoint() const {
    // Group 10 is read as a point and its z is dropped to give the 2D centre.
    AcGePoint3d p = getPoint(10, {}, kView);
    return {p.x, p.y};
}
double AcDbViewTableRecord::height() const { return getReal(40, 1, kView); }
double AcDbViewTableRecord::width() const { return getReal(41, 1, kView); }
AcGeVector3d AcDbViewTableRecord::viewDirection() const {
    // A view with no group 11 looks along (0, 0, 1).
    AcGePoint3d p = getPoint(11, {0, 0, 1}, kView);
    return {p.x, p.y, p.z};
}
AcGePoint3d AcDbViewTableRecord::target() const { return getPoint(12, {}, kView); }
// The lens length defaults to 50 when group 42 is missing.
double AcDbViewTableRecord::lensLength() const { return getReal(42, 50, kView); }
double AcDbViewTableRecord::frontClipDistance() const { return getReal(43, 0, kView); }
double AcDbViewTableRecord::backClipDistance() const { return getReal(44, 0, kView); }
double AcDbViewTableRecord::viewTwist() const { return getReal(50, 0, kView) / kViewDegrees; }
int AcDbViewTableRecord::viewMode() const { return getInt(71, 0, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setCenterPoint(const AcGePoint2d& p) {
    // The write check comes first; after that, x goes to 10 and y to 20, and the status returned
    // is that of the group 20 write.
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    setReal(10, p.x, kView);
    return setReal(20, p.y, kView);
}
Acad::ErrorStatus AcDbViewTableRecord::setHeight(double h) { return setReal(40, h, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setWidth(double w) { return setReal(41, w, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setViewDirection(const AcGeVector3d& v) {
    return setPoint(11, {v.x, v.y, v.z}, kView);
}
Acad::ErrorStatus AcDbViewTableRecord::setTarget(const AcGePoint3d& p) { return setPoint(12, p, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setLensLength(double l) { return setReal(42, l, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setFrontClipDistance(double d) { return setReal(43, d, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setBackClipDistance(double d) { return setReal(44, d, kView); }
Acad::ErrorStatus AcDbViewTableRecord::setViewTwist(double radians) {
    // Radians in, degrees stored: 0.5 is written as about 28.65.
    return setReal(50, radians * kViewDegrees, kView);
}
Acad::ErrorStatus AcDbViewTableRecord::setViewMode(int mode) { return setInt(71, mode, kView); }
namespace {
// Read-modify-write of group 71 that changes only `bit`; for example mode 5 with bit 2 on becomes
// 7.
Acad::ErrorStatus setModeBit(AcDbViewTableRecord& v, int bit, bool on) {
    return v.setViewMode(on ? v.viewMode() | bit : v.viewMode() & ~bit);
}
}  // namespace
bool AcDbViewTableRecord::perspectiveEnabled() const { return viewMode() & 1; }
bool AcDbViewTableRecord::frontClipEnabled() const { return viewMode() & 2; }
bool AcDbViewTableRecord::backClipEnabled() const { return viewMode() & 4; }
// Group 71 bit 16 set means the front clip is not at the eye, so the answer and the setter below
// are both inverted.
bool AcDbViewTableRecord::frontClipAtEye() const { return !(viewMode() & 16); }
Acad::ErrorStatus AcDbViewTableRecord::setPerspectiveEnabled(bool on) { return setModeBit(*this, 1, on); }
Acad::ErrorStatus AcDbViewTableRecord::setFrontClipEnabled(bool on) { return setModeBit(*this, 2, on); }
Acad::ErrorStatus AcDbViewTableRecord::setBackClipEnabled(bool on) { return setModeBit(*this, 4, on); }
Acad::ErrorStatus AcDbViewTableRecord::setFrontClipAtEye(bool atEye) {
    return setModeBit(*this, 16, !atEye);
}
// Bit 1 of group 70 marks a paper space view; the setter keeps the other bits.
bool AcDbViewTableRecord::isPaperspaceView() const { return getInt(70, 0) & 1; }
Acad::ErrorStatus AcDbViewTableRecord::setIsPaperspaceView(bool on) {
    int f = getInt(70, 0);
    return setInt(70, on ? f | 1 : f & ~1, kView);
}

// --- dictionaries --------------------------------------------------------------------------

AcDbDictionary::AcDbDictionary() = default;

// Entries are built fresh on each call from the tag list: each group 3 directly followed by a 350
// or 360 gives a key and its handle, in tag order and with duplicates kept. Ids are null when the
// dictionary has no database.
std::vector<std::pair<std::string, AcDbObjectId>> AcDbDictionary::entries() const {
    std::vector<std::pair<std::string, AcDbObjectId>> e;
    DbImpl* db = ObjectAccess::dbOf(this);
    const auto& t = tags().tags;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].code == 3 && (t[i + 1].code == 350 || t[i + 1].code == 360))
            e.push_back({t[i].value, db ? AcDbObjectId(db->byHandleText(t[i + 1].value)) : AcDbObjectId()});
    return e;
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObjectId& id) const {
    id = {};
    if (!key) return Acad::eInvalidInput;
    // The first case-insensitive key match that is live wins; null or erased entries are passed
    // over, so a later entry under the same key can still be found.
    for (auto& [name, oid] : entries())
        if (equalsNoCase(name, key) && !oid.isNull() && !oid.isErased()) {
            id = oid;
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbDictionary::getAt(const char* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
    obj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(key, id);
    // The object is opened only when the lookup succeeded; otherwise its status comes back and obj
    // stays null.
    return es != Acad::eOk ? es : acdbOpenObject(obj, id, mode);
}
bool AcDbDictionary::has(const char* key) const {
    AcDbObjectId id;
    return getAt(key, id) == Acad::eOk;
}
bool AcDbDictionary::has(AcDbObjectId id) const {
    // The first entry holding the id decides, and an erased id answers false.
    for (auto& e : entries())
        if (e.second == id) return !id.isErased();
    return false;
}
std::uint32_t AcDbDictionary::numEntries() const {
    std::uint32_t n = 0;
    // Only entries with a live, non-null id are counted, so the count can be smaller than the
    // number of key groups.
    for (auto& e : entries()) n += !e.second.isNull() && !e.second.isErased();
    return n;
}
Acad::ErrorStatus AcDbDictionary::setAt(const char* key, AcDbObject* obj, AcDbObjectId& id) {
    if (!key || !*key || !obj) return Acad::eInvalidInput;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return Acad::eNotInDatabase;
    // A new object is added to the database with this dictionary as its owner; an object that
    // already exists is entered by its id without any change of owner.
    if (obj->isNewObject()) {
        Acad::ErrorStatus es = database()->addAcDbObject(id, obj, objectId());
        if (es != Acad::eOk) return es;
    } else {
        id = obj->objectId();
    }
    // The old entry under the key is dropped first, so a key set twice is stored once. A missing
    // key gives eKeyNotFound here, which is ignored.
    remove(key);
    TagBuffer& b = mutableTags();
    // The pair is inserted just before any xdata, so new keys come after the existing ones; it is
    // always written as a 350, even when the old entry was a 360.
    auto at = b.tags.begin() + b.xdataStart();
    at = b.tags.insert(at, Tag{3, key});
    b.tags.insert(at + 1, Tag{350, formatHandle(id.handle().value())});
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::remove(const char* key) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    TagBuffer& b = mutableTags();
    // Only the first case-insensitive match of a 3 followed by 350 or 360 is removed. The two tags
    // are erased and the object itself is left alone.
    for (std::size_t i = 0; i + 1 < b.tags.size(); ++i)
        if (b.tags[i].code == 3 && equalsNoCase(b.tags[i].value, key) &&
            (b.tags[i + 1].code == 350 || b.tags[i + 1].code == 360)) {
            b.tags.erase(b.tags.begin() + static_cast<std::ptrdiff_t>(i),
                         b.tags.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
// The iterator works on a snapshot of entries() taken now and is allocated with new for the
// caller.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(entries()); }

AcDbDictionaryIterator::AcDbDictionaryIterator(std::vector<std::pair<std::string, AcDbObjectId>> e)
    : entries_(std::move(e)) {
    skip();
}
// Null and erased entries are skipped both at construction and after each step.
void AcDbDictionaryIterator::skip() {
    while (pos_ < entries_.size() && (entries_[pos_].second.isNull() || entries_[pos_].second.isErased())) ++pos_;
}
bool AcDbDictionaryIterator::next() {
    if (pos_ < entries_.size()) ++pos_;
    skip();
    // Tells whether the iterator now stands on an entry, so `while (it->next())` visits every
    // entry after the first.
    return !done();
}
Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
    obj = nullptr;
    if (done()) return Acad::eInvalidIndex;
    // Opens the id of the current entry; done() gives eInvalidIndex instead.
    return acdbOpenObject(obj, entries_[pos_].second, mode);
}

// --- multiline styles ----------------------------------------------------------------------
// Elements follow group 71 (their count) as 49 offset, 62 colour, 6 linetype each.

std::string AcDbMlineStyle::name() const { return getText(2); }
// The element count is group 71, or 0 when it is missing.
int AcDbMlineStyle::numElements() const { return getInt(71, 0, "AcDbMlineStyle"); }

namespace {
// Gives the tag position of the index-th group 49, counting from 0, or -1 when there are fewer;
// for example, with 49s at positions 7 and 10, index 1 gives 10. A negative index never matches.
int elementStart(const TagBuffer& b, int index) {
    int seen = -1;
    for (std::size_t i = 0; i < b.tags.size(); ++i)
        if (b.tags[i].code == 49 && ++seen == index) return static_cast<int>(i);
    return -1;
}
}  // namespace

Acad::ErrorStatus AcDbMlineStyle::getElementAt(int index, double& offset, AcCmColor& color,
                                               AcDbObjectId& linetypeId) const {
    const TagBuffer& b = tags();
    int i = elementStart(b, index);
    if (i < 0) return Acad::eInvalidIndex;
    offset = parseReal(b.tags[static_cast<std::size_t>(i)].value);
    // An element with no group 62 comes back as index 256, and one with no group 6, or whose style
    // has no database, comes back with a null linetype id.
    color.setColorIndex(256);
    linetypeId = {};
    DbImpl* db = ObjectAccess::dbOf(this);
    // An element's groups are those after its 49, up to the next 49.
    for (std::size_t j = static_cast<std::size_t>(i) + 1; j < b.tags.size() && b.tags[j].code != 49; ++j) {
        if (b.tags[j].code == 62) color.setColorIndex(static_cast<short>(parseInt(b.tags[j].value)));
        if (b.tags[j].code == 6 && db) linetypeId = AcDbObjectId(db->findRecord(TableKind::Ltype, b.tags[j].value));
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMlineStyle::setElement(int& index, double offset, const AcCmColor& color,
                                             AcDbObjectId linetypeId) {
    // Only the existing groups of an element are overwritten. A missing 62 or 6 is not added, an
    // index past the last element gives eInvalidIndex, and `index` itself is left unchanged.
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    TagBuffer& b = mutableTags();
    int i = elementStart(b, index);
    if (i < 0) return Acad::eInvalidIndex;
    auto at = static_cast<std::size_t>(i);
    b.tags[at].value = formatReal(offset);
    for (std::size_t j = at + 1; j < b.tags.size() && b.tags[j].code != 49; ++j) {
        if (b.tags[j].code == 62) b.tags[j].value = std::to_string(color.colorIndex());
        // A null linetype id, or one with no database, leaves the element's group 6 as it was;
        // otherwise the record's name is written.
        if (b.tags[j].code == 6 && !linetypeId.isNull() && linetypeId.database())
            b.tags[j].value = linetypeId.database()->impl().recordName(linetypeId.stub());
    }
    return Acad::eOk;
}
// Fill colour is read as an index from group 62 under the AcDbMlineStyle subclass, defaulting to
// 256; the setter below writes only the index.
AcCmColor AcDbMlineStyle::fillColor() const { return indexColor(getInt(62, 256, "AcDbMlineStyle")); }
Acad::ErrorStatus AcDbMlineStyle::setFillColor(const AcCmColor& c) {
    return setInt(62, c.colorIndex(), "AcDbMlineStyle");
}
