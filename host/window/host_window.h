// The host's main window: one tab per open document showing its model space, the
// docked command line, and the "Kestrovale" menu and toolbar whose entries send the
// LISP layer's commands as a user would type them. The window owns the session; the
// dialog toolkit shows its dialogs through the window-system front end while it lives.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QEventLoop;
class QTabWidget;
class QTimer;
class QToolBar;
class AcDbDatabase;

namespace arxhost {
class FrontEnd;
class Session;
}  // namespace arxhost

namespace arxhost::window {

class CommandLine;
class DrawingView;
class QtFrontEnd;

class HostWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    Session& session() { return *session_; }
    QtFrontEnd& frontEnd() { return *frontEnd_; }
    CommandLine& commandLine() { return *commandLine_; }
    QTabWidget& documents() { return *tabs_; }
    // The view of the active document, null when none is open.
    DrawingView* activeView() const;
    // The menu entry that sends `command` (as the menu shows it), null when none does.
    QAction* menuAction(const QString& command) const;
    // Whether a command runs now.
    bool busy() const { return busy_ > 0; }

    // Runs one command line as if typed (a LISP expression when it starts with "(").
    void runLine(const QString& line);
    // Takes the open documents into the tabs, and rebuilds the views whose drawings
    // changed (views are only rebuilt between commands or after a dialog action).
    void syncDocuments();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenu();
    void lineEntered(const QString& line);
    std::optional<std::string> askUser(std::string_view prompt);
    void setBusy(bool busy);
    void tabChosen(int index);
    void refreshViews();

    std::unique_ptr<FrontEnd> previousFrontEnd_;
    QtFrontEnd* frontEnd_ = nullptr;
    std::unique_ptr<Session> session_;
    CommandLine* commandLine_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QTimer* poll_ = nullptr;
    QList<QAction*> commandActions_;
    QString pending_;  // a LISP expression that continues on the next line
    // A prompt that waits for the user's answer.
    QPointer<QEventLoop> answerLoop_;
    std::optional<std::string> answer_;
    int busy_ = 0;
    bool syncing_ = false;
};

}  // namespace arxhost::window
