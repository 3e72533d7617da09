// A button its dialog paints (colour swatches): each paint asks the toolkit window to
// draw it through a canvas that works in dialog units.
#pragma once

#include <QAbstractButton>

namespace arxhost::window {

class DialogWindow;

class OwnerDrawButton : public QAbstractButton {
    Q_OBJECT
  public:
    OwnerDrawButton(DialogWindow& dialog, int id, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DialogWindow& dialog_;
    int id_;
};

}  // namespace arxhost::window
