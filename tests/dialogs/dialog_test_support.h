// Shared fixture of the dialog toolkit tests: the test tree's resource folder made
// current, a scripted front end built from a script text, and the test dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arxhost/dialog.h"
#include "arxhost/dialog_frontend.h"
#include "arxhost/dialogs.h"
#include "arxhost/resbuf.h"
#include "scripted_frontend.h"

namespace dialog_test {

class DialogFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Installs a scripted front end answering from `text`.
    arxhost::ScriptedFrontEnd& useScript(const std::string& text);
    // Record lines that start with `prefix`.
    std::vector<std::string> recorded(const std::string& prefix) const;

    HINSTANCE module_ = nullptr;
    HINSTANCE previous_ = nullptr;
    arxhost::ScriptedFrontEnd* script_ = nullptr;
};

// Dialog 900: every kind of control, members exchanged both ways, a log of the
// notifications it handled.
class TestDialog : public arxhost::Dialog {
  public:
    explicit TestDialog(HWND owner = nullptr);

    std::string name;
    double precision = 0.5;
    int tick = 0;
    int choice = -1;
    int side = -1;
    std::vector<std::string> events;
    arxhost::Rgb swatch{255, 0, 0};

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onHelp() override;
    void onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) override;
};

// Dialog 901: a modeless progress window; Cancel destroys it, as a job's progress
// window does, and the job sees it gone.
class ProgressDialog : public arxhost::Dialog {
  public:
    ProgressDialog() : Dialog(901) {}
    bool cancelled = false;

  protected:
    void onCancel() override;
};

}  // namespace dialog_test
