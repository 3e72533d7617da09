// The back ends: what they share (pixel geometry of primitives) and their entry points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arxhost/render.h"

struct _cairo;

namespace arxhost::render {

class TextMetrics;

// Points along an ellipse arc (in whatever space its vectors are), n + 1 of them.
std::vector<Pt> flattenEllipse(Pt c, Pt u, Pt v, double t0, double t1, int n);
// The same into `out`, whose memory a caller painting many arcs uses again.
void flattenEllipse(Pt c, Pt u, Pt v, double t0, double t1, int n, std::vector<Pt>& out);
// The part of a ray or construction line inside the view, in pixels; none when it misses.
std::optional<std::pair<Pt, Pt>> clipInfiniteLine(const DisplayList& list, const Primitive& p,
                                                  const View& view);
// Whether a primitive can show in the view at all.
bool mayShow(const DisplayList& list, const Primitive& p, const View& view);
// The same question for every primitive of a list: when the view holds the whole list
// (the usual picture of a drawing's extents) only primitives without any finite point
// are left out, which takes no bounds to find.
class ShowTest {
  public:
    ShowTest(const DisplayList& list, const View& view);
    bool operator()(const Primitive& p) const;

  private:
    const DisplayList& list_;
    const View& view_;
    bool holdsAll_;
};
// The affine map (a b c d e f, as SVG and cairo take it) from text space with y down to
// pixels.
struct TextMatrix {
    double a, b, c, d, e, f;
    double capPixels;  // cap height in pixels, along the text's up axis
};
TextMatrix textMatrix(const TextRun& run, const View& view);

// The dash pattern of a line in pixels as on-off lengths (even count, starting with a
// dash; 0 draws a dot); empty for a continuous line or one too fine to show as dashed.
std::vector<double> pixelDashes(const DisplayList& list, const Primitive& p, const View& view);

// Pixel coordinates beyond this reach break cairo's fixed-point paths; the PNG writer clips
// to a box this far around the picture.
inline constexpr double kPixelReach = 1e5;
// Clips a segment to the box; false when nothing of it is inside.
bool clipSegment(Pt& a, Pt& b, double x0, double y0, double x1, double y1);
// Clips a closed ring to the box (Sutherland-Hodgman).
std::vector<Pt> clipRing(const std::vector<Pt>& ring, double x0, double y0, double x1, double y1);

// The PNG look on any cairo context: preparePainting sets the pen and font once, then
// paintPrimitive draws one primitive through `view` (a window paints its view this way).
void preparePainting(_cairo* cr);
void paintPrimitive(_cairo* cr, const DisplayList& list, const Primitive& p, const View& view,
                    Background bg, const TextMetrics& metrics);

// Each writes the display list through `view`; false with `error` set when it cannot.
// The SVG writer formats on two threads from `twoThreadsFrom` primitives on (same bytes).
inline constexpr std::size_t kSvgTwoThreadsFrom = 1u << 16;
bool writeSvg(const DisplayList& list, const View& view, Background bg, const TextMetrics& metrics,
              const std::string& path, std::string& error,
              std::size_t twoThreadsFrom = kSvgTwoThreadsFrom);
// The PNG writer paints in two bands on two threads from `twoThreadsFrom` primitives on
// (same pixels).
inline constexpr std::size_t kPngTwoThreadsFrom = 1u << 16;
bool writePng(const DisplayList& list, const View& view, Background bg, const TextMetrics& metrics,
              const std::string& path, std::string& error,
              std::size_t twoThreadsFrom = kPngTwoThreadsFrom);

}  // namespace arxhost::render
