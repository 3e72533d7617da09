// The colour dialog: the 255 colours of the host's colour index as a palette (the nine
// standard colours, the 240 shades by hue, the six greys), ByLayer and ByBlock when the
// caller allows them, and the chosen index.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace arxhost::window {

class ColorPalette : public QDialog {
    Q_OBJECT
  public:
    ColorPalette(int initialIndex, bool allowByLayerBlock, QWidget* parent);
    int chosenIndex() const { return chosen_; }
    // The swatch of an index (1..255), for tests and keyboard users.
    QPushButton* swatch(int index) const;

  private:
    void choose(int index);
    QPushButton* makeSwatch(int index);

    int chosen_;
    QLabel* shown_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace arxhost::window
