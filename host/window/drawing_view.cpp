#include "drawing_view.h"

#include <cairo.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <limits>

#include "db/db_impl.h"
#include "render/output.h"
#include "render/text_metrics.h"
#include "runtime/view.h"
#include "small_primitives.h"

namespace arxhost::window {
namespace {

constexpr render::Background kBackground = render::Background::Dark;
// A primitive whose bounds are smaller than this many pixels both ways is one pixel.
constexpr double kTinyPixels = 1.0;
// One smaller than this both ways is drawn without smoothing, straight into the pixels.
constexpr double kSmallPixels = 8.0;
// A text goes that way (as the line it stands on) only when it is lower than this: a
// letter of a few pixels can still be read.
constexpr double kSmallTextPixels = 3.0;
// A frame that shows more primitives than this is drawn without smoothing altogether: so
// dense a picture looks the same, and smoothing would double the time of each frame.
constexpr std::size_t kDenseFrame = 50'000;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};

}  // namespace

DrawingView::DrawingView(AcDbDatabase* db, QWidget* parent)
    : QWidget(parent), db_(db), metrics_(std::make_unique<render::TextMetrics>()) {
    setObjectName("drawing-view");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
    view_.width = std::max(1, width());
    view_.height = std::max(1, height());
    refreshIfChanged();
}

DrawingView::~DrawingView() = default;

std::size_t DrawingView::primitiveCount() const { return list_ ? list_->primitives().size() : 0; }

render::Extents DrawingView::extents() const {
    return list_ ? list_->extents() : render::Extents{};
}

bool DrawingView::refreshIfChanged() {
    if (!db_) return false;
    const std::uint64_t changes = db_->impl().changes;
    const bool rebuilt = changes != builtAt_;
    if (rebuilt) {
        builtAt_ = changes;
        rebuild();
    }
    const bool zoomed = followSavedView();
    if (!viewSet_) zoomExtents();
    if (rebuilt || zoomed) update();
    return rebuilt;
}

void DrawingView::rebuild() {
    auto list = std::make_unique<render::DisplayList>();
    render::walkModelSpace(db_, *list, {});
    const auto prims = list->primitives();
    bounds_.resize(prims.size() * 4);
    constexpr double kFar = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < prims.size(); ++i) {
        double* b = &bounds_[i * 4];
        if (prims[i].kind == render::PrimitiveKind::InfiniteLine) {
            b[0] = b[1] = -kFar;
            b[2] = b[3] = kFar;
            continue;
        }
        const render::Extents e = list->bounds(prims[i]);
        b[0] = e.minX;
        b[1] = e.minY;
        b[2] = e.maxX;
        b[3] = e.maxY;
    }
    list_ = std::move(list);
}

bool DrawingView::followSavedView() {
    // A ZOOM command (or a module) changes the view the drawing keeps; the window follows.
    const View saved = readActiveView(*db_);
    if (saved.center.x == savedCenterX_ && saved.center.y == savedCenterY_ &&
        saved.height == savedHeight_)
        return false;
    const bool first = savedHeight_ == 0;
    savedCenterX_ = saved.center.x;
    savedCenterY_ = saved.center.y;
    savedHeight_ = saved.height;
    // The view a drawing is opened with is its extents, as in its pictures.
    if (first || !(saved.height > 0) || !(saved.width > 0)) return false;
    const AcGePoint3d centre =
        displayToWorld(saved, AcGePoint3d(saved.center.x, saved.center.y, 0), false);
    view_.scale = std::min(view_.width / saved.width, view_.height / saved.height);
    view_.x0 = centre.x - view_.width / 2.0 / view_.scale;
    view_.y0 = centre.y - view_.height / 2.0 / view_.scale;
    viewSet_ = true;
    fitted_ = false;
    return true;
}

void DrawingView::zoomExtents() {
    render::Extents all = list_ ? list_->extents() : render::Extents{};
    if (all.empty()) all = render::Extents{0, 0, 12, 9};
    view_ = render::fitView(all, view_.width, view_.height);
    viewSet_ = true;
    fitted_ = true;
    update();
}

void DrawingView::zoomAt(QPointF pixel, double factor) {
    if (!(factor > 0)) return;
    const double wx = pixel.x() / view_.scale + view_.x0;
    const double wy = (view_.height - pixel.y()) / view_.scale + view_.y0;
    const double scale = view_.scale * factor;
    if (!(scale > 1e-300) || !(scale < 1e300)) return;
    view_.scale = scale;
    fitted_ = false;
    view_.x0 = wx - pixel.x() / scale;
    view_.y0 = wy - (view_.height - pixel.y()) / scale;
    update();
}

void DrawingView::panBy(QPointF pixels) {
    view_.x0 -= pixels.x() / view_.scale;
    view_.y0 += pixels.y() / view_.scale;
    fitted_ = false;
    update();
}

void DrawingView::setSize(int width, int height) {
    // The centre stays where it is.
    const double cx = view_.x0 + view_.width / 2.0 / view_.scale;
    const double cy = view_.y0 + view_.height / 2.0 / view_.scale;
    view_.width = std::max(1, width);
    view_.height = std::max(1, height);
    view_.x0 = cx - view_.width / 2.0 / view_.scale;
    view_.y0 = cy - view_.height / 2.0 / view_.scale;
}

QImage DrawingView::paintFrame() {
    QImage image(view_.width, view_.height, QImage::Format_RGB32);
    const render::Rgb bg = render::backgroundRgb(kBackground);
    image.fill(QColor::fromRgb(static_cast<QRgb>(bg)));
    if (!list_) {
        lastPainted_ = 0;
        return image;
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create_for_data(
        image.bits(), CAIRO_FORMAT_RGB24, image.width(), image.height(),
        static_cast<int>(image.bytesPerLine())));
    // The frame before tells how dense this one is (a view moves in small steps).
    const bool dense = lastPainted_ > kDenseFrame;
    auto context = [&] {
        cairo_t* c = cairo_create(surface.get());
        render::preparePainting(c);
        if (dense) cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        return c;
    };
    std::unique_ptr<cairo_t, ContextDeleter> cr(context());
    lastPainted_ = 0;

    // The part of the drawing the view shows, and a pixel's size in drawing units.
    const double pixel = 1.0 / view_.scale;
    const double minX = view_.x0 - pixel, minY = view_.y0 - pixel;
    const double maxX = view_.x0 + (view_.width + 1) * pixel;
    const double maxY = view_.y0 + (view_.height + 1) * pixel;
    const double tiny = kTinyPixels * pixel, small = kSmallPixels * pixel;
    const double smallText = kSmallTextPixels * pixel;
    SmallPrimitives direct(image, view_, kBackground);
    // Cairo and the direct writes take turns on the same pixels, in drawing order: each
    // hands the surface over as cairo asks (flush before writing, mark dirty after).
    bool cairoLast = false;
    const auto prims = list_->primitives();
    const double* b = bounds_.data();
    for (std::size_t i = 0; i < prims.size(); ++i, b += 4) {
        if (b[2] < minX || b[0] > maxX || b[3] < minY || b[1] > maxY) continue;
        const render::Primitive& p = prims[i];
        ++lastPainted_;
        const double w = b[2] - b[0], h = b[3] - b[1];
        const bool text = p.kind == render::PrimitiveKind::Text;
        if (w < small && h < (text ? smallText : small) &&
            p.kind != render::PrimitiveKind::InfiniteLine) {
            if (cairoLast) cairo_surface_flush(surface.get());
            cairoLast = false;
            if (w < tiny && h < tiny)
                direct.dot(view_.toPixel({(b[0] + b[2]) / 2.0, (b[1] + b[3]) / 2.0}), p.color);
            else
                direct.draw(*list_, p);
            continue;
        }
        if (!cairoLast) cairo_surface_mark_dirty(surface.get());
        cairoLast = true;
        render::paintPrimitive(cr.get(), *list_, p, view_, kBackground, *metrics_);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            // One bad primitive must not blank the rest of the frame.
            cr.reset(context());
        }
    }
    cr.reset();
    cairo_surface_flush(surface.get());
    return image;
}

void DrawingView::paintEvent(QPaintEvent*) {
    if (view_.width != width() || view_.height != height()) {
        setSize(width(), height());
        if (fitted_) zoomExtents();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, paintFrame());
}

void DrawingView::resizeEvent(QResizeEvent*) {
    setSize(width(), height());
    if (fitted_ || !viewSet_) zoomExtents();
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomAt(event->position(), std::pow(1.25, steps));
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        dragging_ = true;
        lastDrag_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    panBy(at - lastDrag_);
    lastDrag_ = at;
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        zoomExtents();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = true;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DrawingView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        if (!dragging_) unsetCursor();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

}  // namespace arxhost::window
