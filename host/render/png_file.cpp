// The PNG file: signature, header, the picture as one zlib stream in data chunks, end.
//
// The zlib stream is put together from two raw deflate streams, one per half of the rows:
// the first ends with a sync flush (an empty stored block, so it stops on a byte boundary
// without being the last block) and the second follows it as it is; the stream's checksum
// is that of both halves, combined. Rows are stored unfiltered: on drawings (a plain
// background crossed by thin lines and texts) that compresses as small as the adaptive
// filters cairo chooses, which cost more time than they save.
#include "render/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace arxhost::render {

namespace {

// Level 3 compresses pictures of drawings within a few parts in a thousand of level 6
// (zlib's default, cairo's) in three quarters of the time.
constexpr int kLevel = 3;
// Rows handed to deflate at a time.
constexpr int kRowsAtOnce = 16;
// The largest data chunk written (the format allows up to 2^31 - 1 bytes).
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

struct DeflateStream {
    z_stream z{};
    bool open = false;
    DeflateStream() {
        open = deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~DeflateStream() {
        if (open) deflateEnd(&z);
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
};

// Rows of the picture as raw deflate data with the checksum of what went in.
struct Part {
    std::vector<unsigned char> deflated;
    uLong adler = adler32(0, nullptr, 0);
    std::size_t rawBytes = 0;
    bool ok = false;
};

// Compresses rows [top, bottom), each as its filter byte (none) and its RGB bytes.
Part deflateRows(const unsigned char* pixels, int width, int stride, int top, int bottom,
                 bool last) {
    Part part;
    DeflateStream s;
    if (!s.open) return part;
    z_stream& z = s.z;
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    const std::size_t raw = rowBytes * static_cast<std::size_t>(bottom - top);
    part.deflated.resize(deflateBound(&z, static_cast<uLong>(raw)) + 64);
    z.next_out = part.deflated.data();
    z.avail_out = static_cast<uInt>(part.deflated.size());
    // Runs deflate until it has taken all input (and, flushing, given all output),
    // growing the output when it fills.
    auto pump = [&](int flush) {
        for (;;) {
            if (z.avail_out == 0) {
                const std::size_t used = part.deflated.size();
                part.deflated.resize(used + used / 2 + 4096);
                z.next_out = part.deflated.data() + used;
                z.avail_out = static_cast<uInt>(part.deflated.size() - used);
            }
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) return false;
            if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0)
                return true;
        }
    };
    std::vector<unsigned char> rows(rowBytes * kRowsAtOnce);
    for (int y = top; y < bottom; y += kRowsAtOnce) {
        const int n = std::min(kRowsAtOnce, bottom - y);
        unsigned char* out = rows.data();
        for (int k = 0; k < n; ++k) {
            const unsigned char* in = pixels + static_cast<std::size_t>(y + k) * stride;
            *out++ = 0;
            for (int x = 0; x < width; ++x) {
                std::uint32_t px;
                std::memcpy(&px, in + 4 * static_cast<std::size_t>(x), 4);
                out[0] = static_cast<unsigned char>(px >> 16);
                out[1] = static_cast<unsigned char>(px >> 8);
                out[2] = static_cast<unsigned char>(px);
                out += 3;
            }
        }
        const auto bytes = static_cast<uInt>(out - rows.data());
        part.adler = adler32(part.adler, rows.data(), bytes);
        z.next_in = rows.data();
        z.avail_in = bytes;
        if (!pump(Z_NO_FLUSH)) return part;
    }
    if (!pump(last ? Z_FINISH : Z_SYNC_FLUSH)) return part;
    part.deflated.resize(part.deflated.size() - z.avail_out);
    part.rawBytes = raw;
    part.ok = true;
    return part;
}

void putBig32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};

// Writes one chunk: its length, type, data and the CRC of type and data.
bool writeChunk(std::FILE* f, const char (&type)[5], const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> head;
    putBig32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type), 4);
    if (size) crc = crc32_z(crc, data, size);  // (a null buffer would start the CRC anew)
    std::vector<unsigned char> tail;
    putBig32(tail, static_cast<std::uint32_t>(crc));
    return std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
           (size == 0 || std::fwrite(data, 1, size, f) == size) &&
           std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

}  // namespace

bool writePngFile(const unsigned char* pixels, int width, int height, int stride,
                  const std::string& path, bool twoThreads, std::string& error) {
    const int middle = height / 2;
    Part first, second;
    if (twoThreads && middle > 0) {
        std::exception_ptr failed;
        {
            std::jthread worker([&] {
                try {
                    second = deflateRows(pixels, width, stride, middle, height, true);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            first = deflateRows(pixels, width, stride, 0, middle, false);
        }
        if (failed) std::rethrow_exception(failed);
    } else {
        first = deflateRows(pixels, width, stride, 0, middle, false);
        second = deflateRows(pixels, width, stride, middle, height, true);
    }
    if (!first.ok || !second.ok) {
        error = "cannot write " + path + ": the picture could not be compressed";
        return false;
    }

    // The zlib stream: header (deflate, 32K window, the "fast" level bits), both halves,
    // the checksum of all rows.
    std::vector<unsigned char> stream;
    stream.reserve(2 + first.deflated.size() + second.deflated.size() + 4);
    const unsigned cmf = 0x78, flevel = 1;
    const unsigned flg = (flevel << 6) + (31 - (cmf * 256 + (flevel << 6)) % 31) % 31;
    stream.push_back(static_cast<unsigned char>(cmf));
    stream.push_back(static_cast<unsigned char>(flg));
    stream.insert(stream.end(), first.deflated.begin(), first.deflated.end());
    stream.insert(stream.end(), second.deflated.begin(), second.deflated.end());
    putBig32(stream, static_cast<std::uint32_t>(adler32_combine(
                         first.adler, second.adler, static_cast<z_off_t>(second.rawBytes))));

    std::vector<unsigned char> header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0});

    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    auto fail = [&] {
        error = "cannot write " + path + ": " +
                (errno ? std::strerror(errno) : "the file could not be written");
        return false;
    };
    if (!file) return fail();
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file.get()) == sizeof kSignature &&
              writeChunk(file.get(), "IHDR", header.data(), header.size());
    for (std::size_t at = 0; ok && at < stream.size(); at += kChunkBytes)
        ok = writeChunk(file.get(), "IDAT", stream.data() + at,
                        std::min(kChunkBytes, stream.size() - at));
    ok = ok && writeChunk(file.get(), "IEND", nullptr, 0);
    if (!ok) return fail();
    if (std::fclose(file.release()) != 0) return fail();
    return true;
}

}  // namespace arxhost::render
