// The window-system front end of the dialog toolkit: dialogs as Qt dialogs, message
// boxes, file and folder choosers and the colour palette as Qt's windows. Modal dialogs
// run a nested event loop; the event pump repaints modeless windows and serves their
// buttons while a job works.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <map>

#include "arxhost/dialog_frontend.h"

class QWidget;

namespace arxhost::window {

class DialogWindow;

class QtFrontEnd : public FrontEnd {
  public:
    // `mainWindow` owns the dialogs whose owner is the host's main window.
    explicit QtFrontEnd(QWidget* mainWindow);
    ~QtFrontEnd() override;

    void runModal(ArxWindow& window) override;
    void pump() override;
    void windowCreated(ArxWindow& window) override;
    void windowShown(ArxWindow& window) override;
    void windowRedrawn(ArxWindow& window) override;
    void windowDestroyed(ArxWindow& window) override;
    int messageBox(const MessageBoxRequest& request) override;
    int pickFile(const FileRequest& request, std::string& path) override;
    int pickFolder(const std::string& title, std::string& folder) override;
    int pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) override;
    void programStarted(const ProgramStart& start) override;
    void updateDisplay() override;
    void note(const std::string& text) override;

    // The Qt dialog of a toolkit window, null when it has none.
    DialogWindow* dialogOf(const ArxWindow& window) const;
    // Whether the event pump is serving events now (a job is half-way through its work).
    bool pumping() const { return pumping_ > 0; }
    // Ends every modal loop at once (the application is quitting).
    void abandon() { abandoned_ = true; }

    // After each action a person did in a dialog.
    std::function<void()> afterAction;
    // When a module asks for the drawings on screen to be brought up to date.
    std::function<void()> displayUpdate;
    // Notes for the person: the main window prints them on its command line.
    std::function<void(const std::string&)> noteSink;

  private:
    QWidget* parentFor(const ArxWindow& window) const;

    QPointer<QWidget> mainWindow_;
    std::map<const ArxWindow*, QPointer<DialogWindow>> dialogs_;
    QElapsedTimer lastPump_;
    int pumping_ = 0;
    bool abandoned_ = false;
};

}  // namespace arxhost::window
