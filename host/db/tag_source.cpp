#include "db/tag_source.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "db/db_impl.h"
#include "db/group_codes.h"

namespace arxhost::dxf {
namespace {

constexpr std::size_t kBufferSize = 4u << 20;
constexpr std::size_t kMaxLine = 64u << 20;  // longer lines are taken as a broken file

class AsciiSource : public TagSource {
public:
    explicit AsciiSource(int fd) : fd_(fd), buf_(kBufferSize) {}

    bool next(RawTag& t) override {
        std::string_view codeLine;
        long codeLineNo = line_ + 1;
        if (!nextLine(codeLine)) return false;
        // The common form, digits with leading blanks, is read directly; anything else
        // goes through the careful path.
        const char* b = codeLine.data();
        const char* e = b + codeLine.size();
        while (b < e && *b == ' ') ++b;
        int code = 0;
        std::size_t n = static_cast<std::size_t>(e - b);
        unsigned bad = n == 0 || n > 4;
        for (std::size_t i = 0; i < n && i < 4; ++i) {
            unsigned digit = static_cast<unsigned>(b[i] - '0');
            bad |= digit > 9;
            code = code * 10 + static_cast<int>(digit);
        }
        if (bad && !slowCode(codeLine, codeLineNo, code)) return false;
        std::string_view value;
        if (!nextLine(value)) {
            if (error_.empty())
                error_ = "line " + std::to_string(codeLineNo) + ": the file ends after group code " +
                         std::to_string(code) + " without its value";
            return false;
        }
        t.code = code;
        t.value = value;
        t.line = codeLineNo;
        t.flags = 0;
        if (!normalizeValue(t, scratch_, error_)) {
            error_ = "line " + std::to_string(codeLineNo) + ": " + error_;
            return false;
        }
        return true;
    }

    bool slowCode(std::string_view codeLine, long codeLineNo, int& code) {
        // Blank lines between records occur in hand-edited files; a lone empty line at
        // the very end is harmless too.
        std::string_view c = trim(codeLine);
        if (c.empty()) {
            if (atEnd()) return false;
            error_ = "line " + std::to_string(codeLineNo) + ": group code expected, found an empty line";
            return false;
        }
        const char* b = c.data();
        const char* e = b + c.size();
        if (*b == '+') ++b;
        auto r = std::from_chars(b, e, code);
        if (r.ec != std::errc() || r.ptr != e) {
            error_ = "line " + std::to_string(codeLineNo) + ": group code expected, found \"" +
                     std::string(c.substr(0, 40)) + "\"";
            return false;
        }
        return true;
    }

    std::string where(long pos) const override { return "line " + std::to_string(pos); }

private:
    static std::string_view trim(std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        return v;
    }

    bool atEnd() {
        skipBlank();
        return pos_ == end_ && eof_;
    }
    void skipBlank() {
        for (;;) {
            while (pos_ < end_ && (buf_[pos_] == '\n' || buf_[pos_] == '\r' || buf_[pos_] == ' ' ||
                                   buf_[pos_] == '\t'))
                ++pos_;
            if (pos_ < end_ || eof_ || !fill()) return;
        }
    }

    // Moves the unread rest to the front and reads more; false at the end or on error.
    bool fill() {
        if (eof_) return false;
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            scan_ -= pos_;
            pos_ = 0;
        }
        if (end_ == buf_.size()) {
            if (buf_.size() >= kMaxLine) {
                error_ = "line " + std::to_string(line_ + 1) + ": a line longer than " +
                         std::to_string(kMaxLine >> 20) + " MB";
                return false;
            }
            buf_.resize(buf_.size() * 2);
        }
        ssize_t n;
        do {
            n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error_ = std::string("reading failed: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) eof_ = true;
        end_ += static_cast<std::size_t>(n);
        return true;
    }

    bool nextLine(std::string_view& out) {
        scan_ = pos_;
        for (;;) {
            const char* p = static_cast<const char*>(
                std::memchr(buf_.data() + scan_, '\n', end_ - scan_));
            if (p) {
                std::size_t nl = static_cast<std::size_t>(p - buf_.data());
                std::size_t stop = nl;
                if (stop > pos_ && buf_[stop - 1] == '\r') --stop;
                out = std::string_view(buf_.data() + pos_, stop - pos_);
                pos_ = nl + 1;
                ++line_;
                return true;
            }
            scan_ = end_;
            if (eof_) {
                if (pos_ == end_) return false;
                // Last line without a line break.
                std::size_t stop = end_;
                if (stop > pos_ && buf_[stop - 1] == '\r') --stop;
                out = std::string_view(buf_.data() + pos_, stop - pos_);
                pos_ = end_;
                ++line_;
                return true;
            }
            if (!fill()) {
                if (!error_.empty()) return false;
            }
        }
    }

    int fd_;
    std::string scratch_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0, scan_ = 0;
    bool eof_ = false;
    long line_ = 0;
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
                std::string err;
                normalizeValue(t, scratch_, err);  // texts: only marks what needs a look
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

bool checkRange(const RawTag& t, ValueKind k, long long n, std::string& error) {
    long long lo = -32768, hi = 65535;  // 16-bit groups hold flags written unsigned too
    if (k == ValueKind::Int32) lo = -2147483648LL, hi = 4294967295LL;
    if (k == ValueKind::Int64) return true;
    if (k == ValueKind::Bool) lo = -128, hi = 255;
    if (n >= lo && n <= hi) return true;
    error = "group " + std::to_string(t.code) + " value " + std::to_string(n) + " is out of range";
    return false;
}

// One read-ahead batch: tags with their values copied out of the reading buffer.
struct Batch {
    struct Entry {
        int code;
        std::uint32_t offset, length;
        long line;
        std::uint8_t flags;
    };
    std::vector<Entry> entries;
    std::string bytes;
    bool last = false;
    std::string error;
};

class ReadAheadSource : public TagSource {
public:
    explicit ReadAheadSource(std::unique_ptr<TagSource> inner) : inner_(std::move(inner)) {
        worker_ = std::thread([this] { produce(); });
    }
    ~ReadAheadSource() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    bool next(RawTag& t) override {
        while (pos_ >= current_.entries.size()) {
            if (current_.last) {
                error_ = current_.error;
                return false;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty(); });
            current_ = std::move(queue_.front());
            queue_.pop_front();
            pos_ = 0;
            changed_.notify_all();
        }
        const Batch::Entry& e = current_.entries[pos_++];
        t.code = e.code;
        t.value = std::string_view(current_.bytes.data() + e.offset, e.length);
        t.line = e.line;
        t.flags = e.flags;
        return true;
    }

    std::string where(long pos) const override { return inner_->where(pos); }

private:
    static constexpr std::size_t kBatchTags = 1 << 15;
    static constexpr std::size_t kQueued = 4;

    void produce() {
        Batch b;
        RawTag t;
        for (;;) {
            bool more = inner_->next(t);
            if (more) {
                b.entries.push_back({t.code, static_cast<std::uint32_t>(b.bytes.size()),
                                     static_cast<std::uint32_t>(t.value.size()), t.line, t.flags});
                b.bytes.append(t.value);
            } else {
                b.last = true;
                b.error = inner_->error();
            }
            if (b.last || b.entries.size() >= kBatchTags) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
                if (stop_) return;
                bool last = b.last;
                queue_.push_back(std::move(b));
                changed_.notify_all();
                if (last) return;
                b = Batch();
                b.entries.reserve(kBatchTags);
            }
        }
    }

    std::unique_ptr<TagSource> inner_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool stop_ = false;
    Batch current_;
    std::size_t pos_ = 0;
};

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

std::unique_ptr<TagSource> openReadAheadSource(std::unique_ptr<TagSource> inner) {
    return std::make_unique<ReadAheadSource>(std::move(inner));
}

std::unique_ptr<TagSource> openAsciiSource(int fd) { return std::make_unique<AsciiSource>(fd); }
std::unique_ptr<TagSource> openBinarySource(std::vector<char> data) {
    return std::make_unique<BinarySource>(std::move(data));
}

}  // namespace arxhost::dxf
