/*
 * Drives a Session from a docked command line and shows each open document's model space in a tab.
 * A QtFrontEnd is installed as the global front end for the window's lifetime, with hooks to
 * redraw views and print notes. A typed line either answers a prompt that askUser's nested event
 * loop is waiting on, or, once any multi-line LISP expression is whole, goes to runLine, which
 * marks the window busy while the command runs. After each command and on a timer, syncDocuments
 * matches the tabs to the document manager's open documents.
 */
#include "host_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "arxhost/dbdatabase.h"
#include "arxhost/docman.h"
#include "arxhost/lisp.h"
#include "arxhost/session.h"
#include "command_line.h"
#include "completion.h"
#include "drawing_view.h"
#include "qt_frontend.h"
#include "window_settings.h"

namespace arxhost::window {
namespace {

// How often the window looks for documents opened or changed outside a command line
// it ran (a check of a counter per document when nothing changed).
constexpr int kPollMs = 250;

// The LISP layer's user commands, as the menu and the toolbar offer them.
struct MenuCommand {
    const char* label;
    const char* command;
    bool onToolBar;
};
// Each entry's action runs its command string as a typed command line; the flagged ones also
// appear on the toolbar.
constexpr MenuCommand kCommands[] = {
    {"&Compare drawings...", "Kestrovale-Compare", true},
    {"&Basic comparison", "KSTV_UI_FAST", false},
    {"&Open results...", "Kestrovale-Open", true},
    {"Results of the last &job", "Kestrovale-Results", false},
    {"&Visibility...", "Kestrovale-Visibility", true},
    {"&Summary report", "Kestrovale-Summary", true},
    {"&Table report", "Kestrovale-Tables", false},
    {"&Preferences...", "Kestrovale-Preferences", true},
    {"&Help", "Kestrovale-Help", false},
    {"&About Kestrovale", "Kestrovale-About", false},
};

// Wraps a path in double quotes and puts a backslash before each quote and backslash, so a path
// with spaces stays one argument: C:\x y becomes "C:\\x y".
QString quotedPath(const QString& path) {
    QString out = "\"";
    for (QChar c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The command line exists before the front end and the session, because their output and note
// hooks print to it from the start.
HostWindow::HostWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("host-window");
    setWindowTitle("Kestrovale - arxhost");
    commandLine_ = new CommandLine(this);
    auto owned = std::make_unique<QtFrontEnd>(this);
    frontEnd_ = owned.get();
    // The previous front end is kept so the destructor can put it back.
    previousFrontEnd_ = setFrontEnd(std::move(owned));
    frontEnd_->afterAction = [this] {
        if (!frontEnd_->pumping()) refreshViews();
    };
    // A module that asks for it has its changes on screen at once, even half-way through
    // a command.
    frontEnd_->displayUpdate = [this] {
        refreshViews();
        if (DrawingView* view = activeView()) view->repaint();
    };
    frontEnd_->noteSink = [this](const std::string& text) {
        commandLine_->print(QString::fromStdString(text) + "\n");
    };

    SessionOptions options;
    options.output = [this](std::string_view text) {
        commandLine_->print(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    // A command that asks for input blocks here until a line is entered or the entry is cancelled.
    options.input = [this](std::string_view prompt) { return askUser(prompt); };
    session_ = std::make_unique<Session>(options);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("documents");
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    setCentralWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, &HostWindow::tabChosen);
    // Closing a tab closes its document as the CLOSE command does (asking about changes).
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (busy_) return;
        // Selecting the tab first makes tabChosen activate its document, so CLOSE acts on that
        // document.
        tabs_->setCurrentIndex(index);
        runLine("CLOSE");
    });

    auto* dock = new QDockWidget("Command line", this);
    dock->setObjectName("command-dock");
    dock->setWidget(commandLine_);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {170}, Qt::Vertical);
    commandLine_->completions = [this] { return completionNames(session_->impl()); };
    connect(commandLine_, &CommandLine::lineEntered, this, &HostWindow::lineEntered);
    // Cancel drops a half-entered LISP expression. If a prompt is waiting, the cleared answer
    // makes askUser return no value; otherwise the cancel is only echoed and the prompt reset.
    connect(commandLine_, &CommandLine::cancelled, this, [this] {
        pending_.clear();
        if (answerLoop_) {
            answer_.reset();
            answerLoop_->quit();
        } else {
            commandLine_->print("*Cancel*\n");
            commandLine_->setPrompt(QString::fromStdString(session_->commandPrompt()));
        }
    });
    commandLine_->setPrompt(QString::fromStdString(session_->commandPrompt()));

    buildMenu();
    statusBar();
    resize(1100, 760);
    const WindowLayout layout = loadWindowLayout();
    if (!layout.geometry.isEmpty()) restoreGeometry(layout.geometry);
    if (!layout.state.isEmpty()) restoreState(layout.state);

    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (!busy_) syncDocuments();
    });
    poll_->start(kPollMs);
    syncDocuments();
    commandLine_->input()->setFocus();
}

HostWindow::~HostWindow() {
    poll_->stop();
    // The front end is abandoned, and later replaced by the previous one, only if it is still the
    // installed one; a front end installed since then is left in place.
    const bool ours = &arxhost::frontEnd() == frontEnd_;
    if (ours) frontEnd_->abandon();
    // The views show the session's databases: they go first.
    while (tabs_->count() > 0) {
        QWidget* view = tabs_->widget(0);
        tabs_->removeTab(0);
        delete view;
    }
    session_.reset();
    if (ours) setFrontEnd(std::move(previousFrontEnd_));
}

void HostWindow::buildMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* open = file->addAction("&Open drawing...");
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, "Open drawing", QString(), "Drawings (*.dxf *.DXF *.dwg *.DWG);;All files (*)",
            nullptr, QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty()) runLine("OPEN " + quotedPath(path));
    });
    // Open and the menu commands are collected so setBusy disables them while a command runs; Exit
    // and Zoom extents stay usable.
    commandActions_ << open;
    file->addSeparator();
    QAction* quit = file->addAction("E&xit");
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("&View");
    QAction* extents = view->addAction("Zoom &extents");
    connect(extents, &QAction::triggered, this, [this] {
        if (DrawingView* v = activeView()) v->zoomExtents();
    });

    QMenu* menu = menuBar()->addMenu("&Kestrovale");
    menu->setObjectName("kestrovale-menu");
    toolBar_ = addToolBar("Kestrovale");
    toolBar_->setObjectName("kestrovale-toolbar");
    for (const MenuCommand& c : kCommands) {
        QAction* a = menu->addAction(c.label);
        a->setData(QString(c.command));
        a->setToolTip(QString(c.command));
        const QString command = c.command;
        connect(a, &QAction::triggered, this, [this, command] { runLine(command); });
        if (c.onToolBar) toolBar_->addAction(a);
        commandActions_ << a;
    }
}

// Matches the command case-insensitively against the data of each collected action; null when none
// matches.
QAction* HostWindow::menuAction(const QString& command) const {
    for (QAction* a : commandActions_)
        if (a->data().toString().compare(command, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

DrawingView* HostWindow::activeView() const {
    return qobject_cast<DrawingView*>(tabs_->currentWidget());
}

void HostWindow::setBusy(bool busy) {
    // busy_ counts begins and ends, so the actions and tabs come back only when every
    // setBusy(true) has been matched by a setBusy(false).
    busy_ += busy ? 1 : -1;
    const bool idle = busy_ == 0;
    for (QAction* a : commandActions_) a->setEnabled(idle);
    tabs_->tabBar()->setEnabled(idle);
    statusBar()->showMessage(idle ? QString() : QString("Running a command..."));
}

void HostWindow::lineEntered(const QString& line) {
    // While askUser's loop runs, every entered line is the answer, even in the middle of a
    // command.
    if (answerLoop_) {
        answer_ = line.toStdString();
        answerLoop_->quit();
        return;
    }
    if (busy_) return;  // a job works; only its prompts take lines
    // An expression may span lines; the command line reads on until it is whole.
    const QString text = pending_.isEmpty() ? line : pending_ + "\n" + line;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith('(') &&
        LispEnvironment::checkInput(text.toStdString()) == LispInput::Incomplete) {
        commandLine_->print((pending_.isEmpty() ? commandLine_->prompt() + " " : QString()) + line +
                            "\n");
        pending_ = text;
        commandLine_->setPrompt("(_>");
        return;
    }
    const bool continued = !pending_.isEmpty();
    pending_.clear();
    // Continuation lines were echoed one by one, so only this last one is echoed here before the
    // normal prompt returns.
    if (continued) {
        commandLine_->print(line + "\n");
        commandLine_->setPrompt(QString::fromStdString(session_->commandPrompt()));
    }
    runLine(text);
}

void HostWindow::runLine(const QString& line) {
    if (busy_) return;
    if (!line.contains('\n')) commandLine_->print(commandLine_->prompt() + " " + line + "\n");
    setBusy(true);
    session_->runLine(line.toStdString());
    setBusy(false);
    // A command may have opened, closed or switched documents.
    syncDocuments();
    commandLine_->setPrompt(QString::fromStdString(session_->commandPrompt()));
    // Closing waits for the event loop, so it happens after this call has returned; by then busy_
    // is back to zero and closeEvent accepts.
    if (session_->quitRequested()) QTimer::singleShot(0, this, &QWidget::close);
}

std::optional<std::string> HostWindow::askUser(std::string_view prompt) {
    const QString before = commandLine_->prompt();
    const QString shown = QString::fromUtf8(prompt.data(), static_cast<qsizetype>(prompt.size()));
    commandLine_->setPrompt(shown);
    // The nested loop keeps the window live while the command waits. lineEntered sets answer_ and
    // quits it, and cancel quits it with answer_ cleared, so an empty optional means cancelled.
    QEventLoop loop;
    answerLoop_ = &loop;
    answer_.reset();
    loop.exec();
    answerLoop_ = nullptr;
    if (answer_)
        commandLine_->print(shown.trimmed() + " " + QString::fromStdString(*answer_) + "\n");
    commandLine_->setPrompt(before);
    return answer_;
}

void HostWindow::syncDocuments() {
    // syncing_ makes tabChosen return early on the currentChanged signals raised by the tab
    // changes below, and stops a nested sync.
    if (syncing_) return;
    syncing_ = true;
    AcApDocManager* manager = acDocManagerPtr();
    std::vector<AcApDocument*> open;
    if (manager) {
        std::unique_ptr<AcApDocumentIterator> it(manager->newAcApDocumentIterator());
        for (; it && !it->done(); it->step()) open.push_back(it->document());
    }
    // Views of documents that closed go first: their databases are gone.
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        auto* view = qobject_cast<DrawingView*>(tabs_->widget(i));
        const bool stays = std::any_of(open.begin(), open.end(), [view](AcApDocument* d) {
            return view && d->database() == view->database();
        });
        if (stays) continue;
        tabs_->removeTab(i);
        delete view;
    }
    AcApDocument* active = manager ? manager->mdiActiveDocument() : nullptr;
    for (AcApDocument* doc : open) {
        int at = -1;
        for (int i = 0; i < tabs_->count(); ++i) {
            auto* view = qobject_cast<DrawingView*>(tabs_->widget(i));
            if (view && view->database() == doc->database()) at = i;
        }
        // A document without a view gets a new tab. Its title is set just below along with those
        // of existing tabs, which also picks up renames.
        if (at < 0) at = tabs_->addTab(new DrawingView(doc->database(), tabs_), QString());
        tabs_->setTabText(at, QString::fromUtf8(doc->docTitle()));
        tabs_->setTabToolTip(at, QString::fromUtf8(doc->fileName()));
        // The active document's tab becomes current, which follows a switch made by a command.
        if (doc == active) tabs_->setCurrentIndex(at);
    }
    if (active)
        setWindowTitle(QString("Kestrovale - [%1]").arg(QString::fromUtf8(active->docTitle())));
    syncing_ = false;
    refreshViews();
}

void HostWindow::refreshViews() {
    // Only the view on screen is rebuilt; the others when they come to the front. A
    // command may have closed its document since the tabs were last synced: its database
    // is gone, and the view waits for the next sync to be removed.
    DrawingView* view = activeView();
    AcApDocManager* manager = acDocManagerPtr();
    if (view && manager && manager->document(view->database())) view->refreshIfChanged();
}

void HostWindow::tabChosen(int index) {
    // Tab changes made during a sync are ignored, and so is index -1, which comes when the last
    // tab goes.
    if (syncing_ || index < 0) return;
    auto* view = qobject_cast<DrawingView*>(tabs_->widget(index));
    if (!view) return;
    AcApDocManager* manager = acDocManagerPtr();
    AcApDocument* doc = manager ? manager->document(view->database()) : nullptr;
    if (!doc) return;  // closed; the next sync removes its tab
    // Choosing a tab makes its document the manager's active one, unless it already is.
    if (doc != manager->mdiActiveDocument()) manager->activateDocument(doc);
    view->refreshIfChanged();
    setWindowTitle(QString("Kestrovale - [%1]").arg(tabs_->tabText(index)));
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // A command in the middle of its work cannot be left half done.
    if (busy_) {
        commandLine_->print("A command is running; it has to end before the window closes.\n");
        event->ignore();
        return;
    }
    // The layout is saved only when the close goes ahead; the constructor loads it again.
    saveWindowLayout({saveGeometry(), saveState()});
    event->accept();
}

}  // namespace arxhost::window
