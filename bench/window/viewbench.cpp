// Frames per second of the window's drawing view, offscreen: a drawing is read, its
// display list built once, then frames are painted as a person pans and zooms. Prints
// key=value lines for run_bench.sh.
//
// usage: kstv_viewbench DRAWING [--size WxH] [--frames N]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <functional>

#include "arxhost/dbdatabase.h"
#include "drawing_view.h"

using arxhost::window::DrawingView;

namespace {

// Paints `frames` frames, calling `step` before each; answers frames per second and the
// primitives the last frame painted.
double framesPerSecond(DrawingView& view, int frames, const std::function<void(int)>& step,
                       std::size_t& painted) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        step(i);
        view.paintFrame();
    }
    painted = view.lastPainted();
    return frames / (clock.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kstv_viewbench DRAWING [--size WxH] [--frames N]\n");
        return 2;
    }
    int width = 1280, height = 800, frames = 30;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0 &&
            std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            continue;
        if (std::strcmp(argv[i], "--frames") == 0 && (frames = std::atoi(argv[i + 1])) > 0)
            continue;
        std::fprintf(stderr, "kstv_viewbench: bad option %s\n", argv[i]);
        return 2;
    }
    AcDbDatabase db(false, true);
    QElapsedTimer clock;
    clock.start();
    if (db.readDwgFile(argv[1], _SH_DENYNO) != Acad::eOk) {
        std::fprintf(stderr, "kstv_viewbench: %s: %s\n", argv[1], db.lastErrorMessage().c_str());
        return 1;
    }
    std::printf("read_seconds=%.3f\n", clock.nsecsElapsed() / 1e9);

    clock.restart();
    DrawingView view(&db);
    view.resize(width, height);
    view.zoomExtents();
    std::printf("build_seconds=%.3f\n", clock.nsecsElapsed() / 1e9);
    std::printf("primitives=%zu\n", view.primitiveCount());

    std::size_t painted = 0;
    const QPointF centre(width / 2.0, height / 2.0);
    // The whole drawing, panned back and forth.
    double fps = framesPerSecond(
        view, frames, [&](int i) { view.panBy(QPointF(i % 2 ? -40 : 40, 0)); }, painted);
    std::printf("pan_extents_fps=%.2f\npan_extents_painted=%zu\n", fps, painted);
    // Zooming in about the centre, 10 % a step, then out again.
    fps = framesPerSecond(
        view, frames, [&](int i) { view.zoomAt(centre, i < frames / 2 ? 1.1 : 1 / 1.1); }, painted);
    std::printf("zoom_fps=%.2f\n", fps);
    // A close-up of a sixteenth of the drawing's width where it is busiest, panned.
    QPointF busiest = centre;
    std::size_t most = 0;
    for (int gx = 1; gx < 8; gx += 2) {
        for (int gy = 1; gy < 8; gy += 2) {
            const QPointF at(width * gx / 8.0, height * gy / 8.0);
            view.zoomExtents();
            view.zoomAt(at, 16);
            view.paintFrame();
            if (view.lastPainted() > most) most = view.lastPainted(), busiest = at;
        }
    }
    view.zoomExtents();
    view.zoomAt(busiest, 16);
    fps = framesPerSecond(
        view, frames, [&](int i) { view.panBy(QPointF(i % 2 ? -40 : 40, 25)); }, painted);
    std::printf("pan_close_fps=%.2f\npan_close_painted=%zu\n", fps, painted);
    return 0;
}
