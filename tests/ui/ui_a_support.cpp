/*
 * Builds the shared test fixture. SetUp gives each test a fresh temporary folder, a settings store
 * inside it, batch mode and an empty dialog script, and TearDown undoes all of this. start()
 * creates a batch session whose printed output collects in `output`, which eval and takeOutput
 * empty again. script writes a script file that points the dialog front end's transcript at
 * record.txt in the test folder, and record and recorded read that file back. Quoted and the two
 * box-line helpers build lines exactly as the transcript writes them, so tests can compare whole
 * lines.
 */
#include "ui_a_support.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "SH_registry.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/dialogs.h"
#include "arxhost/registry.h"

namespace uitest {

// The module path is the build-time KSTV_MODULES_DIR plus the module's file name.
std::string ModulePath() { return std::string(KSTV_MODULES_DIR) + "/kstv_ui.arx"; }
fs::path FixturesDir() { return KSTV_FIXTURES_DIR; }
fs::path ResourcesDir() {
    // The resources lie three levels above the fixtures folder; weakly_canonical removes the ".."
    // steps even when part of the path does not exist.
    return fs::weakly_canonical(FixturesDir() / ".." / ".." / ".." / "resources" / "kstv_ui");
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Each quote or backslash gets a leading backslash, a newline becomes \n and a tab becomes \t,
    // so a"b becomes "a\"b" and the record stays one line per entry; all other bytes are copied
    // unchanged.
    for (char ch : text) {
        if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\t')
            out += "\\t";
        else
            out += ch;
    }
    return out + "\"";
}

std::string ErrorBoxLine(const std::string& text) {
    // An error box always names the main window as its owner, whatever window is in front.
    return "message \"Kestrovale error\" error owner main window: " + Quoted(text);
}

std::string InfoBoxLine(const std::string& text, const std::string& owner) {
    // The owner is inserted without quotes, for example "dialog 145" or the default "main window".
    return "message \"Kestrovale\" owner " + owner + ": " + Quoted(text);
}

void UiTest::SetUp() {
    // The process id and the test name keep parallel runs and separate tests from sharing a
    // folder.
    dir = fs::temp_directory_path() /
          ("kstv-ui-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same id and name is cleared before it is reused.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Never the user's own settings store.
    arxhostSetRegistryPath((dir / "registry.sqlite3").c_str());
    arxhostSetBatchMode(true);
    // Loading an empty script right away points the transcript at this test's record.txt, so the
    // record covers the whole test.
    script("");
    // These current job and document names persist across tests and are cleared so none carries
    // over.
    CurrentJobDir().clear();
    CurrentDocName().clear();
}

void UiTest::TearDown() {
    // The status window is closed, and the resource module unregistered, before the module state
    // that refers to them is reset.
    CloseStatusWindow();
    UiModuleState& state = UiState();
    // A resource module is registered only by useDirectState, so unregistering is skipped when
    // none was registered.
    if (state.resources) arxhostUnregisterResourceModule(state.resources);
    state = UiModuleState{};
    SetSettingsErrorHook({});
    session.reset();
    arxhostSetRegistryPath(nullptr);
    std::error_code ec;
    // The working directory is moved out of the test folder before the folder is removed; the
    // error_code overloads keep TearDown from throwing.
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir, ec);
}

arxhost::Session& UiTest::start() {
    arxhost::SessionOptions options;
    options.batch = true;
    // All session output is appended here until takeOutput or eval empties it.
    options.output = [this](std::string_view text) { output += text; };
    session = std::make_unique<arxhost::Session>(options);
    return *session;
}

void UiTest::useDirectState() {
    UiModuleState& state = UiState();
    state = UiModuleState{};
    // The module folder ends with "/" so file names can be appended to it directly.
    state.moduleFolder = ResourcesDir().string() + "/";
    state.resources =
        arxhostRegisterResourceModule(ModulePath().c_str(), ResourcesDir().string().c_str());
    state.mainWindow = adsw_acadMainWnd();
    SetSettingsModuleFolder(state.moduleFolder);
    SetSettingsErrorHook(ReportSettingsFailure);
}

void UiTest::script(const std::string& text) {
    const fs::path path = dir / "dialogs.script";
    std::ofstream out(path);
    // The file is rewritten on each call: the transcript line comes first, then /bin/true as
    // viewer and browser so launches succeed without opening anything, then the test's own lines.
    out << "transcript " << Quoted((dir / "record.txt").string()) << "\n"
        << "viewer \"/bin/true\"\nbrowser \"/bin/true\"\n"
        << text << "\n";
    out.close();
    std::string error;
    // A failing ASSERT here returns only from script and not from the calling test.
    ASSERT_TRUE(arxhostLoadDialogScript(path.c_str(), error)) << error;
}

std::vector<std::string> UiTest::record() const {
    std::vector<std::string> lines;
    std::ifstream in(dir / "record.txt");
    // When record.txt does not exist the stream fails at once and the result is empty.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> UiTest::recorded(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : record())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

std::string UiTest::takeOutput() { return std::exchange(output, {}); }

std::string UiTest::eval(const std::string& expression) {
    // Earlier output is discarded so that only what this expression prints is returned; trailing
    // newlines are removed, so "1\n" becomes "1".
    takeOutput();
    session->evalLisp(expression);
    std::string out = takeOutput();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string UiTest::copyJob(const std::string& name, const std::vector<std::string>& only) {
    const fs::path to = dir / name;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(FixturesDir() / "job")) {
        const std::string file = entry.path().filename().string();
        // An empty `only` copies every fixture file; copy_file without options fails when the
        // target exists, so each job name can be copied once per test.
        if (!only.empty() && std::find(only.begin(), only.end(), file) == only.end()) continue;
        fs::copy_file(entry.path(), to / file);
    }
    return to.string() + "/";
}

int UiTest::readInt(const std::string& setting) {
    int value = -12345;
    // The value is returned even when the read fails; the EXPECT records the failure together with
    // the setting's name.
    EXPECT_EQ(ReadSettingInt(setting, value), 1) << setting;
    return value;
}

void UiTest::writeInt(const std::string& setting, int value) {
    EXPECT_EQ(WriteSettingInt(setting, value), 1) << setting;
}

}  // namespace uitest
