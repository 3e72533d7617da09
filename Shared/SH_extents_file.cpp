/*
 * Loads the two corner points of a job's extents file from its first 48 bytes, decoding each
 * coordinate as a little-endian double so the result does not depend on the host's byte order.
 * Bytes past the first 48 are not read.
 */
#include "SH_extents_file.h"

#include <bit>
#include <cstdint>
#include <fstream>

namespace {

double LittleEndianDouble(const unsigned char* bytes) {
    std::uint64_t bits = 0;
    // Byte 7 is the most significant, so the loop starts there and shifts each lower byte in below
    // the ones before it.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    return std::bit_cast<double>(bits);
}

}  // namespace

bool ReadExtentsFile(const std::string& path, AcGePoint3d& first, AcGePoint3d& second) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    unsigned char bytes[48];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    first = {LittleEndianDouble(bytes), LittleEndianDouble(bytes + 8),
             LittleEndianDouble(bytes + 16)};
    second = {LittleEndianDouble(bytes + 24), LittleEndianDouble(bytes + 32),
              LittleEndianDouble(bytes + 40)};
    return true;
}
