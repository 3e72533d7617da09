/*
 * Lets the toolkit window paint an owner-drawn button: each paint event wraps a QPainter in a
 * canvas that converts dialog units to pixels, then hands it, with the button's id and pressed
 * state, to the window.
 */
#include "owner_draw_button.h"

#include <QPainter>

#include "dialog_window.h"

namespace arxhost::window {
namespace {

// Paints in dialog units relative to the control's top left corner.
class PainterCanvas : public Canvas {
  public:
    PainterCanvas(QPainter& painter, const DialogUnits& units) : painter_(painter), units_(units) {}

    void fillRect(const Rect& rect, Rgb c) override {
        painter_.fillRect(units_.toPixels(rect), QColor(c.red, c.green, c.blue));
    }

    void drawEdge(const Rect& rect, Edge edge) override {
        const QRect r = units_.toPixels(rect).adjusted(0, 0, -1, -1);
        const QColor light(255, 255, 255), dark(128, 128, 128);
        // Raised gives white top and left edges with grey bottom and right ones; any other edge
        // swaps them, so the control looks pressed in.
        const QColor& topLeft = edge == Edge::Raised ? light : dark;
        const QColor& bottomRight = edge == Edge::Raised ? dark : light;
        painter_.setPen(topLeft);
        painter_.drawLine(r.topLeft(), r.topRight());
        painter_.drawLine(r.topLeft(), r.bottomLeft());
        painter_.setPen(bottomRight);
        painter_.drawLine(r.bottomLeft(), r.bottomRight());
        painter_.drawLine(r.topRight(), r.bottomRight());
    }

  private:
    QPainter& painter_;
    const DialogUnits& units_;
};

}  // namespace

OwnerDrawButton::OwnerDrawButton(DialogWindow& dialog, int id, QWidget* parent)
    : QAbstractButton(parent), dialog_(dialog), id_(id) {}

void OwnerDrawButton::paintEvent(QPaintEvent*) {
    ArxWindow* window = dialog_.arxWindow();
    // A dialog without a toolkit window leaves the button unpainted.
    if (!window) return;
    QPainter painter(this);
    PainterCanvas canvas(painter, dialog_.units());
    window->paint(id_, canvas, isDown());
}

}  // namespace arxhost::window
