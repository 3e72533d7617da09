#include "db/tag_source.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "db/db_impl.h"
#include "db/group_codes.h"
#include "db/line_scan.h"

namespace arxhost::dxf {
namespace {

constexpr std::size_t kBlockSize = 1u << 18;
constexpr std::size_t kMaxLine = 64u << 20;  // longer lines are taken as a broken file

std::string_view trimmedValue(std::string_view v);
bool checkRange(RawTag& t, ValueKind k, long long n, std::string& error);

// Checks the common values of a block (padded for scan's word reads) without a call per
// value; false leaves the value to normalizeValue, which decides and words the errors.
[[gnu::always_inline]] inline bool quickCheck(RawTag& t) {
    const ValueKind k = kindOf(t.code);
    const std::string_view v = t.value;
    switch (k) {
        case ValueKind::Text:
            return scan::plainText(v.data(), v.size());
        case ValueKind::Handle:
        case ValueKind::Binary:
            t.value = trimmedValue(v);
            return true;
        case ValueKind::Real:
        case ValueKind::Int16:
        case ValueKind::Int32:
        case ValueKind::Int64:
        case ValueKind::Bool:
            break;
        default:
            return false;
    }
    // A number: blanks around, inside only digits, signs, points and exponents.
    if (v.empty() || v.size() > 32) return false;
    const scan::ValueShape s = scan::valueShape(v.data(), v.size());
    const std::uint32_t all = ~0u >> (32 - v.size());
    if (s.other) return false;
    const std::uint32_t body = all & ~s.blank;
    if (body == 0) return false;
    const auto from = static_cast<std::size_t>(std::countr_zero(body));
    const auto to = static_cast<std::size_t>(32 - std::countl_zero(body));
    if (body != (all >> (v.size() - to) & ~((1u << from) - 1))) return false;
    const std::string_view number = v.substr(from, to - from);
    if (k == ValueKind::Real) {
        t.value = number;
        return true;
    }
    // A plain whole number of up to 18 digits, "-" at most in front; anything else (or
    // more, which could overflow here) the slow way.
    if (s.fraction) return false;
    const bool negative = number[0] == '-';
    if (negative && number.size() == 1) return false;
    if (number.size() - negative > 18) return false;
    long long n = 0;
    for (std::size_t i = negative; i < number.size(); ++i) {
        const auto digit = static_cast<unsigned>(number[i] - '0');
        if (digit > 9) return false;
        n = n * 10 + digit;
    }
    RawTag checked = t;
    checked.value = number;
    std::string unused;
    if (!checkRange(checked, k, negative ? -n : n, unused)) return false;
    t = checked;
    return true;
}

// Groups of one block of an ASCII file. The values point into the block's bytes (or into
// `extra` for the few the checks rewrote), so a block is handed on without copying.
struct Block {
    std::unique_ptr<char[]> bytes;  // capacity bytes, then scan::kScanPadding more
    std::size_t capacity = 0;
    std::vector<SplitGroup> groups;
    std::vector<char> extra;             // values the checks rewrote (moved)
    std::vector<SplitSpecial> specials;  // of the groups marked kSpecial, in order
    long firstLine = 0;  // of the first group's code; every group takes two lines
    bool last = false;  // the file ends after this block (or an error stopped reading)
    std::string error;
};

// Reads an ASCII file block by block and splits each block into checked groups.
class BlockReader {
public:
    BlockReader(int fd, std::size_t sizeHint) : fd_(fd), sizeHint_(sizeHint) {}

    // The next block, in `spare`'s memory when it is large enough (a block given back
    // by the reader, so its pages need not be faulted in again); its `last` is set at
    // the end of the file or on an error.
    Block read(Block spare = {}) {
        Block b;
        // Small files get a block of their own size, the rest blocks of kBlockSize.
        std::size_t cap = std::max(std::min(kBlockSize, sizeHint_ + 64), carry_.size() * 2);
        if (spare.bytes && spare.capacity >= cap) {
            b.bytes = std::move(spare.bytes);
            cap = spare.capacity;
            b.groups = std::move(spare.groups);
            b.groups.clear();
            b.extra = std::move(spare.extra);
            b.extra.clear();
            b.specials = std::move(spare.specials);
            b.specials.clear();
        } else {
            b.bytes.reset(new char[cap + scan::kScanPadding]);
        }
        b.capacity = cap;
        std::size_t size = carry_.size();
        if (size) std::memcpy(b.bytes.get(), carry_.data(), size);
        carry_.clear();
        // Fill the block, then split it; a pair cut by the block's end moves to the next.
        while (size < cap && !eof_) {
            ssize_t n = ::read(fd_, b.bytes.get() + size, cap - size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                b.last = true;
                b.error = std::string("reading failed: ") + std::strerror(errno);
                return b;
            }
            if (n == 0) eof_ = true;
            size += static_cast<std::size_t>(n);
            read_ += static_cast<std::size_t>(n);
        }
        // The scans that read whole words may look past the bytes read, never at garbage.
        std::memset(b.bytes.get() + size, 0, scan::kScanPadding);
        b.firstLine = line_ + 1;
        std::size_t used = split(b, size);
        if (b.last) return b;
        if (eof_) {
            b.last = true;
            return b;
        }
        if (used == 0 && size >= kMaxLine) {
            b.last = true;
            b.error = "line " + std::to_string(line_ + 1) + ": a line longer than " +
                      std::to_string(kMaxLine >> 20) + " MB";
            return b;
        }
        carry_.assign(b.bytes.get() + used, size - used);
        return b;
    }

    std::size_t bytesRead() const { return read_; }

private:
    static std::string_view trim(std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
        return v;
    }

    // A drawing has few distinct code lines: each short one is parsed once and then found
    // by its bytes and length (key 0: no line).
    static std::uint64_t codeKey(const char* p, std::size_t n) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return (w & (~0ull >> (64 - 8 * n))) | static_cast<std::uint64_t>(n) << 32;
    }
    std::uint64_t& codeSlot(std::uint64_t key) {
        return codes_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCodeSlotBits)];
    }
    // The code of a short code line [p, ce) seen before.
    bool knownCode(const char* p, const char* ce, int& code) {
        const auto n = static_cast<std::size_t>(ce - p);
        if (n - 1 >= 4) return false;
        const std::uint64_t key = codeKey(p, n);
        const std::uint64_t slot = codeSlot(key);
        if ((slot & kKeyBits) != key) return false;
        code = static_cast<int>(slot >> 40);
        return true;
    }

    // The code of a code line [p, ce) (without its line end), or false with the reason
    // in `error`.
    bool readCode(const char* p, const char* ce, int& code, std::string& error) {
        const auto n = static_cast<std::size_t>(ce - p);
        if (n - 1 < 4 && scan::shortCode(p, n, code)) {
            const std::uint64_t key = codeKey(p, n);
            codeSlot(key) = key | static_cast<std::uint64_t>(code) << 40;
            return true;
        }
        const char* cb = p;
        while (cb < ce && *cb == ' ') ++cb;
        code = 0;
        const auto digits = static_cast<std::size_t>(ce - cb);
        unsigned bad = digits == 0 || digits > 4;
        for (std::size_t i = 0; i < digits && i < 4; ++i) {
            unsigned digit = static_cast<unsigned>(cb[i] - '0');
            bad |= digit > 9;
            code = code * 10 + static_cast<int>(digit);
        }
        if (!bad) return true;
        std::string_view c = trim(std::string_view(p, static_cast<std::size_t>(ce - p)));
        if (c.empty()) {
            error = "group code expected, found an empty line";
            return false;
        }
        const char* s = c.data();
        const char* e = s + c.size();
        if (*s == '+') ++s;
        auto r = std::from_chars(s, e, code);
        if (r.ec == std::errc() && r.ptr == e) return true;
        error = "group code expected, found \"" + std::string(c.substr(0, 40)) + "\"";
        return false;
    }

    // Splits [0, size) into groups; answers how many bytes were used up.
    std::size_t split(Block& b, std::size_t size) {
        const char* base = b.bytes.get();
        const char* end = base + size;
        if (endsCapacity_ < size) {
            ends_.reset(new std::uint32_t[size]);
            endsCapacity_ = size;
        }
        const std::uint32_t* ends = ends_.get();
        const std::size_t lines = scan::lineEnds(base, size, ends_.get());
        b.groups.reserve(lines / 2 + 1);
        std::size_t pos = 0, line = 0;  // line: the next line end of `ends`
        std::string scratch, error;
        for (;;) {
            // Groups with both lines ending in the block, without surprises: most of them.
            for (; line + 1 < lines; line += 2) {
                const char* p = base + pos;
                const char* ce = base + ends[line];
                const char* v = ce + 1;
                const char* ve = base + ends[line + 1];
                if (ce > p && ce[-1] == '\r') --ce;
                if (ve > v && ve[-1] == '\r') --ve;
                int code;
                if (!knownCode(p, ce, code) && !readCode(p, ce, code, error))
                    break;  // refused below, with its place
                RawTag t;
                t.code = code;
                t.value = std::string_view(v, static_cast<std::size_t>(ve - v));
                t.flags = 0;
                if (quickCheck(t))
                    add(b, t, false);
                else if (!take(b, code, v, ve, scratch, error))
                    return fail(b, line_ + 1, error);
                line_ += 2;
                pos = static_cast<std::size_t>(ends[line + 1]) + 1;
            }
            // One group the careful way: a code line to refuse, or the block's last lines.
            const char* p = base + pos;
            const bool codeEnds = line < lines;
            if (!codeEnds && !eof_) return pos;
            if (p == end) return pos;
            const char* codeEnd = codeEnds ? base + ends[line] : end;
            long codeLineNo = line_ + 1;
            const char* ce = codeEnd;
            if (ce > p && ce[-1] == '\r') --ce;
            int code = 0;
            if (!readCode(p, ce, code, error)) {
                // Blank lines at the very end are harmless.
                std::string_view rest(p, static_cast<std::size_t>(end - p));
                if (eof_ && trim(rest).find_first_not_of("\n\r \t") == std::string_view::npos)
                    return size;
                return fail(b, codeLineNo, error);
            }
            // Value line.
            const char* v = codeEnds ? codeEnd + 1 : end;
            const bool valueEnds = line + 1 < lines;
            if (!valueEnds && !eof_) return pos;
            if (v >= end && eof_)
                return fail(b, codeLineNo, "the file ends after group code " + std::to_string(code) + " without its value");
            const char* ve = valueEnds ? base + ends[line + 1] : end;
            if (ve > v && ve[-1] == '\r') --ve;
            if (!take(b, code, v, ve, scratch, error)) return fail(b, codeLineNo, error);
            line_ += 2;
            line += 2;
            pos = valueEnds ? static_cast<std::size_t>(ends[line - 1]) + 1 : size;
            if (pos >= size) return pos;
        }
    }

    // Checks the value [v, ve) of group `code` and adds the group to the block; false with
    // the reason in `error` when the value is unusable.
    bool take(Block& b, int code, const char* v, const char* ve, std::string& scratch,
              std::string& error) {
        RawTag t;
        t.code = code;
        t.value = std::string_view(v, static_cast<std::size_t>(ve - v));
        t.line = line_ + 1;
        t.flags = 0;
        if (!quickCheck(t)) {
            if (!normalizeValue(t, scratch, error)) return false;
            if (t.value.data() == scratch.data()) {
                const std::size_t at = b.extra.size();
                b.extra.insert(b.extra.end(), t.value.begin(), t.value.end());
                t.value = std::string_view(b.extra.data() + at, t.value.size());
                add(b, t, true);
                return true;
            }
        }
        add(b, t, false);
        return true;
    }

    // Adds a checked group whose value is in the block's bytes or (moved) its extra ones.
    [[gnu::always_inline]] static void add(Block& b, const RawTag& t, bool moved) {
        const char* base = moved ? b.extra.data() : b.bytes.get();
        SplitGroup g;
        g.offset = static_cast<std::uint32_t>(t.value.data() - base);
        g.length = static_cast<std::uint16_t>(t.value.size());
        g.code = static_cast<std::uint16_t>(t.code + SplitGroup::kCodeBias);
        if (t.flags || moved || t.value.size() > 0xFFFF) {
            g.code |= SplitGroup::kSpecial;
            b.specials.push_back({static_cast<std::uint32_t>(t.value.size()), t.flags, moved});
        }
        b.groups.push_back(g);
    }

    std::size_t fail(Block& b, long line, const std::string& what) {
        b.last = true;
        b.error = "line " + std::to_string(line) + ": " + what;
        return 0;
    }

    int fd_;
    std::size_t sizeHint_;
    bool eof_ = false;
    long line_ = 0;
    std::size_t read_ = 0;  // bytes of the file read so far
    std::string carry_;
    std::unique_ptr<std::uint32_t[]> ends_;  // line ends of the block being split
    // Short code lines seen: the key in the low 40 bits, the code (below 10000) above.
    static constexpr unsigned kCodeSlotBits = 8;
    static constexpr std::uint64_t kKeyBits = (1ull << 40) - 1;
    std::array<std::uint64_t, 1u << kCodeSlotBits> codes_{};
    std::size_t endsCapacity_ = 0;
};

// Hands out the groups of blocks, read here or on a second thread.
class AsciiSource : public TagSource {
public:
    AsciiSource(int fd, std::size_t size, bool readAhead, WorkAhead ahead)
        : reader_(fd, size), size_(size), ahead_(std::move(ahead)) {
        if (readAhead) worker_ = std::thread([this] { produce(); });
        threaded_ = readAhead;
    }
    ~AsciiSource() override {
        if (!threaded_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    std::string where(long pos) const override { return "line " + std::to_string(pos); }

private:
    // Takes the next block once the groups of this one are handed out.
    bool refill(RawTag& t) override {
        for (;;) {
            if (current_.last || done_) {
                done_ = true;
                error_ = current_.error;
                return false;
            }
            if (threaded_) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty(); });
                if (current_.bytes) spare_.push_back(std::move(current_));
                current_ = std::move(queue_.front());
                queue_.pop_front();
                changed_.notify_all();
            } else {
                current_ = reader_.read(std::move(current_));
            }
            if (!current_.groups.empty()) {
                SplitRun run;
                run.first = current_.groups.data();
                run.last = run.first + current_.groups.size();
                run.base = current_.bytes.get();
                run.moved = current_.extra.data();
                run.specials = current_.specials.data();
                run.line = current_.firstLine;
                setReady(run);
                return next(t);
            }
        }
    }

    static constexpr std::size_t kQueued = 2;

    void produce() {
        for (;;) {
            Block spare;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!spare_.empty()) {
                    spare = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Block b = reader_.read(std::move(spare));
            bool last = b.last;
            if (ahead_ && !last) ahead_(reader_.bytesRead(), size_);
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
            if (stop_) return;
            queue_.push_back(std::move(b));
            changed_.notify_all();
            if (last) return;
        }
    }

    BlockReader reader_;
    std::size_t size_;
    WorkAhead ahead_;
    bool threaded_ = false;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queue_;
    std::vector<Block> spare_;  // blocks read out, for the reader to fill again
    bool stop_ = false;
    bool done_ = false;
    Block current_;
};

class BinarySource : public TagSource {
public:
    explicit BinarySource(std::vector<char> data) : data_(std::move(data)) {
        pos_ = kBinarySentinel.size();
        // Group codes take two bytes from R13 on, one byte (255 escaping to two) before:
        // the first group, 0 SECTION, tells which.
        twoByteCodes_ = data_.size() > pos_ + 1 && data_[pos_] == 0 && data_[pos_ + 1] == 0;
    }

    std::string where(long pos) const override { return "byte " + std::to_string(pos); }

private:
    // Groups are converted one at a time: binary files are rare.
    bool refill(RawTag& t) override {
        if (pos_ >= data_.size()) return false;
        long start = static_cast<long>(pos_);
        int code;
        if (twoByteCodes_) {
            if (!need(2)) return false;
            std::int16_t c;
            std::memcpy(&c, &data_[pos_], 2);
            pos_ += 2;
            code = c;
        } else {
            if (!need(1)) return false;
            code = static_cast<unsigned char>(data_[pos_++]);
            if (code == 255) {
                if (!need(2)) return false;
                std::int16_t c;
                std::memcpy(&c, &data_[pos_], 2);
                pos_ += 2;
                code = c;
            }
        }
        t.code = code;
        t.line = start;
        t.flags = 0;
        using arxhost::dxf::ValueKind;
        ValueKind k = kindOf(code);
        scratch_.clear();
        switch (k) {
            case ValueKind::Real: {
                if (!need(8)) return false;
                double d;
                std::memcpy(&d, &data_[pos_], 8);
                // No decimal text stands for these: an ASCII file cannot hold them, and a
                // save of this one would write what no reader takes.
                if (!std::isfinite(d)) {
                    error_ = "byte " + std::to_string(pos_) + ": group " + std::to_string(code) +
                             " holds no finite number";
                    return false;
                }
                pos_ += 8;
                scratch_ = arxhost::db::formatReal(d);
                break;
            }
            case ValueKind::Int16: {
                if (!need(2)) return false;
                std::int16_t v;
                std::memcpy(&v, &data_[pos_], 2);
                pos_ += 2;
                scratch_ = std::to_string(v);
                break;
            }
            case ValueKind::Int32: {
                if (!need(4)) return false;
                std::int32_t v;
                std::memcpy(&v, &data_[pos_], 4);
                pos_ += 4;
                scratch_ = std::to_string(v);
                break;
            }
            case ValueKind::Int64: {
                if (!need(8)) return false;
                std::int64_t v;
                std::memcpy(&v, &data_[pos_], 8);
                pos_ += 8;
                scratch_ = std::to_string(v);
                break;
            }
            case ValueKind::Bool: {
                if (!need(1)) return false;
                scratch_ = std::to_string(static_cast<unsigned char>(data_[pos_++]));
                break;
            }
            case ValueKind::Binary: {
                if (!need(1)) return false;
                std::size_t n = static_cast<unsigned char>(data_[pos_++]);
                if (!need(n)) return false;
                static const char* hex = "0123456789ABCDEF";
                for (std::size_t i = 0; i < n; ++i) {
                    auto b = static_cast<unsigned char>(data_[pos_ + i]);
                    scratch_ += hex[b >> 4];
                    scratch_ += hex[b & 15];
                }
                pos_ += n;
                break;
            }
            default: {  // texts and handles: zero-terminated
                const char* b = &data_[pos_];
                const void* z = std::memchr(b, 0, data_.size() - pos_);
                if (!z) {
                    error_ = "byte " + std::to_string(start) + ": the file ends inside a text value";
                    return false;
                }
                std::size_t n = static_cast<std::size_t>(static_cast<const char*>(z) - b);
                t.value = std::string_view(b, n);
                t.flags = 0;
                pos_ += n + 1;
                // Texts are only marked for a closer look; a code outside the DXF's range
                // is refused here as the ASCII reader refuses it, or a save would write a
                // file that no reader takes.
                std::string err;
                if (!normalizeValue(t, scratch_, err)) {
                    error_ = "byte " + std::to_string(start) + ": " + err;
                    return false;
                }
                return true;
            }
        }
        t.value = scratch_;
        return true;
    }

    bool need(std::size_t n) {
        if (data_.size() - pos_ >= n) return true;
        error_ = "byte " + std::to_string(pos_) + ": the file ends inside a group";
        return false;
    }
    std::vector<char> data_;
    std::size_t pos_;
    bool twoByteCodes_;
    std::string scratch_;
};


std::string_view trimmedValue(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

bool checkRange(RawTag& t, ValueKind k, long long n, std::string& error) {
    long long lo = -32768, hi = 65535;  // 16-bit groups hold flags written unsigned too
    if (k == ValueKind::Int32) lo = -2147483648LL, hi = 4294967295LL;
    if (k == ValueKind::Int64) return true;
    if (k == ValueKind::Bool) lo = -128, hi = 255;
    if (n >= lo && n <= hi) return true;
    // A 32-bit value in a 16-bit group is left to the reader, which knows whether the
    // file's writer is one that puts raw values there.
    if (k == ValueKind::Int16 && n >= -2147483648LL && n <= 4294967295LL) {
        t.flags |= RawTag::kOutOfRange16;
        return true;
    }
    error = outOfRangeMessage(t.code, std::to_string(n));
    return false;
}

}  // namespace

bool normalizeValue(RawTag& t, std::string& scratch, std::string& error) {
    ValueKind k = kindOf(t.code);
    if (k == ValueKind::Invalid) {
        if (t.code >= -5 && t.code <= 1071) return true;
        error = "invalid group code " + std::to_string(t.code);
        return false;
    }
    if (k == ValueKind::Text) {
        std::string_view v = t.value;
        std::uint64_t acc = 0;
        std::size_t i = 0;
        for (; i + 8 <= v.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, v.data() + i, 8);
            acc |= w;
        }
        for (; i < v.size(); ++i) acc |= static_cast<unsigned char>(v[i]);
        if ((acc & 0x8080808080808080ULL) || v.find("\\U+") != std::string_view::npos)
            t.flags |= RawTag::kTextToCheck;
        return true;
    }
    if (k == ValueKind::Handle || k == ValueKind::Binary) {
        t.value = trimmedValue(t.value);
        return true;
    }
    std::string_view v = t.value;
    if (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t'))
        v = trimmedValue(v);
    // One pass over a character-class table: 1 digit or sign, 2 point or exponent, 4 else.
    static const auto classes = [] {
        std::array<std::uint8_t, 256> c{};
        c.fill(4);
        for (int d = '0'; d <= '9'; ++d) c[static_cast<std::size_t>(d)] = 1;
        c['-'] = c['+'] = 1;
        c['.'] = c['e'] = c['E'] = 2;
        return c;
    }();
    unsigned seen = 0;
    for (char ch : v) seen |= classes[static_cast<unsigned char>(ch)];
    if (v.empty() || (seen & 4)) {
        error = "group " + std::to_string(t.code) + " needs a number, found \"" +
                std::string(t.value.substr(0, 40)) + "\"";
        return false;
    }
    t.value = v;
    if (k == ValueKind::Real) return true;
    if (!(seen & 2)) {
        // Digits beyond what 64 bits hold are out of every group's range.
        std::string_view digits = v;
        if (digits.front() == '+') digits.remove_prefix(1);
        long long n = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec ==
            std::errc::result_out_of_range) {
            error = outOfRangeMessage(t.code, v);
            return false;
        }
        return checkRange(t, k, arxhost::db::parseInt(v), error);
    }
    // A whole number written as a real ("1.0"): the fraction must be zero.
    double d = arxhost::db::parseReal(v);
    // No group holds a number beyond 64 bits, and converting one would be undefined.
    if (!(std::fabs(d) < 9.2e18)) {
        error = outOfRangeMessage(t.code, v);
        return false;
    }
    long long n = static_cast<long long>(d);
    if (static_cast<double>(n) != d) {
        error = "group " + std::to_string(t.code) + " needs a whole number, found \"" +
                std::string(v.substr(0, 40)) + "\"";
        return false;
    }
    if (!checkRange(t, k, n, error)) return false;
    scratch = std::to_string(n);
    t.value = scratch;
    t.flags |= RawTag::kRepairedInteger;
    return true;
}


std::unique_ptr<TagSource> openAsciiSource(int fd, std::size_t size, bool readAhead,
                                           WorkAhead ahead) {
    return std::make_unique<AsciiSource>(fd, size, readAhead, std::move(ahead));
}
std::unique_ptr<TagSource> openBinarySource(std::vector<char> data) {
    return std::make_unique<BinarySource>(std::move(data));
}

}  // namespace arxhost::dxf
