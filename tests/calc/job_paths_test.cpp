// What the paths a compare job is given mean: relative ones the folder the host was
// started in, at every call; an empty one nothing; and only a regular file is read, so
// that a folder, a named pipe or a device never holds the host.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class JobPaths : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        setInt("OutputLocationType", 0);
    }
};

// The job looks for its directory without making candidates current: a relative name
// means the same in the second call as in the first.
TEST_F(JobPaths, RelativePathsMeanTheStartFolderAtEveryCall) {
    fixture("old.dxf", "plans/old.dxf");
    fixture("new.dxf", "plans/new.dxf");
    const std::string call = "(KSTV_CALC_NEW \"plans/old.dxf\" \"plans/./new.dxf\")";
    const HostRun run = eval({call, call, call});
    EXPECT_THAT(run.values(), ElementsAre(Success(dir.string() + "/plans/old.CMP/", ""),
                                          Success(dir.string() + "/plans/old_1.CMP/", ""),
                                          Success(dir.string() + "/plans/old_2.CMP/", "")))
        << run.error;
}

// The host's settings store named relatively is the one in the start folder for the
// whole run: the second job reads Maxdirs from it and writes LastDir into it.
TEST_F(JobPaths, ARelativeSettingsStoreStaysTheStoreOfTheStartFolder) {
    const std::string drawing = fixture("old.dxf", "plans/old.dxf");
    setInt("Maxdirs", 1);
    const std::string call = "(KSTV_CALC_NEW " + Lisp(drawing) + ")";
    const std::string tooMany = Failure(
        "Could not create output directory " + dir.string() +
        "/plans/old_1.CMP/\nToo many output directories already exist.\nPlease delete some, "
        "then try again.");
    for (const bool byVariable : {false, true}) {
        SCOPED_TRACE(byVariable ? "ARXHOST_REGISTRY" : "--registry");
        fs::remove_all(dir / "plans/old.CMP");
        fs::remove_all(dir / "plans/old_1.CMP");
        HostRun run;
        if (byVariable) {
            storeOption = false;
            extraEnvironment = {"ARXHOST_REGISTRY=registry.sqlite3"};
            run = eval({call, call, call});
            storeOption = true;
            extraEnvironment.clear();
        } else {
            run = eval({call, call, call}, {"--registry", "registry.sqlite3"});
        }
        EXPECT_THAT(run.values(),
                    ElementsAre(Success(dir.string() + "/plans/old.CMP/",
                                        "No differences were detected.\nOnly the reports were "
                                        "generated.\n\n"),
                                Success(dir.string() + "/plans/old_1.CMP/",
                                        "No differences were detected.\nOnly the reports were "
                                        "generated.\n\n"),
                                tooMany))
            << run.error;
        EXPECT_EQ(text("LastDir"), dir.string() + "/plans/old_1.CMP/");
    }
}

TEST_F(JobPaths, AnEmptyPathIsRefusedBeforeAnythingIsMade) {
    fixture("old.dxf");
    const std::string drawing = Lisp((dir / "old.dxf").string());
    setText("LastOldFile", "");
    setText("LastNewFile", "");
    const HostRun run =
        eval({"(KSTV_CALC_NEW \"\" " + drawing + ")", "(KSTV_CALC_NEW " + drawing + " \"\")",
              "(KSTV_CALC_NEW \"\")", "(KSTV_CALC_NEW)"});
    EXPECT_THAT(
        run.values(),
        ElementsAre(Failure("No old drawing was named."), Failure("No new drawing was named."),
                    Failure("No old drawing was named."), Failure("No old drawing was named.")))
        << run.error;
    EXPECT_THAT(FolderNames(dir), ElementsAre("old.dxf", "registry.sqlite3", "support", "temp"));
}

struct NotAFileCase {
    const char* label;
    std::string (*make)(const fs::path& dir);  // makes the thing, answers its path
    const char* problem;
};

const NotAFileCase kNotAFile[] = {
    {"Folder",
     [](const fs::path& dir) {
         fs::create_directory(dir / "folder.dwg");
         return (dir / "folder.dwg").string();
     },
     "is a folder"},
    {"NamedPipe",
     [](const fs::path& dir) {
         const fs::path pipe = dir / "pipe.dwg";
         EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
         return pipe.string();
     },
     "is not a regular file"},
    {"Device", [](const fs::path&) { return std::string("/dev/zero"); }, "is not a regular file"},
};

void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.label; }

class JobNotAFile : public JobPaths, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(JobNotAFile, AsADrawingIsRefusedAndNothingIsMade) {
    const std::string drawing = fixture("old.dxf");
    const std::string other = GetParam().make(dir);
    const std::vector<std::string> before = FolderNames(dir);
    const HostRun run = eval({"(KSTV_CALC_NEW " + Lisp(other) + " " + Lisp(drawing) + ")",
                              "(KSTV_CALC_NEW " + Lisp(drawing) + " " + Lisp(other) + ")"});
    EXPECT_THAT(
        run.values(),
        ElementsAre(
            Failure("Cannot read the old drawing " + other + ": it " + GetParam().problem + "."),
            Failure("Cannot read the new drawing " + other + ": it " + GetParam().problem + ".")))
        << run.error;
    EXPECT_EQ(FolderNames(dir), before);
}

// The variable selection file is read only when it is a regular file; anything else is
// a file that cannot be opened, and the job goes on without the variables.
TEST_P(JobNotAFile, AsTheVariableSelectionFileLeavesTheVariablesUnchecked) {
    const std::string drawing = fixture("old.dxf");
    setText("VarFile", GetParam().make(dir));
    const HostRun run = eval({"(KSTV_CALC_NEW " + Lisp(drawing) + ")"});
    EXPECT_THAT(run.out, HasSubstr("Cannot open variable file. Check your preferences.\\n"
                                   "Variables are not checked."))
        << run.error;
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobNotAFile, ::testing::ValuesIn(kNotAFile),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace calc_test
