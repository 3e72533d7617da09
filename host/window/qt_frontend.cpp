/*
 * Serves the dialog toolkit through Qt. Each toolkit window gets a DialogWindow when it is
 * created, kept in a map keyed by the window and dropped when the window is destroyed; the show,
 * redraw and modal calls look the dialog up there and do nothing for a window without one. A modal
 * run spins the application's events until the window ends, dies or the front end is abandoned,
 * while pump lets a long job serve events at most once every 15 ms. Message boxes and choosers
 * answer with the toolkit's result codes, and notes, display updates and dialog actions go out
 * through settable callbacks.
 */
#include "qt_frontend.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "arxhost/adscodes.h"
#include "arxhost/resources.h"
#include "color_palette.h"
#include "dialog_window.h"

namespace arxhost::window {
namespace {

// How long the event pump lets a job work between two turns of serving events: often
// enough for a window that follows the mouse, rare enough not to slow the job.
constexpr qint64 kPumpIntervalMs = 15;

// The file types a file dialog offers for the extension the caller gives. Drawings are
// kept in DXF files whatever their extension says, so a drawing chooser offers both.
QString fileFilter(const FileRequest& r) {
    QStringList filters;
    const QString ext = QString::fromStdString(r.extension).toLower();
    if (ext == "dwg" || ext == "dxf")
        filters << "Drawings (*.dwg *.DWG *.dxf *.DXF)";
    else if (!ext.isEmpty())
        filters << QString("%1 files (*.%2 *.%3)").arg(ext.toUpper(), ext, ext.toUpper());
    // Flag bit 4, or a caller with no extension, adds the catch-all filter; otherwise extension
    // "txt" offers only "TXT files (*.txt *.TXT)".
    if ((r.flags & 4) != 0 || filters.isEmpty()) filters << "All files (*)";
    return filters.join(";;");
}

}  // namespace

QtFrontEnd::QtFrontEnd(QWidget* mainWindow) : mainWindow_(mainWindow) { lastPump_.start(); }

QtFrontEnd::~QtFrontEnd() {
    // QPointer is null for dialogs Qt has already deleted, so only dialogs still alive are deleted
    // here.
    for (auto& [window, dialog] : dialogs_)
        if (dialog) delete dialog.data();
}

DialogWindow* QtFrontEnd::dialogOf(const ArxWindow& window) const {
    const auto it = dialogs_.find(&window);
    return it == dialogs_.end() ? nullptr : it->second.data();
}

QWidget* QtFrontEnd::parentFor(const ArxWindow& window) const {
    // A window owned by another toolkit window stacks over that window's dialog; an owner without
    // a dialog, or no owner, falls back to the main window.
    if (window.owner) {
        if (DialogWindow* owner = dialogOf(*window.owner)) return owner;
    }
    return mainWindow_.data();
}

void QtFrontEnd::windowCreated(ArxWindow& window) {
    // The module that creates the window has made its resources current.
    auto* dialog = new DialogWindow(window, arxhostCurrentResourceModule(), parentFor(window));
    // The lambda reads afterAction at each call, so a handler set after the dialog exists still
    // hears its actions.
    dialog->afterAction = [this] {
        if (afterAction) afterAction();
    };
    dialogs_[&window] = dialog;
}

void QtFrontEnd::windowShown(ArxWindow& window) {
    DialogWindow* dialog = dialogOf(window);
    if (!dialog) return;
    dialog->refresh();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->refresh();  // the focus goes where the toolkit has it once the window shows
}

void QtFrontEnd::windowRedrawn(ArxWindow& window) {
    DialogWindow* dialog = dialogOf(window);
    if (!dialog) return;
    dialog->refresh();
    dialog->repaint();
}

void QtFrontEnd::windowDestroyed(ArxWindow& window) {
    const auto it = dialogs_.find(&window);
    if (it == dialogs_.end()) return;
    if (DialogWindow* dialog = it->second.data()) {
        dialog->detach();
        // Later: the dialog may be destroyed from inside one of its own widgets' signals.
        dialog->deleteLater();
    }
    dialogs_.erase(it);
}

void QtFrontEnd::runModal(ArxWindow& window) {
    DialogWindow* dialog = dialogOf(window);
    if (!dialog) return;
    dialog->setWindowModality(Qt::ApplicationModal);
    windowShown(window);
    // Each pass waits for an event, and the loop checks again after every batch because a dialog
    // action may end or destroy the window.
    while (window.alive() && !window.ended && !abandoned_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Looked up again, since windowDestroyed may have erased the dialog while events ran.
    if (DialogWindow* still = dialogOf(window)) still->hide();
}

void QtFrontEnd::pump() {
    // Calls less than 15 ms apart return at once, so a job that pumps in a tight loop pays only
    // for reading the timer.
    if (lastPump_.elapsed() < kPumpIntervalMs) return;
    // A counter, so nested pumps set off by the events served below keep pumping() true until the
    // outer one ends.
    ++pumping_;
    for (auto& [window, dialog] : dialogs_)
        if (dialog && dialog->isVisible()) dialog->refresh();
    // Serves events for at most 10 ms; the timer restarts afterwards, so the next pump waits a
    // full interval from here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    --pumping_;
    lastPump_.restart();
}

int QtFrontEnd::messageBox(const MessageBoxRequest& r) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The high nibble picks the icon and the low nibble the buttons; values not listed give no
    // icon and a single OK.
    switch (r.type & 0xF0) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Escape answers Cancel or No where the box has one, so dismissing the box picks the cautious
    // answer.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (r.type & 0x0F) {
        case MB_OKCANCEL:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MB_YESNO:
            buttons = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
        case MB_YESNOCANCEL:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        default:
            break;
    }
    QWidget* parent = r.owner ? parentFor(*r.owner) : mainWindow_.data();
    QMessageBox box(icon, QString::fromStdString(r.caption), QString::fromStdString(r.text),
                    buttons, parent);
    box.setObjectName("message-box");
    box.setEscapeButton(escape);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return 0;
    }
}

int QtFrontEnd::pickFile(const FileRequest& r, std::string& path) {
    const QString title = QString::fromStdString(r.title);
    const QString start = QString::fromStdString(r.defaultName);
    const QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    // Flag bit 1 asks for a save dialog, otherwise an open dialog; both use Qt's own dialog rather
    // than the platform's.
    const QString chosen = (r.flags & 1) != 0
                               ? QFileDialog::getSaveFileName(mainWindow_, title, start,
                                                              fileFilter(r), nullptr, options)
                               : QFileDialog::getOpenFileName(mainWindow_, title, start,
                                                              fileFilter(r), nullptr, options);
    // An empty choice means the person cancelled, and the caller's path keeps its value.
    if (chosen.isEmpty()) return RTCAN;
    path = chosen.toStdString();
    return RTNORM;
}

int QtFrontEnd::pickFolder(const std::string& title, std::string& folder) {
    // The folder passed in is where the chooser starts, and it is overwritten only when the person
    // picks one.
    const QString chosen = QFileDialog::getExistingDirectory(
        mainWindow_, QString::fromStdString(title), QString::fromStdString(folder),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return RTCAN;
    folder = chosen.toStdString();
    return RTNORM;
}

int QtFrontEnd::pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) {
    ColorPalette palette(initialIndex, allowByLayerBlock, mainWindow_);
    if (palette.exec() != QDialog::Accepted) return RTCAN;
    chosen = palette.chosenIndex();
    return RTNORM;
}

void QtFrontEnd::programStarted(const ProgramStart& start) {
    // A program that started without an error prints nothing.
    if (!start.error.empty()) note(start.what + ": " + start.error);
}

void QtFrontEnd::updateDisplay() {
    if (displayUpdate) displayUpdate();
}

void QtFrontEnd::note(const std::string& text) {
    // Without a sink, the base front end handles the note.
    if (noteSink)
        noteSink(text);
    else
        FrontEnd::note(text);
}

}  // namespace arxhost::window
