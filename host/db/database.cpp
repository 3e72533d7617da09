/*
 * Runs the public database: building an empty or default drawing, reading a drawing into a fresh
 * DbImpl that replaces the old one only on success, saving to DXF while keeping the extents
 * bookkeeping, and looking up the tables and well-known objects. All state sits in the DbImpl
 * behind impl_. The table getters open objects through acdbOpenObject by the stubs DbImpl holds.
 * addAcDbObject attaches a new object and records its owner's handle among its groups.
 */
#include <malloc.h>

#include <ctime>
#include <exception>
#include <thread>

#include "arxhost/dbdatabase.h"
#include "arxhost/dbentget.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/drawing_read.h"
#include "db/dxf_loader.h"
#include "db/dxf_writer.h"
#include "db/object_access.h"

using namespace arxhost::db;
using arxhost::db::PendingRead;

namespace {
std::string julianNow() {
    // Converts seconds since the Unix epoch to days and adds the Julian day of that epoch: time 0
    // gives 2440587.5, and 129600 seconds (a day and a half) gives 2440589.0.
    double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
    return formatReal(now);
}
}  // namespace

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool)
    : impl_(std::make_unique<DbImpl>(this)) {
    // Without the default drawing the database stays empty, with no tables, layers or blocks
    // created here.
    if (!buildDefaultDrawing) return;
    impl_->ensureStructure();
    std::string now = julianNow();
    for (const char* v : {"$TDCREATE", "$TDUCREATE", "$TDUPDATE", "$TDUUPDATE"})
        impl_->setHeader(v, 40, now);
    // The four timestamp writes counted as changes, so resetting the mark makes the new drawing
    // read as unchanged.
    impl_->markUnchanged();
}

AcDbDatabase::~AcDbDatabase() = default;

Acad::ErrorStatus AcDbDatabase::readDwgFile(const char* fileName, int shareMode, bool,
                                            const char*) {
    if (!fileName || !*fileName) return Acad::eInvalidInput;
    PendingRead pending(fileName, shareMode);
    return readDwgFile(pending);
}

std::pair<Acad::ErrorStatus, Acad::ErrorStatus> arxhost::readDwgFiles(AcDbDatabase& first,
                                                                      const char* firstName,
                                                                      AcDbDatabase& second,
                                                                      const char* secondName,
                                                                      int shareMode) {
    if (!firstName || !*firstName || !secondName || !*secondName)
        return {Acad::eInvalidInput, Acad::eInvalidInput};
    // Both files are opened and checked here, before the thread starts, so each PendingRead
    // already holds its refusal or its pending conversion.
    PendingRead a(firstName, shareMode), b(secondName, shareMode);
    // The two databases share nothing, so the second drawing is read on a thread of its own
    // beside the first: a reading keeps about one core busy. What the thread throws is
    // thrown here, as when the drawings were read one after the other.
    Acad::ErrorStatus esFirst = Acad::eOk, esSecond = Acad::eOk;
    std::exception_ptr thrown;
    {
        // The jthread joins when this block ends, so esSecond and thrown are read below only after
        // the thread has finished.
        std::jthread other([&] {
            try {
                esSecond = second.readDwgFile(b);
            } catch (...) {
                thrown = std::current_exception();
            }
        });
        esFirst = first.readDwgFile(a);
    }
    // The second read's error status is dropped when its exception is rethrown; the first read's
    // result is returned only when neither read threw.
    if (thrown) std::rethrow_exception(thrown);
    return {esFirst, esSecond};
}

Acad::ErrorStatus AcDbDatabase::readDwgFile(PendingRead& pending) {
    // Reading goes into a new DbImpl, so on failure only the error text is copied across and the
    // current drawing stays as it was.
    auto fresh = std::make_unique<DbImpl>(this);
    Acad::ErrorStatus es = pending.read(*fresh);
    if (es != Acad::eOk) {
        impl_->lastError = fresh->lastError;
        return es;
    }
    // In memory every drawing has the form of the version this host saves.
    fresh->setHeader("$ACADVER", 1, "AC1027");
    // The seed comes from nextHandle, which newStub keeps one above the highest handle it placed.
    fresh->setHeader("$HANDSEED", 5, formatHandle(fresh->nextHandle));
    // Both header writes above counted changes; marking after them leaves the freshly read drawing
    // unchanged.
    fresh->markUnchanged();
    impl_ = std::move(fresh);
    // The reader's blocks are free now, mostly in the heaps of the threads that read; the
    // allocator would keep their pages for later, resident beside the drawing. Under the
    // address sanitizer another allocator serves malloc, and glibc's trim of its own unused
    // heap crashes.
#ifndef __SANITIZE_ADDRESS__
    malloc_trim(0);
#endif
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::saveAs(const char* fileName, int dwgVersion) {
    // Sets bakAndRename to true and passes no security parameters; the overload below ignores the
    // version argument.
    return saveAs(fileName, true, dwgVersion, nullptr);
}

Acad::ErrorStatus AcDbDatabase::saveAs(const char* fileName, bool bakAndRename, int,
                                       const SecurityParams* security) {
    // Any security parameters are refused with eInvalidInput, as are a null or empty name.
    if (!fileName || !*fileName || security) return Acad::eInvalidInput;
    // What a save writes into the drawing (the handle seed, the tables' record counts)
    // draws nothing: extents measured before it still stand.
    const bool measured = impl_->extentsCurrent();
    const std::string seed = formatHandle(impl_->nextHandle);
    const std::size_t at = impl_->headerValue("$HANDSEED");
    // The seed is rewritten only when it is missing or differs, because setHeader counts a change;
    // repeated saves of an unchanged drawing then add no change of their own.
    if (at == std::string::npos || at >= impl_->header.size() || impl_->header[at].value != seed)
        impl_->setHeader("$HANDSEED", 5, seed);
    Acad::ErrorStatus es = arxhost::dxf::saveDxf(*impl_, fileName, bakAndRename);
    // A rewritten seed moved the change count past extentsAt; re-marking restores extents that
    // were current before the save. This happens even when the save failed.
    if (measured) impl_->markExtentsCurrent();
    if (es == Acad::eOk) {
        // Only a successful save adopts the new name and clears the changed state.
        impl_->fileName = fileName;
        impl_->markUnchanged();
    }
    return es;
}

const std::string& AcDbDatabase::lastErrorMessage() const { return impl_->lastError; }
const std::vector<std::string>& AcDbDatabase::auditLog() const { return impl_->audit; }
const char* AcDbDatabase::filename() const { return impl_->fileName.c_str(); }
std::string AcDbDatabase::originalFileVersion() const { return impl_->fileVersion; }
long AcDbDatabase::approxNumObjects() const { return static_cast<long>(impl_->stubs.count()); }

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound,
                                                const AcDbHandle& h, std::uint32_t) {
    // A handle absent from the map gives a null id, reported as eKeyNotFound whatever
    // createIfNotFound says.
    id = AcDbObjectId(impl_->byHandle(h.value()));
    if (!id.isNull()) return Acad::eOk;
    // Creating ids for handles not in the drawing is not offered: it would invent objects.
    (void)createIfNotFound;
    return Acad::eKeyNotFound;
}

namespace {
template <class T>
Acad::ErrorStatus openTable(DbImpl& db, TableKind k, T*& t, AcDb::OpenMode m) {
    // t is nulled first, so the caller sees null unless the open sets it.
    t = nullptr;
    return acdbOpenObject(t, AcDbObjectId(db.table(k)), m);
}
}  // namespace

Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::BlockRecord, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::Layer, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::Style, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::Ltype, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbViewTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::View, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbUCSTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::Ucs, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbViewportTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::VPort, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::AppId, t, m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbDimStyleTable*& t, AcDb::OpenMode m) {
    return openTable(*impl_, TableKind::DimStyle, t, m);
}

AcDbObjectId AcDbDatabase::blockTableId() const { return AcDbObjectId(impl_->table(TableKind::BlockRecord)); }
AcDbObjectId AcDbDatabase::layerTableId() const { return AcDbObjectId(impl_->table(TableKind::Layer)); }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return AcDbObjectId(impl_->table(TableKind::Style)); }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return AcDbObjectId(impl_->table(TableKind::Ltype)); }
AcDbObjectId AcDbDatabase::viewTableId() const { return AcDbObjectId(impl_->table(TableKind::View)); }
AcDbObjectId AcDbDatabase::UCSTableId() const { return AcDbObjectId(impl_->table(TableKind::Ucs)); }
AcDbObjectId AcDbDatabase::viewportTableId() const { return AcDbObjectId(impl_->table(TableKind::VPort)); }
AcDbObjectId AcDbDatabase::regAppTableId() const { return AcDbObjectId(impl_->table(TableKind::AppId)); }
AcDbObjectId AcDbDatabase::dimStyleTableId() const { return AcDbObjectId(impl_->table(TableKind::DimStyle)); }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return AcDbObjectId(impl_->rootDict); }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return AcDbObjectId(impl_->modelSpace); }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return AcDbObjectId(impl_->paperSpace); }
AcDbObjectId AcDbDatabase::byLayerLinetype() const {
    // These lookups ignore case and skip erased records; a drawing without the record gives a null
    // id.
    return AcDbObjectId(impl_->findRecord(TableKind::Ltype, "ByLayer"));
}
AcDbObjectId AcDbDatabase::byBlockLinetype() const {
    return AcDbObjectId(impl_->findRecord(TableKind::Ltype, "ByBlock"));
}
AcDbObjectId AcDbDatabase::continuousLinetype() const {
    return AcDbObjectId(impl_->findRecord(TableKind::Ltype, "Continuous"));
}
AcDbObjectId AcDbDatabase::layerZero() const {
    return AcDbObjectId(impl_->findRecord(TableKind::Layer, "0"));
}

AcDbObjectId AcDbDatabase::mLStyleDictionaryId() const {
    AcDbDictionary* root = nullptr;
    AcDbObjectId id;
    // A root dictionary that cannot be opened gives a null id; otherwise the id is whatever getAt
    // leaves for ACAD_MLINESTYLE.
    if (acdbOpenObject(root, namedObjectsDictionaryId(), AcDb::kForRead) != Acad::eOk) return id;
    root->getAt("ACAD_MLINESTYLE", id);
    root->close();
    return id;
}

Acad::ErrorStatus AcDbDatabase::getMLStyleDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
    d = nullptr;
    AcDbObjectId id = mLStyleDictionaryId();
    // A missing entry is reported as eKeyNotFound rather than as an attempt to open a null id.
    if (id.isNull()) return Acad::eKeyNotFound;
    return acdbOpenObject(d, id, m);
}

Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
    d = nullptr;
    return acdbOpenObject(d, namedObjectsDictionaryId(), m);
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj, AcDbObjectId owner) {
    if (!obj) return Acad::eNullObjectPointer;
    // An owner from another database is refused; a null owner is allowed and recorded as handle 0.
    if (!owner.isNull() && owner.database() != this) return Acad::eWrongDatabase;
    // Objects (not entities, not records) live in the OBJECTS section; their owner keeps
    // the reference itself (a dictionary entry), so they are not its children.
    Acad::ErrorStatus es = ObjectAccess::attach(obj, *impl_, nullptr);
    if (es != Acad::eOk) return es;
    ObjStub* s = obj->stub();
    s->owner = owner.stub();
    // Appended, so the object is written after every object already in OBJECTS order.
    impl_->objects.push_back(s);
    auto& t = obj->mutableTags().tags;
    // The owner's handle goes in as a 330 group right after the object's first group.
    t.insert(t.begin() + 1, arxhost::db::Tag{330, formatHandle(owner.isNull() ? 0 : owner.handle().value())});
    id = obj->objectId();
    return Acad::eOk;
}
