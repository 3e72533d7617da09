#include "db/tag_source.h"

#include <unistd.h>

#include <charconv>
#include <cstring>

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
        // Blank lines between records occur in hand-edited files; a lone empty line at
        // the very end is harmless too.
        std::string_view c = trim(codeLine);
        if (c.empty()) {
            if (atEnd()) return false;
            error_ = "line " + std::to_string(codeLineNo) + ": group code expected, found an empty line";
            return false;
        }
        int code = 0;
        const char* b = c.data();
        const char* e = b + c.size();
        if (*b == '+') ++b;
        auto r = std::from_chars(b, e, code);
        if (r.ec != std::errc() || r.ptr != e) {
            error_ = "line " + std::to_string(codeLineNo) + ": group code expected, found \"" +
                     std::string(c.substr(0, 40)) + "\"";
            return false;
        }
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
                pos_ += n + 1;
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

}  // namespace

std::unique_ptr<TagSource> openAsciiSource(int fd) { return std::make_unique<AsciiSource>(fd); }
std::unique_ptr<TagSource> openBinarySource(std::vector<char> data) {
    return std::make_unique<BinarySource>(std::move(data));
}

}  // namespace arxhost::dxf
