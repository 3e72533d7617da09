// The host's window as `kestrovale gui` starts it (both modules and the LISP layer
// loaded), on a private settings store and a scratch folder, with helpers that act on
// its dialogs as a person does. Reports go to a viewer that does nothing.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "dialog_window.h"
#include "host_window.h"

class QWidget;

namespace kstv::window_test {

class WindowFixture {
  public:
    WindowFixture();
    ~WindowFixture();

    arxhost::window::HostWindow& window() { return *window_; }
    // The scratch folder (drawings copied there, job directories made there).
    QString folder() const { return scratch_.path(); }
    // Closes the window as a person does and opens it again on the same settings.
    void reopenWindow();
    // Copies an example drawing into the scratch folder; its new path.
    QString copyExample(const QString& name) const;

  private:
    void openWindow();

    QTemporaryDir scratch_;
    std::unique_ptr<arxhost::window::HostWindow> window_;
};

// The shown Qt dialog of toolkit dialog `templateId`, null when none is up.
arxhost::window::DialogWindow* shownDialog(int templateId);
// Runs `act` once dialog `templateId` shows (within `waitMs`); the handle says whether it
// did. Use it before starting the command that opens a modal dialog.
class WhenShown {
  public:
    WhenShown(int templateId, std::function<void(arxhost::window::DialogWindow&)> act,
              int waitMs = 20000);
    ~WhenShown();
    bool done() const { return *done_; }

  private:
    std::shared_ptr<bool> done_;
    std::shared_ptr<bool> alive_;
};

// A control of a dialog as its widget type; null when it has none of that type.
template <class W>
W* control(arxhost::window::DialogWindow& dialog, int id) {
    return qobject_cast<W*>(dialog.controlWidget(id));
}

// Clicks a check box or radio button on its box, as a person aims.
void clickBox(QWidget* w);

// Counts the pixels of an image that are not the background colour.
int drawnPixels(const QImage& image);

}  // namespace kstv::window_test
