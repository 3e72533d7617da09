// DXF groups held in memory.
//
// The database keeps each object's groups packed in an arena (TagArena): per group a
// 16-bit code, a length and the value as the UTF-8 text a DXF file holds. Numbers stay
// text until an accessor asks for them, which keeps reading and saving close to copying
// bytes and keeps the values exactly as they were read. An object opened for write, or
// made new, works on an unpacked TagBuffer and is packed again when it is closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pages_ahead.h"

namespace arxhost::db {

struct Tag {
    std::int16_t code;
    std::string value;
};

struct TagRef {
    int code;
    std::string_view value;
};

class TagBuffer {
public:
    std::vector<Tag> tags;

    // Index of the nth group with this code inside the section of the subclass marker
    // (a 100 group; null: the whole record), or -1.
    int find(int code, const char* marker = nullptr, int nth = 0) const;
    // Index one past the last group of the marker's section, or -1 without the marker.
    int sectionEnd(const char* marker) const;
    // Index of the first extended-data group (1001), or size() when there is none.
    int xdataStart() const;
    void add(int code, std::string v) { tags.push_back({static_cast<std::int16_t>(code), std::move(v)}); }
};

// Packed form of one group: the code in one byte (codes 0-253) or the escape byte 254 and
// two bytes; the value's length as a base-128 varint; the value's bytes. A subclass
// marker (group 100) of the table below is the byte 255 and its index instead: nearly
// every record holds two or three of them, a tenth of a drawing's groups.
inline constexpr int kWideCode = 254;
inline constexpr int kMarkerCode = 255;
inline constexpr std::string_view kMarkers[] = {
    "AcDbEntity", "AcDbLine", "AcDbText", "AcDbCircle", "AcDbVertex", "AcDb2dVertex",
    "AcDbPoint", "AcDbAttribute", "AcDbPolyline", "AcDbBlockReference", "AcDbArc",
    "AcDbTrace", "AcDbMText", "AcDbSymbolTableRecord", "AcDbBlockTableRecord",
    "AcDbBlockBegin", "AcDbBlockEnd", "AcDb2dPolyline", "AcDbDimension",
    "AcDbRotatedDimension", "AcDbAlignedDimension", "AcDbHatch", "AcDbSpline", "AcDbEllipse",
    "AcDbSequenceEnd", "AcDbAttributeDefinition", "AcDbFace", "AcDbLeader", "AcDbMLeader",
    "AcDbMline", "AcDbRay", "AcDbXline", "AcDbShape", "AcDbViewport", "AcDbTable",
    "AcDb3dPolyline", "AcDb3dPolylineVertex", "AcDbPolyFaceMesh", "AcDbPolyFaceMeshVertex",
    "AcDbFaceRecord", "AcDbPolygonMesh", "AcDbPolygonMeshVertex", "AcDbMInsertBlock",
    "AcDb2LineAngularDimension", "AcDb3PointAngularDimension", "AcDbArcDimension",
    "AcDbDiametricDimension", "AcDbRadialDimension", "AcDbRadialDimensionLarge",
    "AcDbOrdinateDimension", "AcDbFcf", "AcDbHelix", "AcDbRasterImage", "AcDbWipeout",
    "AcDbUnderlayReference", "AcDbModelerGeometry", "AcDbSubDMesh", "AcDbSymbolTable",
    "AcDbLayerTableRecord", "AcDbLinetypeTableRecord", "AcDbTextStyleTableRecord",
    "AcDbDimStyleTable", "AcDbDimStyleTableRecord", "AcDbRegAppTableRecord",
    "AcDbUCSTableRecord", "AcDbViewTableRecord", "AcDbViewportTableRecord", "AcDbDictionary",
    "AcDbXrecord", "AcDbLayout", "AcDbPlotSettings", "AcDbMlineStyle", "AcDbPlaceHolder",
    "AcDbDictionaryWithDefault", "AcDbRasterImageDef", "AcDbRasterVariables",
};
static_assert(std::size(kMarkers) <= 256);
// The index of a marker of the table, or -1 for any other text.
int markerIndex(std::string_view v);

inline char* putCode(char* p, int code) {
    if (code >= 0 && code < kWideCode) {
        *p++ = static_cast<char>(code);
        return p;
    }
    *p++ = static_cast<char>(kWideCode);
    std::int16_t c = static_cast<std::int16_t>(code);
    std::memcpy(p, &c, 2);
    return p + 2;
}

// Packs and walks the arena form of a group list.
void packTags(const std::vector<Tag>& tags, std::string& out);

class PackedCursor {
public:
    PackedCursor(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    bool next(TagRef& t) {
        if (p_ >= end_) return false;
        int code = static_cast<unsigned char>(*p_++);
        if (code >= kWideCode) {
            if (code == kMarkerCode) {
                t.code = 100;
                t.value = kMarkers[static_cast<unsigned char>(*p_++)];
                return true;
            }
            std::int16_t wide;
            std::memcpy(&wide, p_, 2);
            p_ += 2;
            code = wide;
        }
        std::uint32_t len = static_cast<unsigned char>(*p_++);
        if (len >= 0x80) {
            len &= 0x7F;
            int shift = 7;
            unsigned char b;
            do {
                b = static_cast<unsigned char>(*p_++);
                len |= static_cast<std::uint32_t>(b & 0x7F) << shift;
                shift += 7;
            } while (b & 0x80);
        }
        t.code = code;
        t.value = std::string_view(p_, len);
        p_ += len;
        return true;
    }
    // Where the next group starts.
    const char* position() const { return p_; }

private:
    const char* p_;
    const char* end_;
};

// Copies n bytes, touching no others: the short values most groups hold as two words
// that overlap, without a call.
// Copies n bytes, from one to two words, as their first and their last word, which
// overlap (no byte loop); answers the two words.
template <class Word>
inline std::pair<Word, Word> copyEnds(const char* in, char* out, std::size_t n) {
    Word first, last;
    std::memcpy(&first, in, sizeof(Word));
    std::memcpy(&last, in + n - sizeof(Word), sizeof(Word));
    std::memcpy(out, &first, sizeof(Word));
    std::memcpy(out + n - sizeof(Word), &last, sizeof(Word));
    return {first, last};
}

inline void copyValue(char* out, const char* in, std::size_t n) {
    if (n > 16) {
        std::memcpy(out, in, n);
    } else if (n >= 8) {
        copyEnds<std::uint64_t>(in, out, n);
    } else if (n >= 4) {
        copyEnds<std::uint32_t>(in, out, n);
    } else if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

// Writes one group at p, which has room for the value and 8 bytes more; answers its end.
inline char* putGroup(char* p, int code, std::string_view v) {
    if (code == 100) {
        if (int m = markerIndex(v); m >= 0) {
            *p++ = static_cast<char>(kMarkerCode);
            *p++ = static_cast<char>(m);
            return p;
        }
    }
    p = putCode(p, code);
    std::uint32_t len = static_cast<std::uint32_t>(v.size());
    while (len >= 0x80) {
        *p++ = static_cast<char>(0x80 | (len & 0x7F));
        len >>= 7;
    }
    *p++ = static_cast<char>(len);
    copyValue(p, v.data(), v.size());
    return p + v.size();
}

inline void appendPacked(std::string& out, int code, std::string_view v) {
    // Written straight into the string's storage: this runs once per group of a file.
    std::size_t at = out.size();
    std::size_t need = at + v.size() + 8;
    if (need > out.capacity()) out.reserve(need * 2);
    out.resize(need);
    char* p = putGroup(out.data() + at, code, v);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

// The packed groups of one record while it is read; grows without clearing memory.
class PackBuffer {
public:
    void clear() { size_ = 0; }
    void append(int code, std::string_view v) {
        std::size_t need = size_ + v.size() + 8;
        if (need > cap_) grow(need);
        size_ = static_cast<std::size_t>(putGroup(buf_.get() + size_, code, v) - buf_.get());
    }
    // A subclass marker of the table, by its index there.
    void appendMarker(int index) {
        if (size_ + 2 > cap_) grow(size_ + 2);
        buf_[size_++] = static_cast<char>(kMarkerCode);
        buf_[size_++] = static_cast<char>(index);
    }
    const char* data() const { return buf_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {buf_.get(), size_}; }

private:
    void grow(std::size_t need) {
        std::size_t cap = cap_ ? cap_ * 2 : 4096;
        while (cap < need) cap *= 2;
        std::unique_ptr<char[]> b(new char[cap]);
        if (size_) std::memcpy(b.get(), buf_.get(), size_);
        buf_ = std::move(b);
        cap_ = cap;
    }
    std::unique_ptr<char[]> buf_;
    std::size_t size_ = 0, cap_ = 0;
};

// Chunked byte store; a record never crosses a chunk, so a record is one contiguous span
// addressed by a 64-bit reference (chunk << 32 | offset).
class TagArena {
public:
    static constexpr std::size_t kChunk = 16u << 20;
    std::uint64_t store(std::string_view bytes);
    const char* at(std::uint64_t ref) const {
        return chunks_[ref >> 32].data.get() + (ref & 0xFFFFFFFFu);
    }
    std::size_t bytesHeld() const;
    // From another thread while this one stores: faults in up to `bytes` of the chunk
    // being filled past what is stored (never past its first kChunk bytes).
    void populateAhead(std::size_t bytes);

private:
    // The chunk being filled and how much of it is stored, for populateAhead's thread;
    // every chunk maps at least kChunk bytes, whichever of them it sees.
    std::atomic<char*> open_{nullptr};
    std::atomic<std::size_t> openSize_{0};
    PagesAhead ahead_;  // populateAhead's thread only
    struct Chunk {
        struct Unmap {
            std::size_t size;
            void operator()(char* p) const;
        };
        std::unique_ptr<char, Unmap> data{nullptr, Unmap{0}};
        std::size_t size = 0, cap = 0;
    };
    std::vector<Chunk> chunks_;
};

}  // namespace arxhost::db
