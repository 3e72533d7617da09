// Dialog scripts: the reader's errors, loading from a file, the transcript.
#include "script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialog_test_support.h"

namespace dialog_test {
namespace {

TEST(DialogScript, MistakesAreReportedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"dialog\n", "line 1: dialog takes a dialog id"},
        {"dialog x\n", "line 1: dialog takes a dialog id"},
        {"modeless 5 after 0\n",
         "line 1: modeless takes a dialog id and optionally after N (N at least 1)"},
        {"modeless 5 later 2\n",
         "line 1: modeless takes a dialog id and optionally after N (N at least 1)"},
        {"click 3\n", "line 1: \"click\" belongs inside a dialog block"},
        {"# note\ndialog 5\n  jump 3\n", "line 3: unknown action \"jump\""},
        {"dialog 5\n  set 1000\n", "line 2: \"set\" takes 2 arguments"},
        {"dialog 5\n  set x \"a\"\n", "line 2: \"x\" is not a whole number"},
        {"dialog 5\n  set 1000 \"open\n", "line 2: a quoted text is not closed"},
        {"dialog 5\n  paint 7 hard\n",
         "line 2: paint takes a control id and optionally \"pressed\""},
        {"color 300\n", "line 1: a colour is an index 0 to 256 or cancel"},
        {"answer maybe\n", "line 1: a message box answer is ok, cancel, yes or no"},
        {"end\n", "line 1: end without dialog"},
        {"dialog 5\n transcript \"x\"\n", "line 2: transcript belongs outside dialog blocks"},
    };
    for (const auto& c : cases) {
        // A fresh script and error string for each case keep one case's leftovers out of the next.
        arxhost::DialogScript script;
        std::string error;
        EXPECT_FALSE(arxhost::parseDialogScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(DialogScript, QuotesCommentsAndBlocks) {
    arxhost::DialogScript script;
    std::string error;
    ASSERT_TRUE(arxhost::parseDialogScript(R"(viewer "/usr/bin/true"
file "/a \"b\"\\c" # answered before any dialog
dialog 101
  set 1000 "C:\\x\ny"   # a comment
end
modeless 141 after 4
  click 2
color 7
)",
                                           script, error))
        << error;
    EXPECT_EQ(script.viewer, "/usr/bin/true");
    ASSERT_EQ(script.answers.size(), 1u);  // color 7 belongs to the modeless block
    EXPECT_EQ(script.answers[0].args[0], "/a \"b\"\\c");
    ASSERT_EQ(script.blocks.size(), 2u);
    EXPECT_EQ(script.blocks[0].actions[0].args[1], "C:\\x\ny");
    EXPECT_TRUE(script.blocks[1].modeless);
    EXPECT_EQ(script.blocks[1].afterTurns, 4);
    // The modeless block has no end line, so it runs on to the end of the script and takes both
    // click 2 and color 7.
    EXPECT_EQ(script.blocks[1].actions.size(), 2u);
}

class ScriptFiles : public DialogFixture {
  protected:
    void TearDown() override {
        // The per-process folder is removed before the base fixture puts its own state back.
        std::filesystem::remove_all(dir_);
        DialogFixture::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir_);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    // The process id in the name keeps test runs in separate processes from sharing a folder.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("kstv_script_" + std::to_string(::getpid()));
};

TEST_F(ScriptFiles, ALoadedScriptAnswersDialogsAndWritesItsTranscript) {
    const std::string transcript = (dir_ / "record.txt").string();
    const std::string path =
        write("run.dlg", "transcript \"" + transcript + "\"\ndialog 900\n set 1000 \"abc\"\n ok\n");
    std::string error;
    // On success, loading installs a front end answering from the file and opens the transcript
    // named inside it.
    ASSERT_TRUE(arxhostLoadDialogScript(path.c_str(), error)) << error;
    TestDialog d;
    // The script puts "abc" into control 1000 and presses OK, so doModal returns IDOK and the
    // exchange copies the text into name.
    EXPECT_EQ(d.doModal(), IDOK);
    EXPECT_EQ(d.name, "abc");
    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    // The transcript must begin with the shown line, which carries the caption from template 900.
    EXPECT_EQ(text.str().rfind("dialog 900 \"Toolkit test\" shown\n", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("dialog 900 ended OK\n"), std::string::npos);
}

TEST_F(ScriptFiles, AScriptThatCannotBeReadLeavesTheFrontEndAlone) {
    arxhost::FrontEnd* before = &arxhost::frontEnd();
    std::string error;
    // A file that cannot be read gives an error naming the path, with no prefix.
    EXPECT_FALSE(arxhostLoadDialogScript((dir_ / "none.dlg").c_str(), error));
    EXPECT_EQ(error, "cannot read the dialog script " + (dir_ / "none.dlg").string());
    const std::string bad = write("bad.dlg", "dialog 1\n  wave\n");
    EXPECT_FALSE(arxhostLoadDialogScript(bad.c_str(), error));
    // Reader errors and transcript errors are prefixed with the script's path.
    EXPECT_EQ(error, bad + ": line 2: unknown action \"wave\"");
    const std::string noTranscript = write("t.dlg", "transcript \"/nonexistent/dir/t.txt\"\n");
    EXPECT_FALSE(arxhostLoadDialogScript(noTranscript.c_str(), error));
    EXPECT_EQ(error, noTranscript + ": cannot write the transcript /nonexistent/dir/t.txt");
    // None of the three failed loads replaced the front end that was current before them.
    EXPECT_EQ(&arxhost::frontEnd(), before);
}

}  // namespace
}  // namespace dialog_test
