/*
 * Opens the host window on a private settings store inside a scratch folder and provides helpers
 * that act on its dialogs as a person would. The constructor points the registry and temporary
 * files at the scratch folder before the window is built, so everything the window reads or writes
 * lands there. WhenShown watches Show events across the whole application and acts only once its
 * dialog is up and has the keyboard.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "SH_registry.h"
#include "arxhost/render.h"
#include "arxhost/session.h"
#include "arxhost/ui_services.h"
#include "command_line.h"

namespace kstv::window_test {

WindowFixture::WindowFixture() {
    // Everything the window keeps goes into the scratch folder.
    const QByteArray store = (scratch_.path() + "/settings.sqlite3").toUtf8();
    // Set before openWindow so the new window reads its settings from the scratch store.
    setenv("ARXHOST_REGISTRY", store.constData(), 1);
    setenv("TMPDIR", scratch_.path().toUtf8().constData(), 1);
    arxhost::setViewerProgram("/bin/true");
    arxhost::setBrowserProgram("/bin/true");
    WriteSettingInt("OutputLocationType", 3);
    WriteSettingString("OutputLocationDir", (scratch_.path() + "/").toStdString());
    openWindow();
    window_->resize(1000, 700);
}

void WindowFixture::reopenWindow() {
    // Closing before destroying lets the window go through its close path, which the size and
    // layout test checks after reopening.
    window_->close();
    window_.reset();
    openWindow();
}

void WindowFixture::openWindow() {
    window_ = std::make_unique<arxhost::window::HostWindow>();
    window_->show();
    auto& session = window_->session();
    session.loadModule(KSTV_MODULES_DIR "/kstv_calc.arx");
    session.loadModule(KSTV_MODULES_DIR "/kstv_ui.arx");
    session.addStartupLisp(KSTV_LISP_FILE);
    // Runs after the modules and startup LISP are in place, so the tabs match the session's
    // documents.
    window_->syncDocuments();
}

WindowFixture::~WindowFixture() { window_.reset(); }

QString WindowFixture::copyExample(const QString& name) const {
    const QString to = scratch_.path() + "/" + name;
    QFile::copy(QString(KSTV_EXAMPLES_DIR "/") + name, to);
    return to;
}

arxhost::window::DialogWindow* shownDialog(int templateId) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<arxhost::window::DialogWindow*>(w);
        // Hidden dialogs are skipped; the first visible one with the template is returned.
        if (d && d->isVisible() && d->arxWindow() && d->arxWindow()->templateId == templateId)
            return d;
    }
    return nullptr;
}

WhenShown::WhenShown(int templateId, std::function<void(arxhost::window::DialogWindow&)> act)
    : templateId_(templateId), act_(std::move(act)) {
    qApp->installEventFilter(this);
}

WhenShown::~WhenShown() { qApp->removeEventFilter(this); }

bool WhenShown::eventFilter(QObject* watched, QEvent* event) {
    auto* dialog = qobject_cast<arxhost::window::DialogWindow*>(watched);
    // Any pending_ or done_ state stops a second Show from scheduling the action again, so it runs
    // once.
    if (event->type() != QEvent::Show || !dialog || done_ || pending_ || !dialog->arxWindow() ||
        dialog->arxWindow()->templateId != templateId_)
        return false;
    // Acting inside the show would act before the toolkit has finished showing it.
    pending_ = true;
    actWhenActive(dialog, 0);
    // Returning false lets the Show reach the dialog as usual.
    return false;
}

void WhenShown::actWhenActive(QPointer<arxhost::window::DialogWindow> shown, int tries) {
    // The first try waits one turn of the event loop and later tries wait 10 ms each, so after 100
    // tries, about a second, it acts anyway.
    QTimer::singleShot(tries == 0 ? 0 : 10, this, [this, shown, tries] {
        // The QPointer is null once the dialog is destroyed; clearing pending_ lets a later Show
        // try again.
        if (!shown || !shown->isVisible() || !shown->arxWindow()) {
            pending_ = false;
            return;
        }
        // A person acts on the window once it has the keyboard.
        if (!shown->isActiveWindow() && tries < 100) return actWhenActive(shown, tries + 1);
        pending_ = false;
        // Set before act_ runs, since the action may open further windows that pass through this
        // filter.
        done_ = true;
        act_(*shown);
    });
}

// x = 6 aims at the indicator near the left edge, at mid-height.
void clickBox(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }

int drawnPixels(const QImage& image) {
    const QRgb background =
        0xFF000000u | arxhost::render::backgroundRgb(arxhost::render::Background::Dark);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != background;
    return n;
}

void WindowFixture::type(const QString& line) {
    QLineEdit* input = window().commandLine().input();
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
}

}  // namespace kstv::window_test
