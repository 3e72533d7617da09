#include "db/tag_source.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "db/db_impl.h"
#include "db/group_codes.h"

namespace arxhost::dxf {
namespace {

constexpr std::size_t kBlockSize = 1u << 18;
constexpr std::size_t kMaxLine = 64u << 20;  // longer lines are taken as a broken file

// Groups of one block of an ASCII file. The values point into the block's bytes (or into
// `extra` for the few the checks rewrote), so a block is handed on without copying.
struct Block {
    struct Entry {
        std::int16_t code;
        std::uint8_t flags;
        std::uint32_t offset, length;
    };
    static constexpr std::uint8_t kInExtra = 0x80;  // value lives in `extra`
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::vector<Entry> entries;
    std::string extra;
    long firstLine = 0;  // of the first group's code; every group takes two lines
    bool last = false;  // the file ends after this block (or an error stopped reading)
    std::string error;

    std::string_view value(const Entry& e) const {
        const char* base = (e.flags & kInExtra) ? extra.data() : bytes.get();
        return {base + e.offset, e.length};
    }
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
            b.entries = std::move(spare.entries);
            b.entries.clear();
        } else {
            b.bytes.reset(new char[cap]);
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
        }
        b.entries.reserve(size / 12);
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

private:
    static std::string_view trim(std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
        return v;
    }

    // Splits [0, size) into groups; answers how many bytes were used up.
    std::size_t split(Block& b, std::size_t size) {
        const char* base = b.bytes.get();
        std::size_t pos = 0;
        std::string scratch, error;
        for (;;) {
            // Code line.
            const char* p = base + pos;
            const char* end = base + size;
            const char* nl1 = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl1 && !eof_) return pos;
            const char* codeEnd = nl1 ? nl1 : end;
            if (p == end) return pos;
            long codeLineNo = line_ + 1;
            const char* cb = p;
            const char* ce = codeEnd;
            if (ce > cb && ce[-1] == '\r') --ce;
            while (cb < ce && *cb == ' ') ++cb;
            int code = 0;
            std::size_t n = static_cast<std::size_t>(ce - cb);
            unsigned bad = n == 0 || n > 4;
            for (std::size_t i = 0; i < n && i < 4; ++i) {
                unsigned digit = static_cast<unsigned>(cb[i] - '0');
                bad |= digit > 9;
                code = code * 10 + static_cast<int>(digit);
            }
            if (bad) {
                std::string_view c = trim(std::string_view(p, static_cast<std::size_t>(codeEnd - p)));
                if (c.empty()) {
                    // Blank lines at the very end are harmless.
                    std::string_view rest(p, static_cast<std::size_t>(end - p));
                    if (eof_ && trim(rest).find_first_not_of("\n\r \t") == std::string_view::npos) return size;
                    return fail(b, codeLineNo, "group code expected, found an empty line");
                }
                const char* s = c.data();
                const char* e = s + c.size();
                if (*s == '+') ++s;
                auto r = std::from_chars(s, e, code);
                if (r.ec != std::errc() || r.ptr != e)
                    return fail(b, codeLineNo, "group code expected, found \"" + std::string(c.substr(0, 40)) + "\"");
            }
            // Value line.
            const char* v = nl1 ? nl1 + 1 : end;
            const char* nl2 = v < end ? static_cast<const char*>(std::memchr(v, '\n', static_cast<std::size_t>(end - v))) : nullptr;
            if (!nl2 && !eof_) return pos;
            if (v >= end && eof_)
                return fail(b, codeLineNo, "the file ends after group code " + std::to_string(code) + " without its value");
            const char* ve = nl2 ? nl2 : end;
            const char* vstop = ve;
            if (vstop > v && vstop[-1] == '\r') --vstop;
            RawTag t;
            t.code = code;
            t.value = std::string_view(v, static_cast<std::size_t>(vstop - v));
            t.line = codeLineNo;
            t.flags = 0;
            if (!normalizeValue(t, scratch, error)) return fail(b, codeLineNo, error);
            Block::Entry entry{static_cast<std::int16_t>(code), t.flags, 0,
                               static_cast<std::uint32_t>(t.value.size())};
            if (t.value.data() >= base && t.value.data() < base + size) {
                entry.offset = static_cast<std::uint32_t>(t.value.data() - base);
            } else {
                entry.offset = static_cast<std::uint32_t>(b.extra.size());
                entry.flags |= Block::kInExtra;
                b.extra.append(t.value);
            }
            b.entries.push_back(entry);
            line_ += 2;
            pos = nl2 ? static_cast<std::size_t>(nl2 + 1 - base) : size;
            if (pos >= size) return pos;
        }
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
    std::string carry_;
};

// Hands out the groups of blocks, read here or on a second thread.
class AsciiSource : public TagSource {
public:
    AsciiSource(int fd, std::size_t size, bool readAhead) : reader_(fd, size) {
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

    bool next(RawTag& t) override {
        while (pos_ >= current_.entries.size()) {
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
            pos_ = 0;
        }
        const std::size_t i = pos_++;
        const Block::Entry& e = current_.entries[i];
        t.code = e.code;
        t.value = current_.value(e);
        t.line = current_.firstLine + 2 * static_cast<long>(i);
        t.flags = static_cast<std::uint8_t>(e.flags & ~Block::kInExtra);
        return true;
    }

    std::string where(long pos) const override { return "line " + std::to_string(pos); }

private:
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
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
            if (stop_) return;
            queue_.push_back(std::move(b));
            changed_.notify_all();
            if (last) return;
        }
    }

    BlockReader reader_;
    bool threaded_ = false;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queue_;
    std::vector<Block> spare_;  // blocks read out, for the reader to fill again
    bool stop_ = false;
    bool done_ = false;
    Block current_;
    std::size_t pos_ = 0;
};

class BinarySource : public TagSource {
public:
    explicit BinarySource(std::vector<char> data) : data_(std::move(data)) {
        pos_ = kBinarySentinel.size();
        // Group codes take two bytes from R13 on, one byte (255 escaping to two) before:
        // the first group, 0 SECTION, tells which.
        twoByteCodes_ = data_.size() > pos_ + 1 && data_[pos_] == 0 && data_[pos_ + 1] == 0;
    }

    bool next(RawTag& t) override {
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

    std::string where(long pos) const override { return "byte " + std::to_string(pos); }

private:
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
    if (!(seen & 2)) return checkRange(t, k, arxhost::db::parseInt(v), error);
    // A whole number written as a real ("1.0"): the fraction must be zero.
    double d = arxhost::db::parseReal(v);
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


std::unique_ptr<TagSource> openAsciiSource(int fd, std::size_t size, bool readAhead) {
    return std::make_unique<AsciiSource>(fd, size, readAhead);
}
std::unique_ptr<TagSource> openBinarySource(std::vector<char> data) {
    return std::make_unique<BinarySource>(std::move(data));
}

}  // namespace arxhost::dxf
