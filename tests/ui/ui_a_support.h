// Shared fixture of the entry, helper, open, markup and overlay tests: a batch session
// with its output captured, a private settings store, a scripted dialog front end
// whose record is read back, and job directories copied from the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/session.h"

namespace uitest {

namespace fs = std::filesystem;

// The built module, its folder and the source tree's resources.
std::string ModulePath();
fs::path FixturesDir();
fs::path ResourcesDir();

// A text as the dialog record writes it: in double quotes, line breaks as \n.
std::string Quoted(const std::string& text);
// The record line of a message box.
std::string ErrorBoxLine(const std::string& text);
std::string InfoBoxLine(const std::string& text, const std::string& owner = "main window");

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    arxhost::Session& start();
    // Sets up this binary's own copy of the module state as a load would (resources of
    // the source tree, help file in the source tree, main window, settings hook).
    void useDirectState();
    // Makes the dialog front end answer from `text`; the record starts afresh.
    void script(const std::string& text);
    std::vector<std::string> record() const;
    // Record lines that start with `prefix`.
    std::vector<std::string> recorded(const std::string& prefix) const;
    std::string takeOutput();
    // The printed value of an expression in the current document.
    std::string eval(const std::string& expression);
    // A copy of the fixture job directory named `name` in the test folder, holding only
    // the listed files (all when empty); the path ends with "/".
    std::string copyJob(const std::string& name, const std::vector<std::string>& only = {});
    int readInt(const std::string& setting);
    void writeInt(const std::string& setting, int value);

    fs::path dir;
    std::string output;
    std::unique_ptr<arxhost::Session> session;
};

}  // namespace uitest
