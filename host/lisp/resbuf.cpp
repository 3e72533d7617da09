/*
 * Allocates, fills and frees result-buffer chains with calloc, malloc and free. acutRbKind maps a
 * restype to the kind of value its union holds: fixed RT codes and some negative group codes come
 * first, then DXF group ranges. acutRelRb and acutBuildList both rely on that kind, acutRelRb to
 * know which member owns heap memory and acutBuildList to know which variadic argument to read.
 * Text and handle strings and binary buffers belong to their node and are released with it.
 */
#include "arxhost/resbuf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "rb_alloc.h"

// Returns a NUL-terminated copy, or null if malloc fails; it must be released with free, as
// acutRelRb does.
char* rbNewString(std::string_view text) {
    auto* s = static_cast<char*>(std::malloc(text.size() + 1));
    if (!s) return nullptr;
    std::memcpy(s, text.data(), text.size());
    s[text.size()] = '\0';
    return s;
}

char* rbNewBytes(const char* data, short length) {
    // A zero or negative length gives null rather than an empty block; with null data the block is
    // allocated but left unfilled.
    if (length <= 0) return nullptr;
    auto* b = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
    if (b && data) std::memcpy(b, data, static_cast<std::size_t>(length));
    return b;
}

namespace {

RbKind groupKind(int code) {
    struct Range {
        int first, last;
        RbKind kind;
    };
    // The value kinds of the DXF groups as the drawing database hands them out: only the
    // x code of a point stands for the whole point; a lone y or z code is a real.
    static constexpr Range kRanges[] = {
        {0, 9, RbKind::Text},        {10, 18, RbKind::Point},     {19, 59, RbKind::Real},
        {60, 79, RbKind::Short},     {90, 99, RbKind::Long},      {100, 109, RbKind::Text},
        {110, 112, RbKind::Point},   {113, 149, RbKind::Real},    {160, 169, RbKind::Int64},
        {170, 179, RbKind::Short},   {210, 210, RbKind::Point},   {211, 239, RbKind::Real},
        {270, 299, RbKind::Short},   {300, 309, RbKind::Text},    {310, 319, RbKind::Binary},
        {320, 329, RbKind::Handle},  {330, 369, RbKind::Name},    {370, 389, RbKind::Short},
        {390, 399, RbKind::Handle},  {400, 409, RbKind::Short},   {410, 419, RbKind::Text},
        {420, 429, RbKind::Long},    {430, 439, RbKind::Text},    {440, 459, RbKind::Long},
        {460, 469, RbKind::Real},    {470, 479, RbKind::Text},    {480, 481, RbKind::Name},
        {999, 999, RbKind::Text},    {1000, 1003, RbKind::Text},  {1004, 1004, RbKind::Binary},
        {1005, 1009, RbKind::Text},  {1010, 1013, RbKind::Point}, {1014, 1059, RbKind::Real},
        {1060, 1070, RbKind::Short}, {1071, 1071, RbKind::Long},
    };
    // The ranges are searched in order and the first match wins; codes in the gaps, such as 150 to
    // 159 or 482 to 998, give None.
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last) return r.kind;
    return RbKind::None;
}

}  // namespace

RbKind acutRbKind(int restype) {
    // Named RT codes are matched before the DXF ranges, so they take precedence over any range
    // they fall in.
    switch (restype) {
        case RTREAL:
        case RTANG:
        case RTORINT:
            return RbKind::Real;
        case RTPOINT:
        case RT3DPOINT:
            return RbKind::Point;
        case RTSHORT:
            return RbKind::Short;
        case RTLONG:
            return RbKind::Long;
        case RTSTR:
        case RTDXF0:
            return RbKind::Text;
        case RTENAME:
        case RTPICKS:
            return RbKind::Name;
        // Entity names, the xdata marker, filter operators, reactor names.
        case -1:
        case -2:
        case -5:
            return RbKind::Name;
        case -4:
            return RbKind::Text;
        default:
            break;
    }
    // Negative codes not listed above, and codes above 1071, have no kind.
    if (restype >= 0 && restype <= 1071) return groupKind(restype);
    return RbKind::None;
}

resbuf* acutNewRb(int type) {
    // calloc zeroes the node, so rbnext and every value pointer start null, and freeing a text
    // node that was never filled passes null to free.
    auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
    if (rb) rb->restype = static_cast<short>(type);
    return rb;
}

// Frees the whole chain from rb on: each node's owned string or binary buffer, then the node
// itself. A null chain does nothing, and the result is always RTNORM.
int acutRelRb(resbuf* rb) {
    while (rb) {
        resbuf* next = rb->rbnext;
        switch (acutRbKind(rb->restype)) {
            case RbKind::Text:
            case RbKind::Handle:
                std::free(rb->resval.rstring);
                break;
            case RbKind::Binary:
                std::free(rb->resval.rbinary.buf);
                break;
            default:
                break;
        }
        std::free(rb);
        rb = next;
    }
    return RTNORM;
}

namespace {

bool knownType(int type) {
    switch (type) {
        case RTNONE:
        case RTVOID:
        case RTLB:
        case RTLE:
        case RTDOTE:
        case RTNIL:
        case RTT:
            return true;
        default:
            // -3 has no value kind but is accepted as the xdata marker.
            return acutRbKind(type) != RbKind::None || type == -3;
    }
}

}  // namespace

// Arguments come as a type code followed by its value, except that codes whose kind is None, such
// as RTLB or -3, take no value; a type of 0 ends the list, as in acutBuildList(RTSTR, "a",
// RTSHORT, 5, 0). An unknown type or a failed allocation frees what was built and returns null.
resbuf* acutBuildList(int first, ...) {
    va_list ap;
    va_start(ap, first);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int type = first; type != 0; type = va_arg(ap, int)) {
        if (!knownType(type)) {
            acutRelRb(head);
            head = nullptr;
            break;
        }
        resbuf* rb = acutNewRb(type);
        if (!rb) {
            acutRelRb(head);
            head = nullptr;
            break;
        }
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
        switch (acutRbKind(type)) {
            case RbKind::Text:
            case RbKind::Handle: {
                const char* s = va_arg(ap, const char*);
                // A null string is stored as an empty string.
                rb->resval.rstring = rbNewString(s ? s : "");
                break;
            }
            case RbKind::Point: {
                const double* p = va_arg(ap, const double*);
                // A 2D point's array may have only two elements.
                int n = type == RTPOINT ? 2 : 3;
                // A null point pointer leaves the point at the origin.
                for (int i = 0; i < n; ++i) rb->resval.rpoint[i] = p ? p[i] : 0.0;
                break;
            }
            case RbKind::Real:
                rb->resval.rreal = va_arg(ap, double);
                break;
            case RbKind::Short:
                // A short arrives promoted to int through the varargs and is narrowed back here.
                rb->resval.rint = static_cast<short>(va_arg(ap, int));
                break;
            case RbKind::Long:
                rb->resval.rlong = va_arg(ap, int);
                break;
            case RbKind::Int64:
                rb->resval.mnInt64 = va_arg(ap, std::int64_t);
                break;
            case RbKind::Name: {
                const std::int64_t* n = va_arg(ap, const std::int64_t*);
                rb->resval.rlname[0] = n ? n[0] : 0;
                rb->resval.rlname[1] = n ? n[1] : 0;
                break;
            }
            case RbKind::Binary: {
                const ads_binary* b = va_arg(ap, const ads_binary*);
                // A missing or empty binary leaves buf null and clen zero from calloc.
                if (b && b->clen > 0) {
                    rb->resval.rbinary.buf = rbNewBytes(b->buf, b->clen);
                    rb->resval.rbinary.clen = b->clen;
                }
                break;
            }
            case RbKind::None:
                break;
        }
    }
    va_end(ap);
    return head;
}
