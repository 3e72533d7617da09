// Small texts straight into the pixels, with the glyphs and places cairo gives them.
#include "render/pixel_text.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/pixel_strokes.h"

namespace arxhost::render {

namespace {

// Room about a glyph rendered into the scratch mask (a glyph of a text kMaxCapPixels high
// is far smaller).
constexpr int kPad = 64;

// Where cairo puts a glyph: its device position rounded to the nearest whole pixel,
// halves upwards.
int wholePixel(double d) { return static_cast<int>(std::floor(d + 0.5)); }

// A device coordinate as cairo keeps a path's points: in fixed point of 1/256 px, rounded
// to the nearest, halves to even.
double fixedPoint(double d) { return std::nearbyint(d * 256) / 256; }

// The translation of the inverse of `m` (xx yx xy yy x0 y0) as cairo inverts a matrix: a
// matrix that only scales by reciprocals, another by its adjoint times 1 / determinant.
std::pair<double, double> inverseTranslation(const double (&m)[6]) {
    const double xx = m[0], yx = m[1], xy = m[2], yy = m[3], x0 = m[4], y0 = m[5];
    if (xy == 0 && yx == 0) {
        double tx = -x0, ty = -y0;
        if (xx != 1) tx *= 1 / xx;
        if (yy != 1) ty *= 1 / yy;
        return {tx, ty};
    }
    const double s = 1 / (xx * yy - yx * xy);
    return {(xy * y0 - yy * x0) * s, (yx * x0 - xx * y0) * s};
}

std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace

PixelText::PixelText(unsigned char* pixels, int width, int height, int stride, int top, int bottom)
    : pixels_(pixels),
      width_(width),
      height_(height),
      stride_(stride),
      top_(top),
      bottom_(bottom) {}

PixelText::~PixelText() {
    for (cairo_scaled_font_t* f : held_) cairo_scaled_font_destroy(f);
    if (scratch_) cairo_surface_destroy(scratch_);
}

std::uint64_t PixelText::runHash(cairo_scaled_font_t* font, std::string_view text) {
    const std::uint64_t h = std::hash<std::string_view>()(text) ^
                            reinterpret_cast<std::uintptr_t>(font) * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 31);
}

const PixelText::Run* PixelText::findRun(cairo_scaled_font_t* font, std::string_view text,
                                         std::uint64_t hash) const {
    if (runSlots_.empty()) return nullptr;
    const std::size_t mask = runSlots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const RunSlot& slot = runSlots_[i];
        if (!slot.run) return nullptr;
        if (slot.hash == hash && slot.run->font == font && slot.run->text == text) return slot.run;
    }
}

const PixelText::Run& PixelText::run(cairo_t* cr, cairo_scaled_font_t* font,
                                     std::string_view text) {
    const std::uint64_t hash = runHash(font, text);
    if (const Run* known = findRun(font, text, hash)) return *known;
    auto made = std::make_unique<Run>();
    Run& r = *made;
    r.font = font;
    r.text = text;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, r.text.c_str(), -1, &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        count = 0, r.paintable = false;
    for (int i = 0; i < count && r.paintable; ++i) {
        cairo_glyph_t alone{glyphs[i].index, 0, 0};
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, &alone, 1, &e);
        const Glyph* g = glyph(cr, font, glyphs[i].index);
        r.paintable = g != nullptr;
        r.glyphs.push_back(g);
        r.advance.emplace_back(e.x_advance, e.y_advance);
    }
    cairo_glyph_free(glyphs);
    runList_.push_back(std::move(made));
    if (2 * runList_.size() > runSlots_.size()) {
        // Grown to twice the size, every run put in again.
        std::vector<RunSlot> old(std::max<std::size_t>(1024, 2 * runSlots_.size()));
        old.swap(runSlots_);
        for (const RunSlot& slot : old)
            if (slot.run) place(slot);
    }
    place({hash, &r});
    return r;
}

void PixelText::place(const RunSlot& slot) {
    const std::size_t mask = runSlots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (runSlots_[i].run) i = (i + 1) & mask;
    runSlots_[i] = slot;
}

const PixelText::Glyph* PixelText::glyph(cairo_t* cr, cairo_scaled_font_t* font,
                                         unsigned long index) {
    auto key = std::make_pair(font, index);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    if (!scratch_) scratch_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 2 * kPad, 2 * kPad);
    if (cairo_surface_status(scratch_) != CAIRO_STATUS_SUCCESS) return nullptr;
    // The glyph shown alone on a clear mask, by a context with the text's font, options
    // and matrix, its origin on a whole pixel: the mask holds cairo's image of it.
    cairo_t* c = cairo_create(scratch_);
    cairo_set_font_face(c, cairo_get_font_face(cr));
    cairo_matrix_t m;
    cairo_get_font_matrix(cr, &m);
    cairo_set_font_matrix(c, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_set_font_options(c, options);
    cairo_font_options_destroy(options);
    cairo_get_matrix(cr, &m);
    m.x0 = kPad;
    m.y0 = kPad;
    cairo_set_matrix(c, &m);
    // Another scaled font would draw other glyphs.
    const bool same = cairo_get_scaled_font(c) == font;
    if (same) {
        cairo_glyph_t g{index, 0, 0};
        cairo_show_glyphs(c, &g, 1);
    }
    cairo_destroy(c);
    if (!same) return nullptr;
    cairo_surface_flush(scratch_);
    unsigned char* data = cairo_image_surface_get_data(scratch_);
    const int stride = cairo_image_surface_get_stride(scratch_);
    // The box of the pixels inked, found eight at a time (a glyph covers little of the
    // mask); only its rows need clearing afterwards.
    int x0 = 2 * kPad, y0 = 2 * kPad, x1 = -1, y1 = -1;
    static_assert(2 * kPad % 8 == 0);
    for (int y = 0; y < 2 * kPad; ++y) {
        const unsigned char* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < 2 * kPad; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, row + x, 8);
            if (!eight) continue;
            for (int k = x; k < x + 8; ++k)
                if (row[k]) {
                    x0 = std::min(x0, k);
                    x1 = std::max(x1, k);
                }
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    auto clear = [&] {
        for (int y = y0; y <= y1; ++y)
            std::memset(data + static_cast<std::size_t>(y) * stride + x0, 0, x1 - x0 + 1);
        cairo_surface_mark_dirty(scratch_);
    };
    // One that reaches the mask's edge may be cut off.
    if (x1 >= 0 && (x0 == 0 || y0 == 0 || x1 == 2 * kPad - 1 || y1 == 2 * kPad - 1)) {
        clear();
        return nullptr;
    }
    Glyph g;
    if (x1 >= 0) {
        g.dx = x0 - kPad;
        g.dy = y0 - kPad;
        g.width = x1 - x0 + 1;
        g.height = y1 - y0 + 1;
        for (int y = y0; y <= y1; ++y)
            g.alpha.insert(g.alpha.end(), data + y * stride + x0, data + y * stride + x1 + 1);
        clear();
    }
    if (std::find(held_.begin(), held_.end(), font) == held_.end())
        held_.push_back(cairo_scaled_font_reference(font));
    return &glyphs_.emplace(key, std::move(g)).first->second;
}

std::size_t PixelText::FaceHash::operator()(const FaceKey& k) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.face);
    for (double d : {k.em, k.xx, k.yx, k.xy, k.yy}) h = (h ^ bits(d)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

const PixelText::Face& PixelText::face(cairo_t* cr, const double (&matrix)[6], double em) {
    const FaceKey key{cairo_get_font_face(cr), em, matrix[0], matrix[1], matrix[2], matrix[3]};
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    // Asked of cairo: the scaled font, and the inverse it works with, which the places of
    // texts shown later with this face are worked out from. A face whose inverse or place
    // this painter does not work out to the bit as cairo does is left to cairo.
    Face f;
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    cairo_transform(cr, &m);
    cairo_set_font_size(cr, em);
    // Held from here: the context's own reference goes with its restore.
    cairo_scaled_font_t* font = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
    held_.push_back(font);
    double ixx = 1, iyx = 0, ixy = 0, iyy = 1, tx = 0, ty = 0, ux = 0, uy = 0;
    cairo_device_to_user_distance(cr, &ixx, &iyx);
    cairo_device_to_user_distance(cr, &ixy, &iyy);
    cairo_device_to_user(cr, &tx, &ty);
    cairo_move_to(cr, 0, 0);
    cairo_get_current_point(cr, &ux, &uy);
    cairo_new_path(cr);
    const bool fine = cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
                      cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS;
    cairo_restore(cr);
    f.inverse[0] = ixx;
    f.inverse[1] = iyx;
    f.inverse[2] = ixy;
    f.inverse[3] = iyy;
    if (fine && inverseTranslation(matrix) == std::pair{tx, ty} &&
        userOrigin(f, matrix) == std::pair{ux, uy})
        f.font = font;
    return faces_.emplace(key, f).first->second;
}

std::pair<double, double> PixelText::userOrigin(const Face& f, const double (&m)[6]) {
    // Cairo keeps the current point in the device, in fixed point, and gives it back
    // through its inverse of the matrix.
    const double x = fixedPoint(m[4]), y = fixedPoint(m[5]);
    const auto [tx, ty] = inverseTranslation(m);
    return {f.inverse[0] * x + f.inverse[2] * y + tx, f.inverse[1] * x + f.inverse[3] * y + ty};
}

bool PixelText::show(cairo_t* cr, const double (&matrix)[6], double em, std::string_view text,
                     Rgb rgb) {
    const Face& f = face(cr, matrix, em);
    if (!f.font) return false;
    const Run* r = findRun(f.font, text, runHash(f.font, text));
    if (!r) {
        // Laid out (and its new glyphs rendered) by cairo with the text's own matrix.
        cairo_save(cr);
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
        cairo_transform(cr, &cm);
        cairo_set_font_size(cr, em);
        r = &run(cr, f.font, text);
        cairo_restore(cr);
    }
    if (!r->paintable) return false;
    // Cairo lays a text out from the current point.
    auto [ux, uy] = userOrigin(f, matrix);
    const double mxx = matrix[0], myx = matrix[1], mxy = matrix[2], myy = matrix[3];
    const double mx0 = matrix[4], my0 = matrix[5];
    placed_.clear();
    int x0 = width_, y0 = bottom_, x1 = 0, y1 = top_;
    for (std::size_t i = 0; i < r->glyphs.size(); ++i) {
        // As cairo moves a point from user space to the device.
        double dx = mxx * ux + mxy * uy, dy = myx * ux + myy * uy;
        dx += mx0;
        dy += my0;
        ux += r->advance[i].first;
        uy += r->advance[i].second;
        const Glyph* g = r->glyphs[i];
        if (g->alpha.empty()) continue;
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 1e6 || std::abs(dy) > 1e6)
            return false;
        const int x = wholePixel(dx) + g->dx, y = wholePixel(dy) + g->dy;
        placed_.push_back({g, x, y});
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + g->width);
        y1 = std::max(y1, y + g->height);
    }
    // The glyphs added into one mask (saturating), cut to the picture and the band.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, top_);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, bottom_);
    if (x0 >= x1 || y0 >= y1) return true;
    const int w = x1 - x0, h = y1 - y0;
    mask_.assign(static_cast<std::size_t>(w) * h, 0);
    for (const Placed& p : placed_) {
        for (int gy = std::max(0, y0 - p.y); gy < p.g->height && p.y + gy < y1; ++gy) {
            const std::uint8_t* from = &p.g->alpha[static_cast<std::size_t>(gy) * p.g->width];
            std::uint8_t* to = &mask_[static_cast<std::size_t>(p.y + gy - y0) * w];
            for (int gx = std::max(0, x0 - p.x); gx < p.g->width && p.x + gx < x1; ++gx) {
                std::uint8_t& a = to[p.x + gx - x0];
                a = static_cast<std::uint8_t>(std::min(255, a + from[gx]));
            }
        }
    }
    const std::uint32_t src = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int y = 0; y < h; ++y) {
        auto* out =
            reinterpret_cast<std::uint32_t*>(pixels_ + static_cast<std::size_t>(y0 + y) * stride_) +
            x0;
        blendRow(src, &mask_[static_cast<std::size_t>(y) * w], out, w);
    }
    return true;
}

}  // namespace arxhost::render
