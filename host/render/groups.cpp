// Turns acdbEntGet's chain into indexable groups; the chain stays alive for the texts.
#include "render/groups.h"

#include <cmath>

#include "arxhost/dbentget.h"

namespace arxhost::render {

Groups Groups::of(AcDbObjectId id) {
    Groups g;
    ads_name name;
    if (acdbGetAdsName(name, id) != Acad::eOk) return g;
    g.chain_.reset(acdbEntGet(name));
    std::size_t n = 0;
    for (const resbuf* rb = g.chain_.get(); rb; rb = rb->rbnext) ++n;
    g.items_.reserve(n);
    for (const resbuf* rb = g.chain_.get(); rb; rb = rb->rbnext) {
        Group x;
        x.code = rb->restype;
        switch (acutRbKind(rb->restype)) {
            case RbKind::Real:
                x.real = rb->resval.rreal;
                x.integer = std::isfinite(x.real) && std::abs(x.real) < 1e15
                                ? static_cast<long>(x.real)
                                : 0;
                break;
            case RbKind::Short:
                x.integer = rb->resval.rint;
                break;
            case RbKind::Long:
                x.integer = rb->resval.rlong;
                break;
            case RbKind::Int64:
                x.integer = static_cast<long>(rb->resval.mnInt64);
                break;
            case RbKind::Point:
                x.point = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]};
                break;
            case RbKind::Text:
            case RbKind::Handle:
                if (rb->resval.rstring) x.text = rb->resval.rstring;
                break;
            case RbKind::Name:
                x.name = rb->resval.rlname[0];
                break;
            default:
                break;
        }
        if (x.integer != 0 && x.real == 0) x.real = static_cast<double>(x.integer);
        g.items_.push_back(x);
    }
    return g;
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
