// The group-list view of objects: entity names, acdbEntGet and extended data.
//
// What acdbEntGet hands out for groups that need a choice:
// - 64-bit integers 160-169 are left out: in entity records they only count the bytes of
//   the binary chunks (310-319) that follow, and those are data a comparison skips too;
// - hard pointers 480 and 481 are handed out as entity names under group 340, the code
//   whose meaning they share, so a changed reference is seen like any other pointer;
// - arbitrary handles 320-329 and 390-399 stay texts (the handle as written).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/entity_description.h"
#include "db/group_codes.h"
#include "db/object_access.h"

using namespace arxhost::db;
using arxhost::dxf::ValueKind;

namespace {

char* newString(std::string_view v) {
    auto* s = static_cast<char*>(std::malloc(v.size() + 1));
    std::memcpy(s, v.data(), v.size());
    s[v.size()] = 0;
    return s;
}

// Hexadecimal text to bytes for binary chunks (at most 32767 of them); returns the count.
std::size_t hexToBytes(std::string_view hex, char* out) {
    std::size_t n = hex.size() / 2;
    if (n > 32767) n = 32767;
    auto nibble = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : 0;
    };
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    return n;
}

void setBinary(resbuf* rb, std::string_view hex) {
    auto* buf = static_cast<char*>(std::malloc(hex.size() / 2 ? hex.size() / 2 : 1));
    rb->resval.rbinary.clen = static_cast<short>(hexToBytes(hex, buf));
    rb->resval.rbinary.buf = buf;
}

class ChainBuilder {
  public:
    resbuf* head = nullptr;
    resbuf* add(int type) {
        resbuf* rb = acutNewRb(type);
        if (tail_)
            tail_->rbnext = rb;
        else
            head = rb;
        tail_ = rb;
        return rb;
    }

  private:
    resbuf* tail_ = nullptr;
};

void setName(resbuf* rb, const ObjStub* target) {
    rb->resval.rlname[0] = reinterpret_cast<std::int64_t>(target);
    rb->resval.rlname[1] = 0;
}

// What a decoded group leaves to its holder: a copy of its text, or its binary chunk.
enum class Payload { None, Text, Binary };

// Decodes the raw group t into group's type and value as acdbEntGet hands groups out; a
// text or binary value is left in t.value for the holder (payload says which). A point's
// x group takes its y and z groups through next; a group read too far comes back in
// pending. False for a group that is left out.
template <class Next>
bool decodeGroup(const TagRef& t, Next&& next, TagRef& pending, bool& havePending, const DbImpl* db,
                 resbuf& group, Payload& payload) {
    const int code = t.code;
    std::memset(&group.resval, 0, sizeof group.resval);
    payload = Payload::None;
    if (code >= 160 && code <= 169) return false;
    if (arxhost::dxf::isPointX(code)) {
        group.restype = static_cast<short>(code);
        group.resval.rpoint[0] = parseReal(t.value);
        TagRef look;
        if (!next(look)) return true;
        if (look.code != code + 10) {
            pending = look;
            havePending = true;
            return true;
        }
        group.resval.rpoint[1] = parseReal(look.value);
        if (!next(look)) return true;
        if (look.code == code + 20) {
            group.resval.rpoint[2] = parseReal(look.value);
        } else {
            pending = look;
            havePending = true;
        }
        return true;
    }
    if ((code >= 330 && code <= 369) || code == 480 || code == 481) {
        group.restype = static_cast<short>(code >= 480 ? 340 : code);
        setName(&group, db ? db->byHandleText(t.value) : nullptr);
        return true;
    }
    group.restype = static_cast<short>(code);
    switch (arxhost::dxf::kindOf(code)) {
        case ValueKind::Real:
            group.resval.rreal = parseReal(t.value);
            break;
        case ValueKind::Int16:
        case ValueKind::Bool:
            group.resval.rint = static_cast<short>(parseInt(t.value));
            break;
        case ValueKind::Int32:
            group.resval.rlong = static_cast<std::int32_t>(parseInt(t.value));
            break;
        case ValueKind::Int64:
            group.resval.mnInt64 = parseInt(t.value);
            break;
        case ValueKind::Binary:
            payload = Payload::Binary;
            break;
        default: {
            // A text only where a released chain frees one; a group code outside the
            // DXF reference's table is handed out with its code and no value.
            RbKind rk = acutRbKind(code);
            if (rk == RbKind::Text || rk == RbKind::Handle) payload = Payload::Text;
            break;
        }
    }
    return true;
}

// Appends the groups [first, end) of a record to a chain; stops before extended data
// unless `xdata`.
template <class Next>
void appendGroups(ChainBuilder& out, Next&& next, const DbImpl* db, bool xdata) {
    TagRef t, pending;
    bool havePending = false;
    for (;;) {
        if (havePending) {
            t = pending;
            havePending = false;
        } else if (!next(t)) {
            break;
        }
        if (!xdata && t.code >= 1000) break;
        resbuf group;
        Payload payload;
        if (!decodeGroup(t, next, pending, havePending, db, group, payload)) continue;
        resbuf* rb = out.add(group.restype);
        rb->resval = group.resval;
        if (payload == Payload::Text) rb->resval.rstring = newString(t.value);
        if (payload == Payload::Binary) setBinary(rb, t.value);
    }
}

// Descriptions are built into buffers that are used again, so that describing an entity
// allocates nothing once the buffers have grown to the largest entity.
class DescriptionPool {
  public:
    std::unique_ptr<EntityDescription> take() {
        if (free_.empty()) return std::make_unique<EntityDescription>();
        auto d = std::move(free_.back());
        free_.pop_back();
        return d;
    }
    void give(std::unique_ptr<EntityDescription> d) { free_.push_back(std::move(d)); }

  private:
    std::vector<std::unique_ptr<EntityDescription>> free_;
};
thread_local DescriptionPool descriptions;

// The owner a description shows: the entity a vertex, attribute or sequence end belongs
// to. Which block holds an entity is shown by where it is, not by a handle that each
// reader of a file without handles makes up anew.
std::string_view ownerHandle(const ObjStub* s, std::string& text) {
    text = s->owner && (s->owner->flags & ObjStub::kEntity) ? formatHandle(s->owner->handle)
                                                            : std::string();
    return text;
}

const ObjStub* liveStub(const ads_name ent) {
    auto* s = reinterpret_cast<const ObjStub*>(ent[0]);
    return s && !s->erased() ? s : nullptr;
}

}  // namespace

Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased) {
    return ObjectAccess::open(obj, id.stub(), mode, openErased);
}
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
    return ObjectAccess::open(obj, id.stub(), mode, openErased);
}
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
    ent = nullptr;
    if (id.stub() && !(id.stub()->flags & ObjStub::kEntity)) return Acad::eNotAnEntity;
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = ObjectAccess::open(o, id.stub(), mode, openErased);
    if (es != Acad::eOk) return es;
    ent = AcDbEntity::cast(o);
    if (!ent) {
        o->close();
        return Acad::eNotAnEntity;
    }
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id) {
    name[0] = name[1] = 0;
    if (id.isNull()) return Acad::eNullObjectId;
    name[0] = reinterpret_cast<std::int64_t>(id.stub());
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
    id = AcDbObjectId(reinterpret_cast<ObjStub*>(name[0]));
    return id.isNull() ? Acad::eInvalidAdsName : Acad::eOk;
}

namespace {
resbuf* entGet(const ads_name ent, const resbuf* apps, bool asStored = false) {
    const ObjStub* s = liveStub(ent);
    if (!s) return nullptr;
    const DbImpl& db = s->database()->impl();
    PackedCursor c(db.arena.at(s->tagRef), s->tagSize);
    ChainBuilder out;
    setName(out.add(-1), s);
    TagRef type;
    if (!c.next(type)) return out.head;
    out.add(0)->resval.rstring = newString(type.value);
    out.add(5)->resval.rstring = newString(formatHandle(s->handle));
    if (asStored) {
        appendGroups(
            out, [&](TagRef& t) { return c.next(t); }, &db, false);
        return out.head;
    }
    auto description = descriptions.take();
    std::string owner;
    description->build(c, ownerHandle(s, owner));
    const std::vector<TagRef>& groups = description->groups();
    std::size_t i = 0;
    appendGroups(
        out,
        [&](TagRef& t) {
            if (i >= groups.size()) return false;
            t = groups[i++];
            return true;
        },
        &db, false);
    descriptions.give(std::move(description));
    if (apps) {
        std::vector<Tag> all = db.unpack(s);
        std::size_t x = 0;
        while (x < all.size() && all[x].code != 1001) ++x;
        for (const resbuf* a = apps; a; a = a->rbnext) {
            if (a->restype != RTSTR || !a->resval.rstring) continue;
            const char* app =
                std::strcmp(a->resval.rstring, "*") == 0 ? nullptr : a->resval.rstring;
            resbuf* chain = arxhostXdataChain(all, x, app, &s->database()->impl());
            if (!chain) continue;
            resbuf* last = out.head;
            while (last->rbnext) last = last->rbnext;
            last->rbnext = chain;
            if (!app) break;
        }
    }
    return out.head;
}
}  // namespace

resbuf* acdbEntGet(const ads_name ent) { return entGet(ent, nullptr); }
resbuf* arxhostEntGetAsStored(const ads_name ent) { return entGet(ent, nullptr, true); }
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) { return entGet(ent, apps); }

AcDbEntityGroupReader::AcDbEntityGroupReader(const ads_name ent, bool withXdata)
    : withXdata_(withXdata) {
    const ObjStub* s = liveStub(ent);
    if (!s) return;
    stub_ = s;
    const char* packed = s->database()->impl().arena.at(s->tagRef);
    end_ = packed + s->tagSize;
    PackedCursor c(packed, s->tagSize);
    TagRef type;
    if (c.next(type)) {
        description_ = descriptions.take();
        std::string owner;
        at_ = description_->build(c, ownerHandle(s, owner));
    } else {
        at_ = end_;
    }
    stage_ = Stage::Name;
}

AcDbEntityGroupReader::~AcDbEntityGroupReader() {
    if (description_) descriptions.give(std::move(description_));
}

bool AcDbEntityGroupReader::next(resbuf& group) {
    group.rbnext = nullptr;
    std::memset(&group.resval, 0, sizeof group.resval);
    const auto* s = static_cast<const ObjStub*>(stub_);
    PackedCursor c(at_, static_cast<std::size_t>(end_ - at_));
    TagRef t;
    switch (stage_) {
        case Stage::End:
            return false;
        case Stage::Name:
            group.restype = -1;
            setName(&group, s);
            stage_ = Stage::Type;
            return true;
        case Stage::Type: {
            PackedCursor whole(s->database()->impl().arena.at(s->tagRef), s->tagSize);
            if (!whole.next(t)) {
                stage_ = Stage::End;
                return false;
            }
            group.restype = 0;
            value_.assign(t.value);
            group.resval.rstring = value_.data();
            stage_ = Stage::Handle;
            return true;
        }
        case Stage::Handle:
            group.restype = 5;
            value_ = formatHandle(s->handle);
            group.resval.rstring = value_.data();
            stage_ = Stage::Groups;
            return true;
        default:
            break;
    }
    // The main groups come from the description, the extended data (which begin, like
    // xData(), at the first application name) from the packed groups.
    static const std::vector<TagRef> none;
    const std::vector<TagRef>& described = description_ ? description_->groups() : none;
    auto read = [&](TagRef& r) {
        if (stage_ != Stage::Groups) return c.next(r);
        if (described_ >= described.size()) return false;
        r = described[described_++];
        return true;
    };
    for (;;) {
        if (havePending_) {
            t = {pendingCode_, std::string_view(pendingValue_, pendingSize_)};
            havePending_ = false;
        } else if (!read(t)) {
            if (stage_ != Stage::Groups || !withXdata_) {
                stage_ = Stage::End;
                return false;
            }
            stage_ = Stage::SkipToXdata;
            continue;
        }
        if (stage_ == Stage::SkipToXdata) {
            if (t.code != 1001) continue;
            stage_ = Stage::Xdata;
        }
        TagRef pending;
        bool havePending = false;
        Payload payload;
        bool kept = decodeGroup(t, read, pending, havePending, &s->database()->impl(), group, payload);
        if (havePending) {
            pendingCode_ = pending.code;
            pendingValue_ = pending.value.data();
            pendingSize_ = pending.value.size();
            havePending_ = true;
        }
        if (!kept) continue;
        if (stage_ != Stage::Groups) at_ = c.position();
        if (payload == Payload::Text) {
            value_.assign(t.value);
            group.resval.rstring = value_.data();
        } else if (payload == Payload::Binary) {
            value_.resize(t.value.size() / 2 + 1);
            group.resval.rbinary.clen = static_cast<short>(hexToBytes(t.value, value_.data()));
            group.resval.rbinary.buf = value_.data();
        }
        return true;
    }
}

namespace {

// Whether the number a real's text gives is surely finite: plain decimals of a few digits
// are; an exponent or a long run of digits may overflow.
bool SurelyFinite(std::string_view text) {
    if (text.size() > 24) return false;
    for (char c : text)
        if ((c | 0x20) == 'e') return false;
    return true;
}

// The handle of the entity a description shows as the owner; 0 for none.
std::uint64_t OwningEntity(const ObjStub* s) {
    return s->owner && (s->owner->flags & ObjStub::kEntity) ? s->owner->handle : 0;
}

}  // namespace

bool arxhostEntitiesStoredAlike(const ads_name a, const ads_name b, bool (*comparable)(int code)) {
    const ObjStub* x = liveStub(a);
    const ObjStub* y = liveStub(b);
    if (!x || !y || x->handle != y->handle || x->cls != y->cls || x->tagSize != y->tagSize)
        return false;
    const DbImpl& dx = x->database()->impl();
    const DbImpl& dy = y->database()->impl();
    const char* px = dx.arena.at(x->tagRef);
    if (std::memcmp(px, dy.arena.at(y->tagRef), x->tagSize) != 0) return false;
    if (OwningEntity(x) != OwningEntity(y)) return false;
    PackedCursor c(px, x->tagSize);
    TagRef t;
    if (!c.next(t)) return true;  // the record type
    while (c.next(t)) {
        if (comparable && !comparable(t.code)) return false;
        if ((t.code >= 330 && t.code <= 369) || t.code == 480 || t.code == 481) {
            if ((dx.byHandleText(t.value) == nullptr) != (dy.byHandleText(t.value) == nullptr))
                return false;
        } else if (arxhost::dxf::kindOf(t.code) == ValueKind::Real && !SurelyFinite(t.value)) {
            return false;
        }
    }
    return true;
}

// Extended data from `from` on, of one application (null: all) as a chain.
resbuf* arxhostXdataChain(const std::vector<Tag>& tags, std::size_t from, const char* app,
                          DbImpl* db) {
    ChainBuilder out;
    std::size_t i = from;
    while (i < tags.size()) {
        std::size_t j = i + 1;
        while (j < tags.size() && tags[j].code != 1001) ++j;
        if (!app || equalsNoCase(tags[i].value, app)) {
            std::size_t k = i;
            appendGroups(
                out,
                [&](TagRef& t) {
                    if (k >= j) return false;
                    t.code = tags[k].code;
                    t.value = tags[k].value;
                    ++k;
                    return true;
                },
                db, true);
        }
        i = j;
    }
    return out.head;
}

std::vector<Tag> arxhostTagsFromXdata(const resbuf* rb) {
    std::vector<Tag> out;
    auto add = [&](int code, std::string v) {
        out.push_back({static_cast<std::int16_t>(code), std::move(v)});
    };
    for (; rb; rb = rb->rbnext) {
        int code = rb->restype;
        if (code < 1000 || code > 1071) continue;
        if (code >= 1010 && code <= 1013) {
            add(code, formatReal(rb->resval.rpoint[0]));
            add(code + 10, formatReal(rb->resval.rpoint[1]));
            add(code + 20, formatReal(rb->resval.rpoint[2]));
            continue;
        }
        switch (arxhost::dxf::kindOf(code)) {
            case ValueKind::Real:
                add(code, formatReal(rb->resval.rreal));
                break;
            case ValueKind::Int16:
                add(code, std::to_string(rb->resval.rint));
                break;
            case ValueKind::Int32:
                add(code, std::to_string(rb->resval.rlong));
                break;
            case ValueKind::Binary: {
                std::string hex;
                static const char* digits = "0123456789ABCDEF";
                for (short n = 0; n < rb->resval.rbinary.clen; ++n) {
                    auto b = static_cast<unsigned char>(rb->resval.rbinary.buf[n]);
                    hex += digits[b >> 4];
                    hex += digits[b & 15];
                }
                add(code, hex);
                break;
            }
            default:
                add(code, rb->resval.rstring ? rb->resval.rstring : "");
                break;
        }
    }
    return out;
}
