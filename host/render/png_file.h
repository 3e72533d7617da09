// The PNG file of a painted picture. The picture is compressed in two halves of rows that
// two threads can compress at once: for a picture of a big drawing the compression takes
// about as long as painting half of it.
#pragma once

#include <string>

namespace arxhost::render {

// Writes `height` rows of `width` xRGB pixels (0x00RRGGBB words, `stride` bytes apart, as
// a cairo RGB24 surface holds them) to `path` as an 8-bit RGB PNG. The halves are
// compressed side by side when `twoThreads`; the bytes are the same either way. False with
// `error` set ("cannot write PATH: why") when the file cannot be written.
bool writePngFile(const unsigned char* pixels, int width, int height, int stride,
                  const std::string& path, bool twoThreads, std::string& error);

}  // namespace arxhost::render
