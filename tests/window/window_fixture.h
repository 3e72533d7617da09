// The host's window as `kestrovale gui` starts it (both modules and the LISP layer
// loaded), on a private settings store and a scratch folder, with helpers that act on
// its dialogs as a person does. Reports go to a viewer that does nothing.
#pragma once

#include <QObject>
#include <QPointer>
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
    // Types a line into the command line and presses Enter.
    void type(const QString& line);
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
// Runs `act` once dialog `templateId` shows, at the next turn of the event loop after
// it appears (the event pump's, for a modeless window). Set it up before starting the
// command that opens the dialog; done() says whether it ran.
class WhenShown : public QObject {
  public:
    WhenShown(int templateId, std::function<void(arxhost::window::DialogWindow&)> act);
    ~WhenShown() override;
    bool done() const { return done_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void actWhenActive(QPointer<arxhost::window::DialogWindow> shown, int tries);

    int templateId_;
    std::function<void(arxhost::window::DialogWindow&)> act_;
    bool done_ = false;
    bool pending_ = false;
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
