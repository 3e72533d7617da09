// The lowest layer of reading: a stream of (group code, value text) pairs from an ASCII
// or a binary DXF file. Values are handed out as text in both cases; a binary file's
// numbers are written out the way an ASCII file would hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace arxhost::dxf {

struct RawTag {
    enum Flag : std::uint8_t {
        kTextToCheck = 1,      // a text with bytes above 127 or a "\U+" escape
        kRepairedInteger = 2,  // a whole number that was written as a real ("1.0")
        kOutOfRange16 = 4,     // a 16-bit group holding a value only 32 bits can
    };
    int code = 0;
    std::string_view value;  // valid until the next call of next()
    long line = 0;           // line of the group code (ASCII) or byte offset (binary)
    std::uint8_t flags = 0;
};

// Checks a tag's value against its group code's kind: numbers must be numbers in range,
// surrounding blanks of numbers and handles go. A converted value is built in `scratch`.
// False with the reason in `error` (without the place) when the value is unusable.
bool normalizeValue(RawTag& t, std::string& scratch, std::string& error);
// "group 62 value 99999 is out of range"
inline std::string outOfRangeMessage(int code, std::string_view value) {
    return "group " + std::to_string(code) + " value " + std::string(value) + " is out of range";
}

// A group as a source split it ahead: its value stays where the source keeps it, at an
// offset from the base of the run of groups it belongs to. Eight bytes: a large drawing
// has tens of millions of groups, split on one thread and read on another. The few with
// flags, a value the checks rewrote or a value of 64 KB or more are marked kSpecial and
// described further by the run's next SplitSpecial.
struct SplitGroup {
    static constexpr int kCodeBias = 8;  // codes run from -5 to 1071
    static constexpr std::uint16_t kSpecial = 0x8000;

    std::uint32_t offset;
    std::uint16_t length;
    std::uint16_t code;  // + kCodeBias, kSpecial added
};
static_assert(sizeof(SplitGroup) == 8);

struct SplitSpecial {
    std::uint32_t length;
    std::uint8_t flags;  // RawTag's
    bool moved;          // the value is in the run's second store
};

// A run of split groups and where their values are.
struct SplitRun {
    const SplitGroup* first = nullptr;
    const SplitGroup* last = nullptr;
    const char* base = nullptr;              // values at offsets from here
    const char* moved = nullptr;             // moved values at offsets from here
    const SplitSpecial* specials = nullptr;  // in the order of their groups
    long line = 0;                           // of the first group's code; two lines a group
};

class TagSource {
public:
    virtual ~TagSource() = default;
    // False at the end of the input or on an error (then error() is non-empty). Groups
    // split ahead are handed out here without a virtual call: this runs once per group.
    [[gnu::always_inline]] bool next(RawTag& t) {
        if (run_.first == run_.last) return refill(t);
        const SplitGroup g = *run_.first++;
        t.line = run_.line;
        run_.line += 2;
        if (g.code & SplitGroup::kSpecial) {
            const SplitSpecial& x = *run_.specials++;
            t.code = static_cast<int>(g.code & ~SplitGroup::kSpecial) - SplitGroup::kCodeBias;
            t.value = std::string_view((x.moved ? run_.moved : run_.base) + g.offset, x.length);
            t.flags = x.flags;
            return true;
        }
        t.code = static_cast<int>(g.code) - SplitGroup::kCodeBias;
        t.value = std::string_view(run_.base + g.offset, g.length);
        t.flags = 0;
        return true;
    }
    const std::string& error() const { return error_; }
    // "line 12" or "byte 345": where the last tag came from, for messages.
    virtual std::string where(long pos) const = 0;

protected:
    // The next group when none is split ahead; may set a new run of them.
    virtual bool refill(RawTag& t) = 0;
    // Hands out the groups of the run.
    void setReady(const SplitRun& run) { run_ = run; }

    std::string error_;

private:
  SplitRun run_;
};

// Work the second thread may do for the caller after each block it splits (faulting in
// memory the caller is about to fill), told how many of the file's bytes it has read.
using WorkAhead = std::function<void(std::size_t read, std::size_t size)>;

// Reads an ASCII DXF file of about `size` bytes block by block (the file is never held
// whole); with readAhead the blocks are read and split on a second thread while the
// caller builds.
std::unique_ptr<TagSource> openAsciiSource(int fd, std::size_t size, bool readAhead = false,
                                           WorkAhead ahead = {});
// Reads a binary DXF file held in memory (after its sentinel).
std::unique_ptr<TagSource> openBinarySource(std::vector<char> data);

// The first bytes of a binary DXF file.
inline constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

}  // namespace arxhost::dxf
