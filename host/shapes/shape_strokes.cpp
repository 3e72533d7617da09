// What a shape's codes draw: the pen moves by vector codes (a length and one of sixteen
// directions) and by the special codes 0 to 14 of the shape description.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shapes/shape_file.h"

namespace arxhost::shapes {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The top shape runs at depth 0, and sub-shapes are entered only while depth < 8. This caps the
// nesting and stops a shape that calls itself.
constexpr int kMaxSubShapeDepth = 8;
// The position stack holds at most four points. Further pushes are dropped, and a pop on an empty
// stack is ignored.
constexpr std::size_t kMaxStack = 4;

// The sixteen directions lie on a square, not a circle: direction 1 is (1, 0.5).
constexpr StrokePoint kDirections[16] = {
    {1, 0},  {1, 0.5},   {1, 1},   {0.5, 1},   {0, 1},  {-0.5, 1}, {-1, 1}, {-1, 0.5},
    {-1, 0}, {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5},
};

// Reads a byte as two's complement: 0xFE gives -2.
std::int8_t sign8(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// One pen state (position, scale, pen up or down, position stack) is shared by the top shape and
// every sub-shape it calls. A sub-shape's moves and scale changes therefore carry back into its
// caller.
class Pen {
  public:
    Pen(const ShapeFile& file, std::vector<Stroke>& out) : file_(file), out_(out) {}

    // Reads codes until a 0 or the end of the bytes. A missing argument ends this run.
    void run(const Shape& shape, int depth) {
        const std::vector<std::uint8_t>& b = shape.bytes;
        std::size_t i = 0;
        auto next = [&](std::uint8_t& v) {
            if (i >= b.size()) return false;
            v = b[i++];
            return true;
        };
        std::uint8_t c = 0;
        while (next(c)) {
            // The high nibble is the length and the low nibble the direction. 0x24 moves 2 *
            // scale_ straight up (direction 4 is (0, 1)); a diagonal such as direction 2 moves √2
            // times as far.
            if (c >= 0x10) {
                const StrokePoint d = kDirections[c & 0x0F];
                const double len = (c >> 4) * scale_;
                moveTo({pos_.x + d.x * len, pos_.y + d.y * len});
                continue;
            }
            std::uint8_t a = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
            switch (c) {
                // Ends only this shape. Inside a sub-shape, control returns to the caller's loop.
                case 0:
                    return;
                case 1:
                    down_ = true;
                    startStroke();
                    break;
                case 2:
                    down_ = false;
                    break;
                case 3:
                    if (!next(a)) return;
                    // A divisor of 0 leaves the scale unchanged.
                    if (a) scale_ /= a;
                    break;
                case 4:
                    if (!next(a)) return;
                    scale_ *= a;
                    break;
                case 5:
                    if (stack_.size() < kMaxStack) stack_.push_back(pos_);
                    break;
                case 6:
                    if (!stack_.empty()) {
                        pos_ = stack_.back();
                        stack_.pop_back();
                        // After the position jumps back, a new stroke begins, so the restored
                        // point is not joined to where the pen was.
                        startStroke();
                    }
                    break;
                case 7: {
                    if (!next(a)) return;
                    // The argument is a single byte, so only shapes 0 to 255 can be called this
                    // way.
                    const Shape* sub = file_.byNumber(a);
                    if (sub && depth < kMaxSubShapeDepth) run(*sub, depth + 1);
                    break;
                }
                case 8:
                    if (!next(a) || !next(b1)) return;
                    moveBy(sign8(a), sign8(b1));
                    break;
                case 9:
                    for (;;) {
                        if (!next(a) || !next(b1)) return;
                        if (a == 0 && b1 == 0) break;
                        moveBy(sign8(a), sign8(b1));
                    }
                    break;
                case 10: {  // octant arc: radius, then sign, start octant and count
                    if (!next(a) || !next(b1)) return;
                    // With a = 3 and b1 = 0x12 the arc runs counterclockwise from octant 1 (45°)
                    // through 2 octants to 135°, radius 3 * scale_. Low bits of 0 mean eight
                    // octants, a full circle.
                    const bool clockwise = b1 & 0x80;
                    const int start = (b1 >> 4) & 7;
                    const int count = (b1 & 7) ? (b1 & 7) : 8;
                    const double a0 = start * kPi / 4;
                    arc(a * scale_, a0, a0 + (clockwise ? -1 : 1) * count * kPi / 4);
                    break;
                }
                case 11: {  // fractional arc: offsets in 1/256 of an octant, radius, octants
                    if (!next(a) || !next(b1) || !next(b2) || !next(b3) || !next(b4)) return;
                    const bool clockwise = b4 & 0x80;
                    const int start = (b4 >> 4) & 7;
                    const int count = (b4 & 7) ? (b4 & 7) : 8;
                    const double octant = kPi / 4, dir = clockwise ? -1 : 1;
                    // a is the start offset within the first octant and b1 the end offset inside
                    // the last. The radius is 16 bits, high byte b2 first: b2 = 1, b3 = 0 gives
                    // 256 * scale_. A b1 of 0 ends the arc after the whole `count` octants.
                    const double a0 = (start + dir * a / 256.0) * octant;
                    const double a1 = (start + dir * (count - 1) + dir * b1 / 256.0) * octant;
                    arc(((b2 << 8) | b3) * scale_, a0, b1 ? a1 : (start + dir * count) * octant);
                    break;
                }
                case 12:
                    if (!next(a) || !next(b1) || !next(b2)) return;
                    bulge(sign8(a), sign8(b1), sign8(b2));
                    break;
                case 13:
                    for (;;) {
                        if (!next(a) || !next(b1)) return;
                        // The (0, 0) test comes before the bulge byte is read, so the list ends
                        // with two zero bytes, not three.
                        if (a == 0 && b1 == 0) break;
                        if (!next(b2)) return;
                        bulge(sign8(a), sign8(b1), sign8(b2));
                    }
                    break;
                case 14:  // the next code is for vertical text only
                    if (!skipCommand(b, i)) return;
                    break;
                default:
                    break;
            }
        }
    }

  private:
    // Steps over one code and its arguments.
    static bool skipCommand(const std::vector<std::uint8_t>& b, std::size_t& i) {
        // Answers false when the code or its arguments run past the end, which ends the run.
        if (i >= b.size()) return false;
        std::uint8_t c = b[i++];
        std::size_t args = 0;
        switch (c) {
            case 3:
            case 4:
            case 7:
                args = 1;
                break;
            case 8:
            case 10:
                args = 2;
                break;
            case 11:
                args = 5;
                break;
            case 12:
                args = 3;
                break;
            case 9:
                while (i + 1 < b.size() && (b[i] || b[i + 1])) i += 2;
                args = 2;
                break;
            case 13:
                while (i + 1 < b.size() && (b[i] || b[i + 1])) i += 3;
                args = 2;
                break;
            default:
                break;
        }
        i += args;
        return i <= b.size();
    }

    void startStroke() {
        // Opens a new stroke at the current position, only while the pen is down.
        if (down_) out_.push_back({pos_});
    }

    void moveTo(StrokePoint p) {
        if (down_) {
            // The pen starts down, so moves before any code 1 still draw. The first such move
            // opens a stroke at the starting point.
            if (out_.empty()) out_.push_back({pos_});
            out_.back().push_back(p);
        }
        pos_ = p;
    }

    void moveBy(int dx, int dy) { moveTo({pos_.x + dx * scale_, pos_.y + dy * scale_}); }

    // An arc around the centre the current point and start angle imply.
    void arc(double r, double a0, double a1) {
        // The current point lies on the circle at angle a0, so the centre is r back along that
        // angle. One chord is drawn per π/16, at least 2: a quarter turn gives 8 chords, a full
        // circle 32.
        const StrokePoint centre{pos_.x - r * std::cos(a0), pos_.y - r * std::sin(a0)};
        const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) / (kPi / 16))));
        for (int k = 1; k <= steps; ++k) {
            const double t = a0 + (a1 - a0) * k / steps;
            moveTo({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
        }
    }

    // A straight move bent into an arc: bulge 127 is a half circle, positive to the left.
    void bulge(int dx, int dy, int b) {
        const StrokePoint end{pos_.x + dx * scale_, pos_.y + dy * scale_};
        if (b == 0 || (dx == 0 && dy == 0)) {
            moveTo(end);
            return;
        }
        // The bulge byte is 127 * tan(sweep / 4). 127 gives tan 1, a sweep of π, a half circle;
        // -127 gives the clockwise half circle.
        const double tanQuarter = b / 127.0;
        const double sweep = 4 * std::atan(tanQuarter);  // signed, counterclockwise positive
        const double cx = end.x - pos_.x, cy = end.y - pos_.y;
        const double chord = std::hypot(cx, cy);
        // r is half the chord over sin(half sweep). With dx = 2, dy = 0 and b = 127, the chord is
        // 2 * scale_ and r = scale_. toCentre is then 0, so the centre is the chord's midpoint.
        const double r = chord / (2 * std::sin(std::abs(sweep) / 2));
        // The centre lies on the chord's normal, to the left for a counterclockwise arc.
        const double midX = (pos_.x + end.x) / 2, midY = (pos_.y + end.y) / 2;
        const double toCentre = r * std::cos(sweep / 2) * (sweep > 0 ? 1 : -1);
        // (-cy, cx) / chord is the unit normal to the chord's left. A negative toCentre puts the
        // centre on the right for a clockwise arc.
        const StrokePoint centre{midX - cy / chord * toCentre, midY + cx / chord * toCentre};
        const double a0 = std::atan2(pos_.y - centre.y, pos_.x - centre.x);
        const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 16))));
        // Only intermediate points are computed. The last point is set exactly to `end`, so the
        // pen lands where the straight move would.
        for (int k = 1; k < steps; ++k) {
            const double t = a0 + sweep * k / steps;
            moveTo({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
        }
        moveTo(end);
    }

    const ShapeFile& file_;
    std::vector<Stroke>& out_;
    StrokePoint pos_;
    double scale_ = 1;
    bool down_ = true;
    std::vector<StrokePoint> stack_;
};

}  // namespace

std::vector<Stroke> shapeStrokes(const ShapeFile& file, const Shape& shape) {
    std::vector<Stroke> out;
    Pen pen(file, out);
    pen.run(shape, 0);
    // A pen put down and lifted without moving leaves a single point: nothing to draw.
    out.erase(std::remove_if(out.begin(), out.end(), [](const Stroke& s) { return s.size() < 2; }),
              out.end());
    return out;
}

}  // namespace arxhost::shapes
