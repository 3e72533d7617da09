// The console front end: draws a dialog as text (caption, then each control with its
// label, value and state) and reads what the person does, one action a line, in the
// words of a dialog script ("set 1000 /tmp/a.dwg", "click 1003", "ok").
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "arxhost/dialog_frontend.h"
#include "script.h"

namespace arxhost {

class ConsoleFrontEnd : public FrontEnd {
  public:
    ConsoleFrontEnd(std::istream& in, std::ostream& out);

    void runModal(ArxWindow& window) override;
    void pump() override;
    int messageBox(const MessageBoxRequest& request) override;
    int pickFile(const FileRequest& request, std::string& path) override;
    int pickFolder(const std::string& title, std::string& folder) override;
    int pickColor(int initialIndex, bool allowByLayerBlock, int& chosen) override;
    void programStarted(const ProgramStart& start) override;

    // Owner-drawn controls are painted for the picture, so the window is not const.
    void render(ArxWindow& window);

  private:
    // One line from the person; false at the end of the input.
    bool readLine(const std::string& prompt, std::string& line);
    // Reads and carries out one action; false at the end of the input.
    bool serve(ArxWindow& window);
    bool inputWaiting();

    std::istream& in_;
    std::ostream& out_;
    PickerAnswers answers_;  // answers typed ahead ("file /x.dwg" before "click 1003")
};

}  // namespace arxhost
