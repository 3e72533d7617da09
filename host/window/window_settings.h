// The main window's size, place and the layout of its docks and toolbars, kept in the
// host's settings store (Software\Arxhost\Window) between runs.
#pragma once

#include <QByteArray>

namespace arxhost::window {

struct WindowLayout {
    QByteArray geometry;  // QWidget::saveGeometry
    QByteArray state;     // QMainWindow::saveState
};

// Empty arrays when nothing is stored or the store cannot be read.
WindowLayout loadWindowLayout();
// False when the store cannot be written.
bool saveWindowLayout(const WindowLayout& layout);

}  // namespace arxhost::window
