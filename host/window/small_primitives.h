// Primitives a few pixels across, drawn straight into the frame's pixels: at that size a
// one-pixel line without smoothing looks as the smoothed one does, and it costs a tiny
// part of a stroke through cairo (a big drawing seen whole is mostly such primitives).
#pragma once

#include <QImage>

#include "arxhost/render.h"

namespace arxhost::window {

class SmallPrimitives {
  public:
    SmallPrimitives(QImage& image, const render::View& view, render::Background background);
    // Draws one primitive with the lines between its points (arcs through a few chords,
    // a text as the line it stands on).
    void draw(const render::DisplayList& list, const render::Primitive& p);
    // One pixel of a display-list colour.
    void dot(render::Pt pixel, render::Rgb colour) { put(pixel, resolve(colour)); }

  private:
    QRgb resolve(render::Rgb colour) const {
        return 0xFF000000u | render::resolveColor(colour, background_);
    }
    void line(render::Pt a, render::Pt b, QRgb colour);
    void put(render::Pt a, QRgb colour);

    // The pixels, taken once: QImage's own accessors check for sharing at every call.
    QRgb* pixels_;
    qsizetype stride_;  // pixels a row
    int width_, height_;
    const render::View& view_;
    render::Background background_;
};

}  // namespace arxhost::window
