// A toolkit window shown as a Qt dialog: one widget per control of its template, placed
// in pixels from the template's dialog units and the dialog font. The toolkit's window
// (ArxWindow) holds the state; the widgets show it, and what a person does to them goes
// back as the toolkit's actions (typing, clicking, focus, Enter, Escape, help key).
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>

#include "arxhost/dialog_frontend.h"

class QWidget;

namespace arxhost::window {

// Dialog units to pixels as the dialog font gives them: a horizontal unit is a quarter of
// the font's average character width, a vertical one an eighth of its height.
struct DialogUnits {
    double x = 1.5;
    double y = 1.625;
    QRect toPixels(const Rect& r) const;
    int pixelsX(int units) const;
    int pixelsY(int units) const;
};
DialogUnits dialogUnitsOf(const QFont& font);
// The font a template names; a family this system lacks is replaced by its sans serif.
QFont dialogFont(const std::string& name, int pointSize);

class DialogWindow : public QDialog {
    Q_OBJECT
  public:
    // `module` is where pictures and cursors of the template are found.
    DialogWindow(ArxWindow& window, HINSTANCE module, QWidget* parent);

    ArxWindow* arxWindow() const { return window_; }
    // The window's control `id` as a widget (null when it has none).
    QWidget* controlWidget(int id) const;
    const DialogUnits& units() const { return units_; }
    // Shows the toolkit's state of the window and its controls.
    void refresh();
    // The toolkit window is gone; nothing more is sent to it.
    void detach();
    // Called after each action a person did here (the main window redraws its views).
    std::function<void()> afterAction;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void build(HINSTANCE module);
    QWidget* makeControl(const ControlState& control, HINSTANCE module);
    // Runs one action on the toolkit window, then shows the result.
    void act(const std::function<void(ArxWindow&)>& action);
    void focusMoved(QWidget* now);

    ArxWindow* window_;
    DialogUnits units_;
    std::map<int, QPointer<QWidget>> widgets_;
    bool refreshing_ = false;
};

}  // namespace arxhost::window
