// The group-list view of objects: entity names, acdbEntGet and extended data.
//
// What acdbEntGet hands out for groups that need a choice:
// - 64-bit integers 160-169 are left out: in entity records they only count the bytes of
//   the binary chunks (310-319) that follow, and those are data a comparison skips too;
// - hard pointers 480 and 481 are handed out as entity names under group 340, the code
//   whose meaning they share, so a changed reference is seen like any other pointer;
// - arbitrary handles 320-329 and 390-399 stay texts (the handle as written).
#include <cstdlib>
#include <cstring>

#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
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

// Hexadecimal text to bytes for binary chunks.
void setBinary(resbuf* rb, std::string_view hex) {
    std::size_t n = hex.size() / 2;
    if (n > 32767) n = 32767;
    auto* buf = static_cast<char*>(std::malloc(n ? n : 1));
    auto nibble = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    };
    for (std::size_t i = 0; i < n; ++i)
        buf[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    rb->resval.rbinary.clen = static_cast<short>(n);
    rb->resval.rbinary.buf = buf;
}

class ChainBuilder {
public:
    resbuf* head = nullptr;
    resbuf* add(int type) {
        resbuf* rb = acutNewRb(type);
        if (tail_) tail_->rbnext = rb; else head = rb;
        tail_ = rb;
        return rb;
    }

private:
    resbuf* tail_ = nullptr;
};

void setName(resbuf* rb, ObjStub* target) {
    rb->resval.rlname[0] = reinterpret_cast<std::int64_t>(target);
    rb->resval.rlname[1] = 0;
}

// Appends the groups [first, end) of a record to a chain; stops before extended data
// unless `xdata`.
template <class Next>
void appendGroups(ChainBuilder& out, Next&& next, const DbImpl* db, bool xdata) {
    TagRef t, look;
    bool havePending = false;
    for (;;) {
        if (havePending) {
            t = look;
            havePending = false;
        } else if (!next(t)) {
            break;
        }
        int code = t.code;
        if (!xdata && code >= 1000) break;
        if (code >= 160 && code <= 169) continue;
        if (arxhost::dxf::isPointX(code)) {
            resbuf* rb = out.add(code);
            rb->resval.rpoint[0] = parseReal(t.value);
            if (next(look)) {
                if (look.code == code + 10) {
                    rb->resval.rpoint[1] = parseReal(look.value);
                    if (next(look)) {
                        if (look.code == code + 20) rb->resval.rpoint[2] = parseReal(look.value);
                        else havePending = true;
                    }
                } else {
                    havePending = true;
                }
            }
            continue;
        }
        if ((code >= 330 && code <= 369) || code == 480 || code == 481) {
            resbuf* rb = out.add(code >= 480 ? 340 : code);
            setName(rb, db ? db->byHandleText(t.value) : nullptr);
            continue;
        }
        ValueKind k = arxhost::dxf::kindOf(code);
        resbuf* rb = out.add(code);
        switch (k) {
            case ValueKind::Real: rb->resval.rreal = parseReal(t.value); break;
            case ValueKind::Int16:
            case ValueKind::Bool: rb->resval.rint = static_cast<short>(parseInt(t.value)); break;
            case ValueKind::Int32: rb->resval.rlong = static_cast<std::int32_t>(parseInt(t.value)); break;
            case ValueKind::Int64: rb->resval.mnInt64 = parseInt(t.value); break;
            case ValueKind::Binary: setBinary(rb, t.value); break;
            default: {
                // A text only where a released chain frees one; a group code outside the
                // DXF reference's table is handed out with its code and no value.
                RbKind rk = acutRbKind(code);
                if (rk == RbKind::Text || rk == RbKind::Handle) rb->resval.rstring = newString(t.value);
                break;
            }
        }
    }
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
resbuf* entGet(const ads_name ent, const resbuf* apps) {
    auto* s = reinterpret_cast<ObjStub*>(ent[0]);
    if (!s || !s->db || s->erased()) return nullptr;
    const DbImpl& db = s->db->impl();
    PackedCursor c(db.arena.at(s->tagRef), s->tagSize);
    ChainBuilder out;
    setName(out.add(-1), s);
    TagRef type;
    if (!c.next(type)) return out.head;
    out.add(0)->resval.rstring = newString(type.value);
    out.add(5)->resval.rstring = newString(formatHandle(s->handle));
    appendGroups(out, [&](TagRef& t) { return c.next(t); }, &db, false);
    if (apps) {
        std::vector<Tag> all = db.unpack(s);
        std::size_t x = 0;
        while (x < all.size() && all[x].code != 1001) ++x;
        for (const resbuf* a = apps; a; a = a->rbnext) {
            if (a->restype != RTSTR || !a->resval.rstring) continue;
            const char* app = std::strcmp(a->resval.rstring, "*") == 0 ? nullptr : a->resval.rstring;
            resbuf* chain = arxhostXdataChain(all, x, app, &s->db->impl());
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
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) { return entGet(ent, apps); }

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
            appendGroups(out,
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
            case ValueKind::Real: add(code, formatReal(rb->resval.rreal)); break;
            case ValueKind::Int16: add(code, std::to_string(rb->resval.rint)); break;
            case ValueKind::Int32: add(code, std::to_string(rb->resval.rlong)); break;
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
            default: add(code, rb->resval.rstring ? rb->resval.rstring : ""); break;
        }
    }
    return out;
}
