// An xrecord's groups as a result-buffer chain and back.
#include <cstdlib>
#include <cstring>

#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"

using namespace arxhost::db;

namespace {

constexpr const char* kMarker = "AcDbXrecord";

// Index of the first data group: after the marker and the cloning flag (280) that
// follows it.
std::size_t dataStart(const TagBuffer& b) {
    // sectionEnd is negative when the buffer has no xrecord marker, and then there is no data;
    // otherwise the walk goes back from the section end to just after the marker's 100 group.
    int end = b.sectionEnd(kMarker);
    if (end < 0) return b.tags.size();
    std::size_t i = static_cast<std::size_t>(end);
    while (i > 0 && !(b.tags[i - 1].code == 100 && b.tags[i - 1].value == kMarker)) --i;
    // The cloning flag is skipped only when present, so an xrecord written without it loses no
    // data group.
    if (i < b.tags.size() && b.tags[i].code == 280) ++i;
    return i;
}

char* copyText(std::string_view text) {
    // Allocated with malloc; on failure the result is null and the caller stores it as is.
    char* s = static_cast<char*>(std::malloc(text.size() + 1));
    if (!s) return nullptr;
    std::memcpy(s, text.data(), text.size());
    s[text.size()] = '\0';
    return s;
}

}  // namespace

AcDbXrecord::AcDbXrecord() = default;

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** chain, AcDbDatabase*) const {
    if (!chain) return Acad::eNullObjectPointer;
    *chain = nullptr;
    const TagBuffer& b = tags();
    resbuf* tail = nullptr;
    // Data ends where extended data starts, so xdata never enters the chain.
    const std::size_t end = static_cast<std::size_t>(b.xdataStart());
    for (std::size_t i = dataStart(b); i < end; ++i) {
        const Tag& t = b.tags[i];
        resbuf* rb = acutNewRb(t.code);
        // On a failed allocation the part of the chain built so far is released and the caller
        // gets an empty chain.
        if (!rb) {
            acutRelRb(*chain);
            *chain = nullptr;
            return Acad::eOutOfMemory;
        }
        switch (acutRbKind(t.code)) {
            case RbKind::Real:
                rb->resval.rreal = parseReal(t.value);
                break;
            case RbKind::Point:
                // The coordinates follow as their own groups (code + 10, code + 20).
                rb->resval.rpoint[0] = parseReal(t.value);
                // Groups 10, 20, 30 fill x, y, z; the loop stops at the first missing one, leaving
                // the rest of the point as acutNewRb made it.
                for (int k = 1; k < 3 && i + 1 < end && b.tags[i + 1].code == t.code + 10 * k; ++k)
                    rb->resval.rpoint[k] = parseReal(b.tags[++i].value);
                break;
            case RbKind::Short:
                // Values outside a short's range are narrowed by the cast, not refused.
                rb->resval.rint = static_cast<short>(parseInt(t.value));
                break;
            case RbKind::Long:
                rb->resval.rlong = static_cast<std::int32_t>(parseInt(t.value));
                break;
            case RbKind::Int64:
                rb->resval.mnInt64 = parseInt(t.value);
                break;
            default:
                rb->resval.rstring = copyText(t.value);
                break;
        }
        (tail ? tail->rbnext : *chain) = rb;
        tail = rb;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& chain, AcDbDatabase*) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    // The new groups are built apart first, so a group of unsupported kind returns eInvalidInput
    // with the xrecord unchanged.
    std::vector<Tag> data;
    auto add = [&](int code, std::string v) {
        data.push_back({static_cast<std::int16_t>(code), std::move(v)});
    };
    for (const resbuf* rb = &chain; rb; rb = rb->rbnext) {
        const int code = rb->restype;
        switch (acutRbKind(code)) {
            case RbKind::Real:
                add(code, formatReal(rb->resval.rreal));
                break;
            case RbKind::Point:
                // A point is written as three groups, code, code + 10 and code + 20, the layout
                // rbChain reads back.
                for (int k = 0; k < 3; ++k) add(code + 10 * k, formatReal(rb->resval.rpoint[k]));
                break;
            case RbKind::Short:
                add(code, std::to_string(rb->resval.rint));
                break;
            case RbKind::Long:
                add(code, std::to_string(rb->resval.rlong));
                break;
            case RbKind::Int64:
                add(code, std::to_string(rb->resval.mnInt64));
                break;
            case RbKind::Text:
            case RbKind::Handle:
                add(code, rb->resval.rstring ? rb->resval.rstring : "");
                break;
            default:
                return Acad::eInvalidInput;
        }
    }
    TagBuffer& b = mutableTags();
    const auto from = b.tags.begin() + static_cast<std::ptrdiff_t>(dataStart(b));
    const auto to = b.tags.begin() + b.xdataStart();
    // The old data groups between the cloning flag and the extended data are replaced in place;
    // erase returns where the new ones go.
    b.tags.insert(b.tags.erase(from, to), data.begin(), data.end());
    return Acad::eOk;
}
