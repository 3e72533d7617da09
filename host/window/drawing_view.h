// A document's model space on screen: the renderer's display list painted with the
// pictures' look (dark background), with zoom about the cursor, panning and zoom to
// extents. The list is built once per change of the database; each frame paints only
// what lies in the view, and what is smaller than a pixel as one pixel.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "arxhost/render.h"

class AcDbDatabase;

namespace arxhost::render {
class TextMetrics;
}

namespace arxhost::window {

class DrawingView : public QWidget {
    Q_OBJECT
  public:
    explicit DrawingView(AcDbDatabase* db, QWidget* parent = nullptr);
    ~DrawingView() override;

    AcDbDatabase* database() const { return db_; }
    // Builds the display list again when the database changed since it was last built,
    // and follows a view the drawing was zoomed to meanwhile. True when it rebuilt.
    bool refreshIfChanged();
    // Shows the whole drawing.
    void zoomExtents();
    // Zooms by `factor` (above 1: closer) keeping the drawing point under `pixel` still.
    void zoomAt(QPointF pixel, double factor);
    // Moves the drawing by a number of pixels.
    void panBy(QPointF pixels);
    const render::View& view() const { return view_; }
    std::size_t primitiveCount() const;
    // Bounds of what the display list draws (empty before the first build).
    render::Extents extents() const;
    // Paints one frame into an image of the widget's size (what paintEvent shows).
    QImage paintFrame();
    // How many primitives the last frame painted.
    std::size_t lastPainted() const { return lastPainted_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void rebuild();
    bool followSavedView();
    void setSize(int width, int height);

    AcDbDatabase* db_;
    std::unique_ptr<render::DisplayList> list_;
    std::unique_ptr<render::TextMetrics> metrics_;
    // Bounds of each primitive as minX, minY, maxX, maxY (infinite lines: unbounded).
    // Doubles: a drawing far from the origin seen close up needs their precision.
    std::vector<double> bounds_;
    render::View view_;
    std::uint64_t builtAt_ = ~std::uint64_t{0};
    double savedCenterX_ = 0, savedCenterY_ = 0, savedHeight_ = 0;
    bool viewSet_ = false;
    // The view shows the extents and keeps showing them as the widget changes size,
    // until the person zooms or pans.
    bool fitted_ = false;
    QPoint lastDrag_;
    bool dragging_ = false;
    bool spaceHeld_ = false;
    std::size_t lastPainted_ = 0;
};

}  // namespace arxhost::window
