/*
 * Objects are opened from stubs that the database keeps: each open builds a fresh AcDbObject and
 * records read or write state on the stub. The stub holds a reader count capped at 255 and a write
 * flag that excludes all other opens. An object reads its groups lazily, first as an unpacked view
 * and then as its own copy once edited. close writes an edited copy back to the stub and deletes
 * the object, so the pointer must not be used afterwards. Typed getters and setters work on that
 * group list by code, subclass marker and occurrence. Reader counts switch to atomic updates while
 * any ConcurrentReads exists.
 */
#include <algorithm>
#include <atomic>

#include "arxhost/concurrent_reads.h"
#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/entity_properties.h"
#include "db/object_access.h"

using namespace arxhost::db;

namespace arxhost::db {

namespace {

// The ConcurrentReads that exist: while there is one, the readers of a stub are counted
// with atomic operations, as two threads may open or close the same object.
std::atomic<int> concurrentReads{0};

// Relaxed is enough: this only chooses between plain and atomic counting.
bool readsShared() { return concurrentReads.load(std::memory_order_relaxed) != 0; }

// One more reader, unless 255 hold the object already.
bool addReader(ObjStub* s) {
    // No ConcurrentReads exists, so plain increments are used.
    if (!readsShared()) {
        if (s->readers == 255) return false;
        ++s->readers;
        return true;
    }
    // The compare-exchange reloads n whenever another thread changes the count, and the 255 cap is
    // checked again on every attempt.
    std::atomic_ref<std::uint8_t> readers(s->readers);
    std::uint8_t n = readers.load(std::memory_order_relaxed);
    do {
        if (n == 255) return false;
    } while (!readers.compare_exchange_weak(n, static_cast<std::uint8_t>(n + 1),
                                            std::memory_order_acq_rel));
    return true;
}

// Never takes the count below zero: a stub with no readers is left unchanged.
void dropReader(ObjStub* s) {
    if (!readsShared()) {
        if (s->readers) --s->readers;
        return;
    }
    std::atomic_ref<std::uint8_t> readers(s->readers);
    std::uint8_t n = readers.load(std::memory_order_relaxed);
    while (n && !readers.compare_exchange_weak(n, static_cast<std::uint8_t>(n - 1),
                                               std::memory_order_acq_rel)) {
    }
}

}  // namespace

DbImpl* ObjectAccess::dbOf(const AcDbObject* o) {
    // Null for an object that was never added to a database.
    return o->stub_ && o->stub_->database() ? &o->stub_->database()->impl() : nullptr;
}

Acad::ErrorStatus ObjectAccess::open(AcDbObject*& obj, ObjStub* s, AcDb::OpenMode mode,
                                     bool openErased) {
    obj = nullptr;
    // The checks run in this order: null stub, erased, already open for write, then readers. A
    // write open needs zero readers; a read open fails only at 255 readers.
    if (!s) return Acad::eNullObjectId;
    if (s->erased() && !openErased) return Acad::eWasErased;
    if (s->flags & ObjStub::kWriteOpen) return Acad::eWasOpenForWrite;
    const bool forWrite = mode == AcDb::kForWrite;
    if (forWrite) {
        if (s->readers) return Acad::eWasOpenForRead;
    } else if (!addReader(s)) {
        return Acad::eAtMaxReaders;
    }
    // Every open creates its own object from the stub's class, so two readers never share an
    // instance.
    AcRxObject* made = s->cls->create();
    AcDbObject* o = static_cast<AcDbObject*>(made);
    if (!o) {
        // Undoes the reader counted above, so a failed create leaves the stub's count as it was.
        if (!forWrite) dropReader(s);
        return Acad::eNotImplementedYet;
    }
    o->stub_ = s;
    o->open_ = true;
    o->mode_ = forWrite ? AcDb::kForWrite : AcDb::kForRead;
    if (forWrite) s->flags |= ObjStub::kWriteOpen;
    obj = o;
    return Acad::eOk;
}

bool ObjectAccess::firstStoredValue(const AcDbObject* o, int code, std::string_view& value) {
    // Only an object that has no edited copy can answer from the stored groups; an edited copy may
    // already differ from them.
    return !o->owned_ && o->stub_ && dbOf(o)->storedValue(o->stub_, code, value);
}

Acad::ErrorStatus ObjectAccess::attach(AcDbObject* obj, DbImpl& db, ObjStub* owner) {
    if (!obj) return Acad::eNullObjectPointer;
    if (obj->stub_) return Acad::eAlreadyInDb;
    // Called before stub_ is set, so tags() builds the fresh record's groups, or keeps ones
    // already edited, and these are copied into the new stub.
    const TagBuffer& tags = obj->tags();  // materialises the new object's groups
    ObjStub* s = db.newStub(obj->isA(), owner);
    if (obj->isKindOf(AcDbEntity::desc())) s->flags |= ObjStub::kEntity;
    db.setTags(s, tags.tags);
    obj->stub_ = s;
    obj->open_ = true;
    // The new object is left open for write with the write flag on its stub, so the caller has to
    // close it.
    obj->mode_ = AcDb::kForWrite;
    obj->modified_ = true;
    s->flags |= ObjStub::kWriteOpen;
    if (owner) db.addChild(owner, s);
    return Acad::eOk;
}

}  // namespace arxhost::db

// Each live ConcurrentReads makes every reader-count change atomic until it is destroyed.
arxhost::ConcurrentReads::ConcurrentReads() {
    concurrentReads.fetch_add(1, std::memory_order_relaxed);
}
arxhost::ConcurrentReads::~ConcurrentReads() {
    concurrentReads.fetch_sub(1, std::memory_order_relaxed);
}

AcDbObject::AcDbObject() = default;
AcDbObject::~AcDbObject() = default;

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(stub_); }
AcDbObjectId AcDbObject::ownerId() const {
    return AcDbObjectId(stub_ ? stub_->owner : nullptr);
}
AcDbDatabase* AcDbObject::database() const { return stub_ ? stub_->database() : nullptr; }
AcDbHandle AcDbObject::handle() const { return stub_ ? AcDbHandle(stub_->handle) : AcDbHandle(); }
bool AcDbObject::isErased() const { return stub_ && stub_->erased(); }
// An object outside any database counts as both readable and writable, so the setters work on it
// before it is attached.
bool AcDbObject::isReadEnabled() const { return open_ || !stub_; }
bool AcDbObject::isWriteEnabled() const { return !stub_ || (open_ && mode_ == AcDb::kForWrite); }
Acad::ErrorStatus AcDbObject::assertWriteEnabled() const {
    return isWriteEnabled() ? Acad::eOk : Acad::eNotOpenForWrite;
}

// Order of precedence: an edited copy, else the cached view, else an unpacked view of the stored
// groups. An object with no stub gets its own copy of a new record of its class.
const TagBuffer& AcDbObject::tags() const {
    if (owned_) return *owned_;
    if (!stub_) {
        auto* self = const_cast<AcDbObject*>(this);
        self->owned_ = std::make_unique<TagBuffer>();
        self->owned_->tags = newRecordTags(isA());
        return *owned_;
    }
    if (!view_) {
        view_ = std::make_unique<TagBuffer>();
        view_->tags = stub_->database()->impl().unpack(stub_);
    }
    return *view_;
}

// The cached view is moved into the copy rather than unpacked again. modified_ is set on every
// call, even if the caller then changes nothing.
TagBuffer& AcDbObject::mutableTags() {
    if (!owned_) {
        owned_ = std::make_unique<TagBuffer>();
        if (view_) {
            owned_->tags = std::move(view_->tags);
            view_.reset();
        } else if (stub_) {
            owned_->tags = stub_->database()->impl().unpack(stub_);
        } else {
            owned_->tags = newRecordTags(isA());
        }
    }
    modified_ = true;
    return *owned_;
}

Acad::ErrorStatus AcDbObject::close() {
    // The caller's own object is deleted here too, so its pointer must not be used after close.
    if (!stub_) {  // never added to a database: the caller's own object
        delete this;
        return Acad::eOk;
    }
    if (!open_) return Acad::eNotOpenForRead;
    if (mode_ == AcDb::kForWrite) {
        // Stored groups are replaced only when the object made its own copy; an object opened for
        // write but never edited writes nothing back.
        if (modified_ && owned_) stub_->database()->impl().setTags(stub_, owned_->tags);
        stub_->flags &= static_cast<std::uint8_t>(~ObjStub::kWriteOpen);
    } else {
        dropReader(stub_);
    }
    open_ = false;
    delete this;
    return Acad::eOk;
}

// Succeeds only for the sole reader, which then holds the write flag with a reader count of zero.
Acad::ErrorStatus AcDbObject::upgradeOpen() {
    if (!stub_ || !open_) return Acad::eNotOpenForRead;
    if (mode_ == AcDb::kForWrite) return Acad::eWasOpenForWrite;
    if (stub_->readers > 1) return Acad::eWasOpenForRead;
    stub_->readers = 0;
    stub_->flags |= ObjStub::kWriteOpen;
    mode_ = AcDb::kForWrite;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
    if (!stub_ || !open_ || mode_ != AcDb::kForWrite) return Acad::eNotOpenForWrite;
    if (modified_ && owned_) {
        stub_->database()->impl().setTags(stub_, owned_->tags);
        modified_ = false;
    }
    stub_->flags &= static_cast<std::uint8_t>(~ObjStub::kWriteOpen);
    // The count is set to 1, the one reader this object now is.
    stub_->readers = 1;
    mode_ = AcDb::kForRead;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
    if (!stub_) return Acad::eNotInDatabase;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    // Erasing an erased object gives eWasErased and un-erasing a live one gives eOk. In both cases
    // the change counter is not bumped.
    if (erasing == stub_->erased()) return erasing ? Acad::eWasErased : Acad::eOk;
    ++stub_->database()->impl().changes;
    if (erasing)
        stub_->flags |= ObjStub::kErased;
    else
        stub_->flags &= static_cast<std::uint8_t>(~ObjStub::kErased);
    return Acad::eOk;
}

AcDbObjectId AcDbObject::extensionDictionary() const {
    // The extension dictionary is the 360 handle immediately after a 102 "{ACAD_XDICTIONARY"
    // group; a 102 group not followed by a 360 group is passed over.
    const auto& t = tags().tags;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].code == 102 && t[i].value == "{ACAD_XDICTIONARY") {
            if (t[i + 1].code == 360 && stub_)
                return AcDbObjectId(stub_->database()->impl().byHandleText(t[i + 1].value));
        }
    }
    return {};
}

std::string AcDbObject::dxfRecordType() const {
    const auto& t = tags().tags;
    return !t.empty() && t[0].code == 0 ? t[0].value : std::string();
}

// --- typed group access --------------------------------------------------------------

double AcDbObject::getReal(int code, double dflt, const char* marker, int nth) const {
    // Gives dflt when the nth group with this code is absent. The second tags() call returns the
    // same cached buffer.
    int i = tags().find(code, marker, nth);
    return i < 0 ? dflt : parseReal(tags().tags[i].value);
}
int AcDbObject::getInt(int code, int dflt, const char* marker, int nth) const {
    int i = tags().find(code, marker, nth);
    return i < 0 ? dflt : static_cast<int>(parseInt(tags().tags[i].value));
}
std::string AcDbObject::getText(int code, const char* dflt, const char* marker, int nth) const {
    int i = tags().find(code, marker, nth);
    return i < 0 ? std::string(dflt) : tags().tags[i].value;
}
AcGePoint3d AcDbObject::getPoint(int code, const AcGePoint3d& dflt, const char* marker,
                                 int nth) const {
    const TagBuffer& b = tags();
    int i = b.find(code, marker, nth);
    if (i < 0) return dflt;
    AcGePoint3d p(parseReal(b.tags[i].value), 0, 0);
    std::size_t j = static_cast<std::size_t>(i) + 1;
    // y and z are taken only from groups directly after x with codes code+10 and code+20. So 10,
    // 20 with no 30 gives z = 0.
    if (j < b.tags.size() && b.tags[j].code == code + 10) p.y = parseReal(b.tags[j++].value);
    if (j < b.tags.size() && b.tags[j].code == code + 20) p.z = parseReal(b.tags[j].value);
    return p;
}
AcDbObjectId AcDbObject::getRef(int code, const char* marker, int nth) const {
    int i = tags().find(code, marker, nth);
    // Gives a null id when the group is absent or the object is in no database, since handles are
    // resolved through the database.
    if (i < 0 || !stub_) return {};
    return AcDbObjectId(stub_->database()->impl().byHandleText(tags().tags[i].value));
}
bool AcDbObject::hasGroup(int code, const char* marker) const {
    return tags().find(code, marker) >= 0;
}

namespace {
// Where a group that is not there yet goes: the end of its subclass section, else before
// the extended data.
std::size_t insertionPoint(const TagBuffer& b, const char* marker) {
    // A marker that is not present falls back to the start of the extended data.
    if (marker) {
        int e = b.sectionEnd(marker);
        if (e >= 0) return static_cast<std::size_t>(e);
    }
    return static_cast<std::size_t>(b.xdataStart());
}
}  // namespace

Acad::ErrorStatus AcDbObject::setText(int code, std::string_view v, const char* marker, int nth) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    TagBuffer& b = mutableTags();
    int i = b.find(code, marker, nth);
    // Replaces the nth match. When there is none, a single new group is inserted, whatever nth
    // was.
    if (i >= 0) {
        b.tags[i].value.assign(v);
    } else {
        auto at = b.tags.begin() + static_cast<std::ptrdiff_t>(insertionPoint(b, marker));
        b.tags.insert(at, Tag{static_cast<std::int16_t>(code), std::string(v)});
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::setReal(int code, double v, const char* marker, int nth) {
    // Every scalar setter goes through setText, so the write check and the insertion rules apply
    // to them all.
    return setText(code, formatReal(v), marker, nth);
}
Acad::ErrorStatus AcDbObject::setInt(int code, int v, const char* marker, int nth) {
    return setText(code, std::to_string(v), marker, nth);
}
Acad::ErrorStatus AcDbObject::setRef(int code, AcDbObjectId id, const char* marker, int nth) {
    // A null id is written as handle 0.
    return setText(code, formatHandle(id.isNull() ? 0 : id.handle().value()), marker, nth);
}
Acad::ErrorStatus AcDbObject::setPoint(int code, const AcGePoint3d& p, const char* marker,
                                       int nth) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    TagBuffer& b = mutableTags();
    int i = b.find(code, marker, nth);
    std::string xs = formatReal(p.x), ys = formatReal(p.y), zs = formatReal(p.z);
    // A new point inserts all three groups. An existing one updates y and z only where those
    // groups directly follow x.
    if (i < 0) {
        auto at = b.tags.begin() + static_cast<std::ptrdiff_t>(insertionPoint(b, marker));
        auto c = static_cast<std::int16_t>(code);
        b.tags.insert(at, {Tag{c, xs}, Tag{static_cast<std::int16_t>(c + 10), ys},
                           Tag{static_cast<std::int16_t>(c + 20), zs}});
        return Acad::eOk;
    }
    std::size_t j = static_cast<std::size_t>(i);
    b.tags[j].value = xs;
    if (j + 1 < b.tags.size() && b.tags[j + 1].code == code + 10) b.tags[j + 1].value = ys;
    if (j + 2 < b.tags.size() && b.tags[j + 2].code == code + 20) b.tags[j + 2].value = zs;
    return Acad::eOk;
}

// --- extended data ------------------------------------------------------------------


resbuf* AcDbObject::xData(const char* regappName) const {
    const TagBuffer& b = tags();
    return arxhostXdataChain(b.tags, static_cast<std::size_t>(b.xdataStart()), regappName,
                             ObjectAccess::dbOf(this));
}


Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    std::vector<Tag> incoming = arxhostTagsFromXdata(xdata);
    TagBuffer& b = mutableTags();
    std::size_t start = static_cast<std::size_t>(b.xdataStart());
    std::vector<Tag> head(b.tags.begin(), b.tags.begin() + static_cast<std::ptrdiff_t>(start));
    // Group the present extended data by application, replace the apps that come in.
    std::vector<std::pair<std::string, std::vector<Tag>>> apps;
    // Groups before the first 1001 in the present extended data belong to no application, and they
    // are not kept in the rebuilt list.
    for (std::size_t i = start; i < b.tags.size(); ++i) {
        if (b.tags[i].code == 1001) apps.push_back({b.tags[i].value, {}});
        if (!apps.empty()) apps.back().second.push_back(b.tags[i]);
    }
    for (std::size_t i = 0; i < incoming.size();) {
        std::size_t j = i + 1;
        while (j < incoming.size() && incoming[j].code != 1001) ++j;
        std::vector<Tag> group(incoming.begin() + static_cast<std::ptrdiff_t>(i),
                               incoming.begin() + static_cast<std::ptrdiff_t>(j));
        auto it = std::find_if(apps.begin(), apps.end(), [&](const auto& a) {
            return equalsNoCase(a.first, group[0].value);
        });
        // An incoming 1001 with nothing after it deletes that application's data. Otherwise its
        // block replaces the present block in place, matching names case-insensitively, or is
        // appended after the others.
        if (group.size() == 1) {  // an application name alone removes its data
            if (it != apps.end()) apps.erase(it);
        } else if (it != apps.end()) {
            it->second = std::move(group);
        } else {
            apps.push_back({group[0].value, std::move(group)});
        }
        i = j;
    }
    // The object's own groups come first, then each application's block in its kept order.
    for (auto& a : apps) head.insert(head.end(), a.second.begin(), a.second.end());
    b.tags = std::move(head);
    return Acad::eOk;
}

// --- entities ---------------------------------------------------------------------------

std::string AcDbEntity::layer() const {
    // Read where it is stored when it can be: every entity a job lists is asked for it.
    std::string_view stored;
    // The fast path returns the stored layer without unpacking the object; it is taken only for
    // objects in a database with no edited copy.
    if (ObjectAccess::firstStoredValue(this, 8, stored)) return std::string(stored);
    return getText(8, "0");
}
AcDbObjectId AcDbEntity::layerId() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    return db ? AcDbObjectId(db->findRecord(TableKind::Layer, layer())) : AcDbObjectId();
}
// Inside a database the name must match an existing layer record, else eKeyNotFound; outside one
// any name is accepted.
Acad::ErrorStatus AcDbEntity::setLayer(const char* name) {
    DbImpl* db = ObjectAccess::dbOf(this);
    if (db && !db->findRecord(TableKind::Layer, name)) return Acad::eKeyNotFound;
    return setProperty(8, name);
}
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id) {
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db || !id.stub()) return Acad::eNullObjectId;
    return setProperty(8, db->recordName(id.stub()));
}
std::string AcDbEntity::linetype() const { return getText(6, "BYLAYER"); }
Acad::ErrorStatus AcDbEntity::setLinetype(const char* name) { return setProperty(6, name); }

Acad::ErrorStatus AcDbEntity::setProperty(int code, std::string_view value) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    setEntityProperty(mutableTags(), code, value);
    return Acad::eOk;
}

AcCmColor AcDbEntity::color() const {
    AcCmColor c;
    // 256 is the index used when group 62 is absent.
    c.setColorIndex(static_cast<short>(getInt(62, 256)));
    int i = tags().find(420);
    if (i >= 0) {
        // Group 420 packs red, green and blue into one integer: 16711680 gives 255, 0, 0.
        auto rgb = static_cast<std::uint32_t>(parseInt(tags().tags[i].value));
        c.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        int n = tags().find(430);
        if (n >= 0) {
            std::string full = tags().tags[n].value;
            // Group 430 "book$name" is split at the first '$'; without one, the whole text is the
            // colour name and the book is empty.
            auto dollar = full.find('$');
            c.setNames(dollar == std::string::npos ? full : full.substr(dollar + 1),
                       dollar == std::string::npos ? "" : full.substr(0, dollar));
        }
    }
    return c;
}
short AcDbEntity::colorIndex() const { return static_cast<short>(getInt(62, 256)); }

Acad::ErrorStatus AcDbEntity::setColorIndex(short index, bool doSubents) {
    // Indexes 0 through 256 are accepted; the range is checked before the write check.
    if (index < 0 || index > 256) return Acad::eInvalidInput;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    const std::string value = std::to_string(index);
    // Colouring a whole drawing recolours every entity: its packed groups are rewritten
    // in one pass instead of unpacked, edited and packed again when it closes.
    const bool rewritten = ObjectAccess::rewriteStored(
        this,
        [&](std::string_view in, std::string& out) { return setColorIndexPacked(in, value, out); });
    // When the stored groups could not be rewritten in place, the edited copy drops any true
    // colour in 420 and 430, so the index alone sets the colour.
    if (!rewritten) {
        dropEntityProperty(mutableTags(), 420);
        dropEntityProperty(mutableTags(), 430);
        setEntityProperty(mutableTags(), 62, value);
    }
    if (!doSubents || !stub() || !stub()->children) return Acad::eOk;
    // Children are recoloured recursively with their own subentities. An erased child, or one that
    // cannot be opened for write, is skipped silently, and the call still answers eOk.
    for (ObjStub* child : *stub()->children) {
        if (child->erased()) continue;
        AcDbEntity* sub = nullptr;
        if (acdbOpenObject(sub, AcDbObjectId(child), AcDb::kForWrite) != Acad::eOk) continue;
        sub->setColorIndex(index, true);
        sub->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool doSubents) {
    // The index is set first, which removes 420 and 430; a by-colour colour then writes them back.
    Acad::ErrorStatus es = setColorIndex(c.colorIndex(), doSubents);
    if (es != Acad::eOk || !c.isByColor()) return es;
    setProperty(420, std::to_string(static_cast<int>(c.rgb())));
    if (!c.colorName().empty())
        setProperty(430, c.bookName().empty() ? c.colorName() : c.bookName() + "$" + c.colorName());
    return Acad::eOk;
}

// -1 stands for an absent group 370.
int AcDbEntity::lineWeight() const { return getInt(370, -1); }
// Group 60 holds 1 for invisible; an absent group reads as visible.
bool AcDbEntity::visibility() const { return getInt(60, 0) == 0; }
Acad::ErrorStatus AcDbEntity::setVisibility(bool visible) {
    return setProperty(60, visible ? "0" : "1");
}
Acad::ErrorStatus AcDbEntity::recordGraphicsModified(bool) {
    return isWriteEnabled() ? Acad::eOk : Acad::eNotOpenForWrite;
}
