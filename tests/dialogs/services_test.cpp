// Message boxes, the colour dialog behind acad_colordlg, viewer, browser and help starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "arxhost/lisp.h"
#include "arxhost/ui_services.h"
#include "dialog_test_support.h"

namespace dialog_test {
namespace {

class Services : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Using the process id and test name gives every test its own folder, created fresh here.
        dir_ = std::filesystem::temp_directory_path() /
               ("kstv_ui_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Setting a program to empty text brings back the default; the browser default is
        // xdg-open.
        arxhost::setViewerProgram("");
        arxhost::setBrowserProgram("");
        std::filesystem::remove_all(dir_);
        DialogFixture::TearDown();
    }
    // A program that writes how many arguments it got, and each one, to a file.
    std::string argumentRecorder() {
        const auto path = dir_ / "recorder";
        // The script writes to args.tmp and then renames it, so args appears only when it is
        // complete, and waitForArguments never reads it half written.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \""
                            << (dir_ / "args").string() << ".tmp\"\nmv \""
                            << (dir_ / "args").string() << ".tmp\" \"" << (dir_ / "args").string()
                            << "\"\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    std::string waitForArguments() {
        // Polls up to 500 times at 10 ms, about five seconds; if args never appears, the read
        // returns empty text and the comparison fails.
        for (int i = 0; i < 500 && !std::filesystem::exists(dir_ / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir_ / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir_;
};

TEST_F(Services, MessageBoxesAreRecordedWithOwnerIconAndAnswer) {
    // An MB_OK box uses none of the answers, so "no" goes to the second box and "yes" to the
    // third.
    useScript("answer no\nanswer yes\n");
    EXPECT_EQ(
        arxhostMessageBox(nullptr, "Cannot find a.dwg.", "Kestrovale error", MB_OK | MB_ICONERROR),
        IDOK);
    EXPECT_EQ(
        arxhostMessageBox(adsw_acadMainWnd(), "Replace?", "Question", MB_YESNO | MB_ICONQUESTION),
        IDNO);
    EXPECT_EQ(arxhostMessageBox(nullptr, "Go on?", "Question", MB_YESNOCANCEL), IDYES);
    const int before = arxhostUnansweredDialogs();
    // No answers remain, so this box and the next get IDNO and IDCANCEL, and each is counted as
    // unanswered.
    EXPECT_EQ(arxhostMessageBox(nullptr, "Again?", "Question", MB_YESNO), IDNO);
    EXPECT_EQ(arxhostMessageBox(nullptr, "Sure?", "Question", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(arxhostUnansweredDialogs(), before + 2);
    // A null owner is recorded as the main window, just like an explicit one; the icon word comes
    // from the MB_ICON flag and is left out when there is none.
    EXPECT_EQ(recorded("message"),
              (std::vector<std::string>{
                  R"(message "Kestrovale error" error owner main window: "Cannot find a.dwg.")",
                  R"(message "Question" question owner main window: "Replace?")",
                  R"(message "Question" owner main window: "Go on?")",
                  R"(message "Question" owner main window: "Again?")",
                  R"(message "Question" owner main window: "Sure?")",
              }));
}

TEST_F(Services, TheColourDialogAnswersAnIndexOrNil) {
    // Four answers, used one per call: 5, cancel, 256 and 0.
    useScript("color 5\ncolor cancel\ncolor 256\ncolor 0\n");
    arxhost::LispFunctionRegistry registry;
    arxhostDefineDialogLispFunctions(registry);
    const auto colordlg = registry.find("ACAD_COLORDLG");
    ASSERT_TRUE(colordlg);

    // (acad_colordlg 3 nil): offers 1..255 only.
    resbuf nil{nullptr, RTNIL, {}};
    // The argument chain is (3 nil); the trailing nil is the flag that narrows the choice to 1 to
    // 255.
    resbuf index{&nil, RTSHORT, {}};
    index.resval.rint = 3;
    auto reply = (*colordlg)(&index);
    ASSERT_EQ(reply.status, RTNORM);
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(reply.value->restype, RTSHORT);
    EXPECT_EQ(reply.value->resval.rint, 5);
    reply = (*colordlg)(&index);
    EXPECT_EQ(reply.status, RTNORM);
    // A cancel is still RTNORM, but it returns no value.
    EXPECT_FALSE(reply.value);  // cancelled: nil
    // 256 (by layer) is no answer when by-layer was not offered.
    reply = (*colordlg)(&index);
    EXPECT_FALSE(reply.value);
    // Without the flag, by block (0) may be chosen.
    index.rbnext = nullptr;
    reply = (*colordlg)(&index);
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(reply.value->resval.rint, 0);

    resbuf text{nullptr, RTSTR, {}};
    text.resval.rstring = const_cast<char*>("red");
    reply = (*colordlg)(&text);
    // A string argument is rejected as RTERROR, with the function named in the message.
    EXPECT_EQ(reply.status, RTERROR);
    EXPECT_EQ(reply.error, "acad_colordlg: bad argument type");
}

TEST_F(Services, TheViewerGetsThePathAsOneArgumentWithoutAShell) {
    auto& s = useScript("");
    arxhost::setViewerProgram(argumentRecorder());
    // The space, semicolon, $HOME and quotes would all change under a shell; the recorder must see
    // one argument with exactly this text.
    const std::string path = "/tmp/a b;echo $HOME 'x'.txt";
    std::string error;
    ASSERT_TRUE(arxhost::openInViewer(path, error)) << error;
    EXPECT_EQ(waitForArguments(), "1\n" + path + "\n");
    // The record names the program and the path, each passed through quoted.
    EXPECT_EQ(s.record().back(),
              "viewer " + arxhost::quoted(arxhost::viewerProgram()) + " " + arxhost::quoted(path));
}

TEST_F(Services, AProgramThatCannotStartIsReportedToTheCaller) {
    auto& s = useScript("");
    arxhost::setBrowserProgram((dir_ / "no-such-browser").string());
    std::string error;
    EXPECT_FALSE(arxhost::openInBrowser("https://example.org/", error));
    // The error ends with the system's text for a missing file.
    EXPECT_EQ(error, "cannot start " + (dir_ / "no-such-browser").string() +
                         ": No such file or directory");
    EXPECT_NE(s.record().back().find(" failed: cannot start "), std::string::npos);
    arxhost::setBrowserProgram("");
    EXPECT_EQ(arxhost::browserProgram(), "xdg-open");
}

TEST_F(Services, HelpOpensTheTopicPageOrNothing) {
    useScript("");
    // Help.chm is a folder here, and the part after "::" is looked up as a path inside it.
    std::filesystem::create_directories(dir_ / "Help.chm/reference");
    std::ofstream(dir_ / "Help.chm/reference/new.html") << "<p>new</p>";
    arxhost::setBrowserProgram(argumentRecorder());
    const std::string file = (dir_ / "Help.chm").string();

    std::string error;
    EXPECT_FALSE(arxhost::showHelpTopic(file + "::/reference/missing.html", error));
    EXPECT_EQ(error, "no help topic " + file + "/reference/missing.html");
    EXPECT_FALSE(arxhost::showHelpTopic((dir_ / "None.chm").string() + "::/a.html", error));
    EXPECT_EQ(error, "no help file " + (dir_ / "None.chm").string());
    // Neither failure started the browser, so the recorder wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "args"));

    ASSERT_TRUE(arxhost::showHelpTopic(file + "::/reference/new.html", error)) << error;
    EXPECT_EQ(waitForArguments(), "1\n" + file + "/reference/new.html\n");
    // All three calls are recorded, the two failures included.
    EXPECT_EQ(recorded("help").size(), 3u);
}

TEST_F(Services, PickersOutsideDialogsTakeTheScriptsAnswers) {
    useScript("file \"/d/a.dwg\"\nfolder \"/jobs/\"\nfolder cancel\n");
    resbuf result{};
    ASSERT_EQ(acedGetFileD("Select", "", "dwg", 4, &result), RTNORM);
    EXPECT_EQ(result.restype, RTSTR);
    EXPECT_STREQ(result.resval.rstring, "/d/a.dwg");
    // The caller owns the returned string and frees it.
    std::free(result.resval.rstring);
    // Nothing left for a second file dialog: cancelled, counted.
    const int before = arxhostUnansweredDialogs();
    EXPECT_EQ(acedGetFileD("Select", "", "dwg", 4, &result), RTCAN);
    EXPECT_EQ(arxhostUnansweredDialogs(), before + 1);
    // A null result pointer gives RTERROR.
    EXPECT_EQ(acedGetFileD("Select", "", "dwg", 4, nullptr), RTERROR);

    std::string folder = "unchanged";
    EXPECT_EQ(arxhostChooseFolder(nullptr, "Select directory", folder), RTNORM);
    // The trailing slash of "/jobs/" is removed.
    EXPECT_EQ(folder, "/jobs");
    EXPECT_EQ(arxhostChooseFolder(nullptr, "Select directory", folder), RTCAN);
    // A cancelled folder choice leaves the string as it was.
    EXPECT_EQ(folder, "/jobs");
}

}  // namespace
}  // namespace dialog_test
