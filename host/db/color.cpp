// Colours: the 255 standard colour indexes and their RGB values.
#include <array>
#include <climits>

#include "arxhost/color_index.h"
#include "arxhost/dbobject.h"

namespace {

// Fills all 256 slots once: ten fixed entries, 240 computed hues, and six fixed entries at
// 250-255. Slot 0 is filled, but arxhostColorIndexToRgb never returns it.
std::array<std::uint32_t, 256> buildPalette() {
    std::array<std::uint32_t, 256> p{};
    const std::uint32_t first[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                     0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i) p[i] = first[i];
    // 10-249: 24 hues in steps of 15 degrees, each in five brightnesses, full and half
    // saturation.
    const double level[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    for (int i = 10; i < 250; ++i) {
        // Each run of ten indexes shares one hue: i=25 gives (2-1)*15 = 15 degrees, so x=0.25,
        // sector 0 and f=0.25.
        double hue = (i / 10 - 1) * 15.0;
        double r, g, b;
        double x = hue / 60.0;
        int sector = static_cast<int>(x) % 6;
        double f = x - static_cast<int>(x);
        switch (sector) {
            case 0: r = 1, g = f, b = 0; break;
            case 1: r = 1 - f, g = 1, b = 0; break;
            case 2: r = 0, g = 1, b = f; break;
            case 3: r = 0, g = 1 - f, b = 1; break;
            case 4: r = f, g = 0, b = 1; break;
            default: r = 1, g = 0, b = 1 - f; break;
        }
        // The last digit picks the shade: half of it picks the brightness, and an odd digit blends
        // each channel halfway toward 1. For i=25, shade 5 gives v=0.5, and (1, 0.25, 0) becomes
        // (1, 0.625, 0.5), which truncates to channels 127, 79 and 63.
        int shade = i % 10;
        double v = level[shade / 2];
        if (shade % 2) {
            r = r + (1 - r) / 2;
            g = g + (1 - g) / 2;
            b = b + (1 - b) / 2;
        }
        auto c = [&](double ch) { return static_cast<std::uint32_t>(ch * v * 255.0); };
        p[i] = (c(r) << 16) | (c(g) << 8) | c(b);
    }
    const std::uint32_t grays[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) p[250 + i] = grays[i];
    return p;
}

const std::array<std::uint32_t, 256>& palette() {
    // Built on first use; a function-local static is initialised once, even when several threads
    // call at the same time.
    static const auto p = buildPalette();
    return p;
}

}  // namespace

std::uint32_t arxhostColorIndexToRgb(int index) {
    // Indexes outside 1-255, including 0 and 256, have no palette colour and yield 0.
    if (index < 1 || index > 255) return 0;
    return palette()[static_cast<std::size_t>(index)];
}

int arxhostNearestColorIndex(std::uint32_t rgb) {
    int best = 7;
    long bestDist = LONG_MAX;
    // Compares by squared distance over indexes 1-255. The strict comparison keeps the lowest
    // index on ties, and the first candidate always replaces the starting value.
    for (int i = 1; i < 256; ++i) {
        std::uint32_t c = palette()[static_cast<std::size_t>(i)];
        long dr = static_cast<long>((c >> 16) & 0xFF) - static_cast<long>((rgb >> 16) & 0xFF);
        long dg = static_cast<long>((c >> 8) & 0xFF) - static_cast<long>((rgb >> 8) & 0xFF);
        long db = static_cast<long>(c & 0xFF) - static_cast<long>(rgb & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

short AcCmColor::colorIndex() const {
    switch (method_) {
        // An RGB colour reports its nearest index, computed again on each call.
        case kByLayer: return 256;
        case kByBlock: return 0;
        case kByColor: return static_cast<short>(arxhostNearestColorIndex(rgb_));
        default: return index_;
    }
}

Acad::ErrorStatus AcCmColor::setColorIndex(short index) {
    if (index < 0 || index > 257) return Acad::eInvalidInput;
    name_.clear();
    book_.clear();
    // 257 is accepted as another code for ByLayer and stored as 256. Every accepted index drops
    // the colour's name and book.
    if (index == 256 || index == 257) {
        method_ = kByLayer;
        index_ = 256;
    } else if (index == 0) {
        method_ = kByBlock;
        index_ = 0;
    } else {
        method_ = kByACI;
        index_ = index;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcCmColor::setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    method_ = kByColor;
    rgb_ = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
    // index_ keeps the nearest index alongside the exact RGB value.
    index_ = static_cast<short>(arxhostNearestColorIndex(rgb_));
    return Acad::eOk;
}

void AcCmColor::setNames(std::string colorName, std::string bookName) {
    name_ = std::move(colorName);
    book_ = std::move(bookName);
}
