// Reads an object's packed groups (the arena form the database keeps them in) into the
// walk's group array, with the choices acdbEntGet makes for points, byte counts and
// extended data.
#include "render/groups.h"

#include <cmath>

#include "db/db_impl.h"
#include "db/group_codes.h"

namespace arxhost::render {

namespace {

using dxf::ValueKind;

long truncated(double v) {
    return std::isfinite(v) && std::abs(v) < 1e15 ? static_cast<long>(v) : 0;
}

// The value of one group as the integer and real its kind gives (a short is cut to 16
// bits and a long to 32, as in the chain acdbEntGet hands out).
void setValue(Group& x, ValueKind k, std::string_view v) {
    switch (k) {
        case ValueKind::Real:
            x.real = db::parseReal(v);
            x.integer = truncated(x.real);
            return;
        case ValueKind::Int16:
        case ValueKind::Bool:
            x.integer = static_cast<short>(db::parseInt(v));
            break;
        case ValueKind::Int32:
            x.integer = static_cast<std::int32_t>(db::parseInt(v));
            break;
        case ValueKind::Int64:
            x.integer = static_cast<long>(db::parseInt(v));
            break;
        case ValueKind::Binary:
            return;
        default:
            x.text = v;
            return;
    }
    x.real = static_cast<double>(x.integer);
}

}  // namespace

Groups Groups::of(AcDbObjectId id) {
    Groups g;
    g.read(id);
    return g;
}

void Groups::read(AcDbObjectId id) {
    items_.clear();
    const db::ObjStub* s = id.stub();
    if (!s || !s->db || s->erased()) return;
    std::string_view packed = s->db->impl().packed(s);
    db::PackedCursor c(packed.data(), packed.size());
    db::TagRef t;
    if (!c.next(t)) return;
    items_.push_back(Group{0, 0, 0, {}, t.value});
    bool pending = false;
    for (;;) {
        if (!pending && !c.next(t)) break;
        pending = false;
        int code = t.code;
        if (code >= 1000) break;                   // extended data
        if (code >= 160 && code <= 169) continue;  // byte counts of binary chunks
        Group& x = items_.emplace_back();
        if (dxf::isPointX(code)) {
            // y and z follow as code + 10 and code + 20; what is missing stays 0.
            x.code = code;
            x.point.x = db::parseReal(t.value);
            if (c.next(t)) {
                if (t.code == code + 10) {
                    x.point.y = db::parseReal(t.value);
                    if (c.next(t)) {
                        if (t.code == code + 20)
                            x.point.z = db::parseReal(t.value);
                        else
                            pending = true;
                    }
                } else {
                    pending = true;
                }
            }
            continue;
        }
        // References keep their handle text; hard pointers 480/481 go under 340.
        x.code = code == 480 || code == 481 ? 340 : code;
        setValue(x, dxf::kindOf(code), t.value);
    }
}

const Group* Groups::find(int code, std::size_t from) const {
    for (std::size_t i = from; i < items_.size(); ++i)
        if (items_[i].code == code) return &items_[i];
    return nullptr;
}
double Groups::real(int code, double dflt) const {
    const Group* g = find(code);
    return g && std::isfinite(g->real) ? g->real : dflt;
}
long Groups::integer(int code, long dflt) const {
    const Group* g = find(code);
    return g ? g->integer : dflt;
}
V3 Groups::point(int code, V3 dflt) const {
    const Group* g = find(code);
    if (!g) return dflt;
    V3 p = g->point;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return dflt;
    return p;
}
std::string_view Groups::text(int code, std::string_view dflt) const {
    const Group* g = find(code);
    return g ? g->text : dflt;
}

}  // namespace arxhost::render
