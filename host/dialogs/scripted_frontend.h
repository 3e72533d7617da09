// The scripted front end: answers every dialog from a dialog script and keeps a
// record of what a person would have seen (dialogs with their controls, message
// boxes, pickers, program starts, paint calls), for tests and batch runs.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "arxhost/dialog_frontend.h"
#include "script.h"

namespace arxhost {

class ScriptedFrontEnd : public FrontEnd {
  public:
    explicit ScriptedFrontEnd(DialogScript script);

    // Opens the script's transcript file; false with the reason.
    bool openTranscript(std::string& error);

    const std::vector<std::string>& record() const { return record_; }
    // Script mistakes met while running (an action on a disabled control...).
    const std::vector<std::string>& errors() const { return errors_; }
    // Script blocks no dialog has used yet.
    std::size_t unusedBlocks() const;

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
    void note(const std::string& text) override;

  private:
    struct Pending {
        HWND window;
        int turns;
        ScriptBlock block;
    };

    void add(const std::string& line);
    void snapshot(ArxWindow& w, const char* event);
    void runActions(ArxWindow& w, const ScriptBlock& block);
    bool takeBlock(int dialogId, bool modeless, ScriptBlock& block);

    std::vector<ScriptBlock> blocks_;
    std::vector<bool> used_;
    PickerAnswers answers_;
    std::vector<Pending> pending_;
    std::vector<std::string> record_;
    std::vector<std::string> errors_;
    std::string transcriptPath_;
    std::ofstream transcript_;
};

// A text with quotes and line breaks escaped, in double quotes.
std::string quoted(const std::string& text);

}  // namespace arxhost
