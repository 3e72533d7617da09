// Reads an object's packed groups (the arena form the database keeps them in) into the
// walk's group array, with the choices acdbEntGet makes for points, byte counts and
// extended data.
#include "render/groups.h"

#include <cmath>

#include "arxhost/dbents.h"
#include "db/db_impl.h"
#include "db/group_codes.h"

namespace arxhost::render {

namespace {

using dxf::ValueKind;

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

long truncated(double v) {
    return std::isfinite(v) && std::abs(v) < 1e15 ? static_cast<long>(v) : 0;
}

// The value of one group as the integer and real its kind gives (a short is cut to 16
// bits and a long to 32, as in the chain acdbEntGet hands out).
void setValue(Group& x, ValueKind k, std::string_view v) {
    switch (k) {
        case ValueKind::Real:
            x.real = readReal(v);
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

namespace {

// Adds the digits from p on to d; returns where they end.
inline const char* digits(const char* p, const char* end, std::uint64_t& d) {
    for (; p != end; ++p) {
        auto c = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (c >= 10) break;
        d = d * 10 + c;
    }
    return p;
}

}  // namespace

double readReal(std::string_view v) {
    // Digits d and decimals k: when d <= 2^53 and k <= 22 both d and 10^k are exact
    // doubles, so d / 10^k is the correctly rounded value, what any exact parser gives.
    // d may wrap around for more than 19 digits; those go to the database's parser.
    const char* p = v.data();
    const char* end = p + v.size();
    bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* start = p;
    std::uint64_t d = 0;
    p = digits(p, end, d);
    long count = p - start, decimals = 0;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        p = digits(p, end, d);
        decimals = p - fraction;
        count += decimals;
    }
    // Spaces, signs, exponents, anything else: the database's parser.
    if (p != end || count == 0 || count > 19 || d > (std::uint64_t{1} << 53) || decimals > 22)
        return db::parseReal(v);
    double r = static_cast<double>(d) / kPow10[decimals];
    return negative ? -r : r;
}

Groups Groups::of(AcDbObjectId id) {
    Groups g;
    g.read(id);
    return g;
}

void Groups::read(AcDbObjectId id) {
    items_.clear();
    present_ = 0;
    const db::ObjStub* s = id.stub();
    if (!s || s->erased()) return;
    std::string_view packed = s->database()->impl().packed(s);
    db::PackedCursor c(packed.data(), packed.size());
    db::TagRef t;
    if (!c.next(t)) return;
    items_.push_back(Group{0, 0, 0, {}, t.value});
    present_ = 1;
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
            present_ |= std::uint64_t{1} << (code & 63);
            x.point.x = readReal(t.value);
            if (c.next(t)) {
                if (t.code == code + 10) {
                    x.point.y = readReal(t.value);
                    if (c.next(t)) {
                        if (t.code == code + 20)
                            x.point.z = readReal(t.value);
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
        present_ |= std::uint64_t{1} << (x.code & 63);
        setValue(x, dxf::kindOf(code), t.value);
    }
}

OwnedObjects::OwnedObjects(AcDbObjectId owner) {
    const db::ObjStub* s = owner.stub();
    if (!s || !s->children || s->children->empty()) return;
    first_ = s->children->data();
    last_ = first_ + s->children->size();
}

void OwnedObjects::iterator::skip() {
    while (at_ != end_ && ((*at_)->erased() || (*at_)->cls == AcDbSequenceEnd::desc())) ++at_;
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
