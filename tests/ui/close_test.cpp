// Temporary-file clean-up: which files go when, the reports staying while a drawing is
// left, the current folder moved out of a job directory, the setting at unload deciding,
// and what is never touched: a folder no job made, and the files of open documents.
#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "SH_registry.h"
#include "UI_close.h"
#include "UI_commands.h"
#include "arxhost/registry.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

const std::vector<std::string> kReports = {"KSTV_SUM.TXT", "KSTV_TBL.TXT", "KSTV_EXT.DAT",
                                           "KSTV_CHG.CSV", "KSTV_CHG.JSON", "README.TXT"};

class CloseTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        useDirectState();
        TempDirList().clear();
    }
    void TearDown() override {
        TempDirList().clear();
        UiTest::TearDown();
    }
    // A job directory as it stands after its results were opened: the job's files, the
    // named marked-up drawings and their backups.
    std::string openedJob(const std::string& name) {
        const std::string job = copyJob(name);
        for (const char* kind : {"Old", "New", "Combined"})
            for (const char* ending : {".dwg", ".bak"})
                touch(job + "Kestrovale - " + kind + " drawing" + ending);
        return job;
    }
    static void touch(const std::string& path) { std::ofstream(path) << "0\nEOF\n"; }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> files(const std::string& directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(CloseTest, AsSoonAsPossibleDeletesTheDrawingsAndKeepsTheReports) {
    const std::string job = openedJob("a.CMP");
    EXPECT_EQ(DeleteJobFiles(job, false), 1);
    EXPECT_THAT(files(job), UnorderedElementsAreArray(kReports));
}

TEST_F(CloseTest, UnloadWithDeleteOnExitRemovesEveryJobOfTheRun) {
    writeInt("AutoDelFile", 1);
    const std::string first = openedJob("first.CMP");
    const std::string second = openedJob("second.CMP");
    AddTempDir(first);
    AddTempDir(second);
    AddTempDir(first);  // opened twice: the second pass finds nothing and does no harm
    EXPECT_EQ(CleanUpTempDirs(), 1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_THAT(TempDirList(), IsEmpty());
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(CloseTest, TheSettingAtUnloadDecides) {
    const std::string job = openedJob("a.CMP");
    AddTempDir(job);
    // Registered while the setting said never; at unload it says as soon as possible.
    writeInt("AutoDelFile", 0);
    EXPECT_EQ(CleanUpTempDirs(), 1);
    EXPECT_EQ(files(job).size(), 18u);
    EXPECT_THAT(TempDirList(), ElementsAre(job));
    for (int other : {3, -1}) {
        writeInt("AutoDelFile", other);
        EXPECT_EQ(CleanUpTempDirs(), 1);
        EXPECT_TRUE(fs::exists(job + "KSTV_NAD.DWG")) << other;
    }
    writeInt("AutoDelFile", 2);
    EXPECT_EQ(CleanUpTempDirs(), 1);
    EXPECT_FALSE(fs::exists(job));
}

TEST_F(CloseTest, FolderWithTheUsersDrawingsKeepsThemAndTheReports) {
    for (const char* drawing : {"plan.dwg", "plan.DXF"}) {
        const std::string job = openedJob(std::string(drawing) + ".CMP");
        touch(job + drawing);
        touch(job + "notes.txt");
        EXPECT_EQ(DeleteJobFiles(job, true), 1);
        std::vector<std::string> left = kReports;
        left.push_back(drawing);
        left.push_back("notes.txt");
        EXPECT_THAT(files(job), UnorderedElementsAreArray(left)) << drawing;
    }
}

TEST_F(CloseTest, FolderWithOtherFilesLosesTheReportsButStays) {
    const std::string job = openedJob("a.CMP");
    touch(job + "notes.txt");
    EXPECT_EQ(DeleteJobFiles(job, true), 1);
    EXPECT_THAT(files(job), ElementsAre("notes.txt"));
}

TEST_F(CloseTest, OnlyACurrentFolderInsideTheJobIsMovedToItsParent) {
    const struct {
        const char* current;  // below the test folder
        const char* after;
    } cases[] = {
        {"here.CMP", ""},
        // Its name starts like the job's; it is not inside it.
        {"here.CMP-notes", "here.CMP-notes"},
        {"elsewhere/deeper", "elsewhere/deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        const std::string job = openedJob("here.CMP");
        fs::create_directories(dir / c.current);
        fs::current_path(dir / c.current);
        EXPECT_EQ(DeleteJobFiles(job, true), 1);
        EXPECT_FALSE(fs::exists(job));
        EXPECT_EQ(fs::current_path(), *c.after ? dir / c.after : dir);
    }
}

// Folders that look like a job's to a careless eye: their files have a job's names.
class NotAJobTest : public CloseTest {
  protected:
    std::string usersFolder(const std::string& name) {
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        std::ofstream(folder / "README.TXT") << "Read me first: how to build the house.\n";
        for (const char* file : {"KSTV_SUM.TXT", "KSTV_TBL.TXT", "KSTV_EXT.DAT", "KSTV_NAD.DWG",
                                 "Kestrovale - Old drawing.dwg", "Kestrovale - Old drawing.bak"})
            std::ofstream(folder / file) << "the user's own " << file << "\n";
        return folder.string() + "/";
    }
};

TEST_F(NotAJobTest, NothingOfAFolderNoJobMadeIsRegisteredOrDeleted) {
    const std::string users = usersFolder("papers");
    const std::string usersNamedLikeAJob = usersFolder("papers.CMP");
    const std::string withoutReadme = openedJob("no-readme.CMP");
    fs::remove(withoutReadme + "README.TXT");
    openedJob("relative.CMP");
    fs::current_path(dir);
    const std::string relative = "relative.CMP/";
    const std::vector<std::string> folders = {
        users, usersNamedLikeAJob, withoutReadme, relative, "", "/"};
    std::map<std::string, std::vector<std::string>> before;
    for (const std::string& folder : {users, usersNamedLikeAJob, withoutReadme})
        before[folder] = files(folder);
    for (int autoDelete : {0, 1, 2}) {
        SCOPED_TRACE(autoDelete);
        writeInt("AutoDelFile", autoDelete);
        for (const std::string& folder : folders) {
            AddTempDir(folder);
            EXPECT_THAT(TempDirList(), IsEmpty()) << folder;
            EXPECT_EQ(DeleteJobFiles(folder, false), 1);
            EXPECT_EQ(DeleteJobFiles(folder, true), 1);
        }
        EXPECT_EQ(CleanUpTempDirs(), 1);
        for (const auto& [folder, names] : before)
            EXPECT_THAT(files(folder), UnorderedElementsAreArray(names)) << folder;
        EXPECT_EQ(ReadFile(users + "KSTV_SUM.TXT"), "the user's own KSTV_SUM.TXT\n");
        EXPECT_TRUE(fs::exists(relative + "KSTV_NAD.DWG"));
        EXPECT_EQ(fs::current_path(), dir) << "the clean-up never walks the current folder up";
    }
}

// A document open on a file of the job: the file, and so the directory, stay.
TEST_F(CloseTest, TheFileOfAnOpenDocumentStaysWithItsDirectory) {
    for (bool final : {false, true}) {
        SCOPED_TRACE(final);
        const std::string job = copyJob(final ? "final.CMP" : "soon.CMP");
        const std::string held = job + "Kestrovale - Old drawing.dwg";
        fs::copy_file(job + "KSTV_OUN.DWG", held);
        ASSERT_TRUE(session->openDocument(held)) << takeOutput();
        EXPECT_EQ(DeleteJobFiles(job, final), 1);
        EXPECT_TRUE(fs::exists(held));
        EXPECT_FALSE(fs::exists(job + "KSTV_OUN.DWG"));
        EXPECT_THAT(files(job), UnorderedElementsAre("Kestrovale - Old drawing.dwg", "KSTV_SUM.TXT",
                                                     "KSTV_TBL.TXT", "KSTV_EXT.DAT", "KSTV_CHG.CSV",
                                                     "KSTV_CHG.JSON", "README.TXT"));
    }
}

TEST_F(CloseTest, UnreadableSettingFailsTheUnloadAndKeepsTheList) {
    const std::string job = openedJob("a.CMP");
    AddTempDir(job);
    // A store file that is no store: every read fails.
    const fs::path broken = dir / "broken.sqlite3";
    std::ofstream(broken) << "this is not a settings store";
    arxhostSetRegistryPath(broken.c_str());
    EXPECT_EQ(CleanUpTempDirs(), 0);
    EXPECT_THAT(TempDirList(), ElementsAre(job));
    EXPECT_TRUE(fs::exists(job + "KSTV_NAD.DWG"));
    // The store's file is named with what is wrong with it.
    EXPECT_THAT(recorded("message"),
                ElementsAre(::testing::HasSubstr(broken.string() + ": not a settings store")));
}

}  // namespace
}  // namespace uitest
