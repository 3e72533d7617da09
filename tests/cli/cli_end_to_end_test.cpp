// Whole runs of the kestrovale front end with the real host and modules: the bundled
// example revisions, every shared sample against itself, and the ways a run can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using kstv::test::quoted;
using kstv::test::RunResult;

// Runs the front end with a settings store of the test's own; `shell` comes first on the
// shell's command line (a limit the shell sets for it, or a program that starts it). A
// run that waits for something forever is stopped and fails its test.
RunResult kestrovale(const std::vector<std::string>& args, const std::string& store,
                     const std::string& shell = "") {
    std::string cmd =
        shell + "ARXHOST_REGISTRY=" + quoted(store) + " timeout 120 " + quoted(KESTROVALE_PROGRAM);
    for (const std::string& a : args) cmd += " " + quoted(a);
    return kstv::test::runShell(cmd);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps two runs of the suite (a sanitizer build beside a plain one)
        // out of each other's folders.
        dir_ = fs::path(::testing::TempDir()) /
               ("kestrovale-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = (dir_ / "user-settings.sqlite3").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string store_;
};

const std::string kOld = KSTV_EXAMPLES_DIR "/floorplan-rev-A.dxf";
const std::string kNew = KSTV_EXAMPLES_DIR "/floorplan-rev-B.dxf";

TEST_F(FrontEnd, ExampleRevisionsGiveThePlantedCountsAndTheMarkedUpDrawings) {
    RunResult run =
        kestrovale({"compare", kOld, kNew, "--out", path("out"), "--size", "400x300"}, store_);
    ASSERT_EQ(run.status, 1) << run.out;
    EXPECT_NE(
        run.out.find("Entities in model space: 6 erased, 12 added, 17 changed, 160 unchanged"),
        std::string::npos)
        << run.out;
    for (const char* table : {"Block definitions", "Dimension styles", "Layers", "Variables"})
        EXPECT_NE(run.out.find(std::string("  ") + table), std::string::npos) << table << "\n"
                                                                              << run.out;
    const std::string job = path("out/floorplan-rev-A.CMP/");
    for (const char* name : {"Old drawing", "New drawing", "Combined drawing"})
        for (const char* ext : {".dwg", ".png", ".svg"}) {
            std::string file = job + "Kestrovale - " + name + ext;
            EXPECT_TRUE(fs::exists(file)) << file << "\n" << run.out;
        }
    for (const char* name : {"KSTV_SUM.TXT", "KSTV_TBL.TXT", "README.TXT", "KSTV_EXT.DAT",
                             "KSTV_CHG.CSV", "KSTV_CHG.JSON"})
        EXPECT_TRUE(fs::exists(job + name)) << name;
}

// --list prints the change list between the counts and the files; --json prints the JSON
// alone. Both keep the exit status: 1 for the revisions, 0 for a drawing and itself.
TEST_F(FrontEnd, TheChangeListAsALineListAndAsJson) {
    RunResult list =
        kestrovale({"compare", kOld, kNew, "--out", path("list"), "--no-pictures", "--list"}, store_);
    EXPECT_EQ(list.status, 1) << list.out;
    const std::size_t counts = list.out.find("Entities in model space:");
    const std::size_t results = list.out.find("Results in ");
    for (const char* line :
         {"\n~ CIRCLE F2 on FURNITURE: centre 5600,6500,0 -> 5600.5,6500.5,0\n",
          "\n~ BLOCKREFERENCE 213 on TITLE\n    attribute DATE text 2024-03-04 -> 2024-04-18\n"
          "    attribute REV text A -> B\n",
          "\n+ LINE 24C on WALLS\n", "\n- CIRCLE F9 on FURNITURE\n",
          "\n~ Layers WINDOWS: colour cyan -> blue\n", "\n~ ltscale 50.0 -> 40.0\n"}) {
        const std::size_t at = list.out.find(line);
        EXPECT_TRUE(at != std::string::npos && at > counts && at < results) << line << list.out;
    }

    RunResult json =
        kestrovale({"compare", kOld, kNew, "--out", path("json"), "--no-pictures", "--json"}, store_);
    EXPECT_EQ(json.status, 1);
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(json.out)) << json.out;
    EXPECT_EQ(doc.at("entities").size(), 35u);
    EXPECT_EQ(doc.at("old"), kOld);

    RunResult same =
        kestrovale({"compare", kOld, kOld, "--out", path("same"), "--no-pictures", "--json"}, store_);
    EXPECT_EQ(same.status, 0);
    ASSERT_NO_THROW(doc = nlohmann::json::parse(same.out)) << same.out;
    EXPECT_TRUE(doc.at("entities").empty());
}

TEST_F(FrontEnd, OptionsApplyToOneRunAndLeaveTheStoredSettingsAlone) {
    // A first run leaves a settings store behind, as a user's would be.
    ASSERT_EQ(
        kestrovale({"compare", kOld, kNew, "--out", path("first"), "--no-pictures"}, store_).status,
        1);
    const std::string before = fileBytes(store_);
    // The three entities moved by 0.5 count as unchanged with a precision of 1.
    RunResult coarse = kestrovale({"compare", kOld, kNew, "--out", path("coarse"), "--precision",
                                   "1", "--no-xdata", "--no-pictures"},
                                  store_);
    ASSERT_EQ(coarse.status, 1) << coarse.out;
    EXPECT_NE(coarse.out.find("6 erased, 12 added, 13 changed, 164 unchanged"), std::string::npos)
        << coarse.out;
    EXPECT_EQ(fileBytes(store_), before) << "the user's settings store changed";
    RunResult again =
        kestrovale({"compare", kOld, kNew, "--out", path("again"), "--no-pictures"}, store_);
    EXPECT_NE(again.out.find("6 erased, 12 added, 17 changed, 160 unchanged"), std::string::npos)
        << again.out;
}

TEST_F(FrontEnd, BasicComparisonOverlaysBothDrawings) {
    RunResult run = kestrovale(
        {"compare", kOld, kNew, "--basic", "--out", path("basic"), "--size", "400x300"}, store_);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* ext : {".dwg", ".png", ".svg"})
        EXPECT_TRUE(fs::exists(path("basic/Kestrovale - Basic comparison") + ext)) << ext;
}

TEST_F(FrontEnd, FailuresExitWithTwoAndSayWhy) {
    const std::string text = path("notes.dxf");
    std::ofstream(text) << "these are not the drawings you are looking for\n";
    const std::string textBytes = fileBytes(text);
    const std::string pipe = path("pipe.dxf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"compare", path("missing.dxf"), kNew}, path("missing.dxf") + ": no such file"},
        {{"compare", kOld, dir_.string()}, dir_.string() + ": is a folder, not a drawing"},
        {{"compare", text, kNew, "--out", path("o1")},
         "Reading old drawing failed.\nIf the file is open in AutoCAD please close it first.\n" +
             text + ": line 1: group code expected"},
        {{"compare", kOld, text, "--out", path("o2")},
         "Reading new drawing failed.\nIf the file is open in AutoCAD please close it first.\n" +
             text + ": line 1: group code expected"},
        {{"compare", kOld}, "compare needs an old and a new drawing"},
        {{"compare", pipe, kNew}, pipe + ": is not a regular file"},
        {{"compare", kOld, "/dev/zero"}, "/dev/zero: is not a regular file"},
        {{"compare", "", kNew}, "a drawing path is empty"},
    };
    for (const Case& c : cases) {
        RunResult run = kestrovale(c.args, store_);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << run.out;
    }
    EXPECT_EQ(fileBytes(text), textBytes) << "a bad input file was changed";
}

// An internal error of the comparison ends the run with its text; --verbose also shows
// the host's command line, which names the entity and the group that stopped it.
TEST_F(FrontEnd, AnInternalErrorEndsTheRunAndVerboseNamesTheEntity) {
    const std::string drawing = KSTV_JOB_FIXTURES_DIR "/stray-group-vertex.dxf";
    for (const bool verbose : {false, true}) {
        std::vector<std::string> args = {"compare", drawing,     drawing,
                                         "--out",   path("err"), "--no-pictures"};
        if (verbose) args.push_back("--verbose");
        RunResult run = kestrovale(args, store_);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("Kestrovale encountered an internal error."), std::string::npos)
            << run.out;
        const bool named =
            run.out.find("The comparison stopped at entity 31 of the old drawing: group 80.") !=
            std::string::npos;
        EXPECT_EQ(named, verbose) << run.out;
    }
}

// The job cannot write its results: in a folder the user may not write in, and beyond the
// size limit the shell's `ulimit -f` sets. The run ends with the file and the system's
// reason, and nothing of the job is left in the output folder.
TEST_F(FrontEnd, ResultsThatCannotBeWrittenAreNamedWithTheReason) {
    const std::string locked = path("locked"), limited = path("limited");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root passes over a folder's permissions unless it gives up the power to.
    const std::string asUser =
        geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner env " : "";
    const std::string lockedJob = locked + "/floorplan-rev-A.CMP/";
    const std::string limitedJob = limited + "/floorplan-rev-A.CMP/";
    struct Case {
        std::string shell, out, message;
    };
    const Case cases[] = {
        {asUser, locked,
         "Could not create output directory " + lockedJob + ".\nCheck the preferences.\n" +
             lockedJob + ": Permission denied\nThe output folder was given with --out: " + locked +
             "/"},
        // 80 blocks of 512 bytes: room for the settings store, not for every drawing.
        {"ulimit -f 80; ", limited,
         "Saving UNN difference drawing failed.\nPossibly the file is open in AutoCAD or in "
         "another application,\nor the disk may be full.\n" +
             limitedJob + "KSTV_NUN.DWG: writing failed: File too large"},
    };
    for (const Case& c : cases) {
        RunResult run =
            kestrovale({"compare", kOld, kNew, "--out", c.out, "--no-pictures"}, store_, c.shell);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << run.out;
        EXPECT_TRUE(fs::is_empty(c.out)) << c.out;
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// Drawings that name shape fonts need them on the support path; the check only asks
// that the files exist, so empty stand-ins are enough to compare such drawings here. The
// host ships ltypeshp.shx itself.
std::string makeShapeFolder(const fs::path& dir) {
    fs::path shapes = dir / "shapes";
    fs::create_directories(shapes);
    for (const char* name : {"hztxt.shx", "chineset.shx", "genltshp.shx", "shape.shx"})
        std::ofstream(shapes / name) << "";
    return shapes.string();
}

TEST_F(FrontEnd, EverySampleComparedWithItselfHasNoDifferences) {
    if (!fs::is_directory(KSTV_SAMPLES_DIR))
        GTEST_SKIP() << "no shared samples at " KSTV_SAMPLES_DIR;
    const std::string shapes = makeShapeFolder(dir_);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(KSTV_SAMPLES_DIR)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".dxf" && ext != ".DXF") continue;
        const std::string drawing = entry.path().string();
        RunResult run = kestrovale({"compare", drawing, drawing, "--out", path("self"),
                                    "--no-pictures", "--support", shapes},
                                   store_);
        EXPECT_EQ(run.status, 0) << drawing << "\n" << run.out;
        EXPECT_NE(run.out.find("0 erased, 0 added, 0 changed"), std::string::npos)
            << drawing << "\n"
            << run.out;
        EXPECT_NE(run.out.find("Tables and variables: no differences"), std::string::npos)
            << drawing;
        fs::remove_all(path("self"));
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// Unrelated drawings share handles under other types, owners and classes: each sample
// compared with the next one must still end in a result, never in an error.
TEST_F(FrontEnd, UnrelatedSamplesComparedPairwiseEndInAResult) {
    if (!fs::is_directory(KSTV_SAMPLES_DIR))
        GTEST_SKIP() << "no shared samples at " KSTV_SAMPLES_DIR;
    const std::string shapes = makeShapeFolder(dir_);
    std::vector<std::string> drawings;
    for (const auto& entry : fs::recursive_directory_iterator(KSTV_SAMPLES_DIR)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".dxf" || ext == ".DXF") drawings.push_back(entry.path().string());
    }
    std::sort(drawings.begin(), drawings.end());
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const std::string& older = drawings[i];
        const std::string& newer = drawings[(i + 1) % drawings.size()];
        RunResult run = kestrovale(
            {"compare", older, newer, "--out", path("pair"), "--no-pictures", "--support", shapes},
            store_);
        EXPECT_EQ(run.status, 1) << older << " against " << newer << "\n" << run.out;
        EXPECT_NE(run.out.find("Entities in model space:"), std::string::npos) << run.out;
        fs::remove_all(path("pair"));
    }
}

// The standard shape file of complex linetypes comes with the host: a real revision pair
// whose linetypes and styles name it runs without a support folder, pictures included.
TEST_F(FrontEnd, APairNamingTheShippedShapeFileRuns) {
    const std::string older = KSTV_SAMPLES_DIR "/dwg/r14_Leader.dxf";
    const std::string newer = KSTV_SAMPLES_DIR "/dwg/2000_Leader.dxf";
    if (!fs::exists(older) || !fs::exists(newer))
        GTEST_SKIP() << "no shared sample " << older << " or " << newer;
    RunResult run = kestrovale({"compare", older, newer, "--out", path("leader")}, store_);
    EXPECT_NE(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("Entities in model space:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Shape file"), std::string::npos) << run.out;
}

// A shape file only the user has stops the job; the message names it and says how to give it.
TEST_F(FrontEnd, AMissingShapeFileIsNamedWithHowToGiveIt) {
    const std::string drawing = KSTV_SAMPLES_DIR "/dxf-vuer/public/samples/floorplan.dxf";
    if (!fs::exists(drawing)) GTEST_SKIP() << "no shared sample " << drawing;
    RunResult run =
        kestrovale({"compare", drawing, drawing, "--out", path("shx"), "--no-pictures"}, store_);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("Shape file must be in AutoCAD's path:\ngenltshp.shx\n"
                           "The host does not ship this file; give the folder that holds it "
                           "with --support DIR."),
              std::string::npos)
        << run.out;
    // Given that way, the job runs.
    const std::string shapes = makeShapeFolder(dir_);
    run = kestrovale(
        {"compare", drawing, drawing, "--out", path("shx"), "--no-pictures", "--support", shapes},
        store_);
    EXPECT_EQ(run.status, 0) << run.out;
}

// DWG drawings are read through the converter, which needs node 20 or later and its package.
bool DwgConverterInstalled() {
    return std::system("node -e 'process.exit(+process.versions.node.split(\".\")[0] >= 20 ? 0 : 1)' "
                       ">/dev/null 2>&1") == 0 &&
           fs::exists(KSTV_DWG_TOOL "/node_modules/@mlightcad/libredwg-web");
}

// A DWG revision compares as a DXF one does: against itself nothing differs; against the
// DXF copy of the drawing every entity is matched, the reports name the DWG file, and
// the marked-up drawings are written as DXF, as always.
TEST_F(FrontEnd, DwgDrawingsCompareAsDxfDrawingsDo) {
    const std::string dwg = KSTV_SAMPLES_DIR "/dwg/2000_Leader.dwg";
    const std::string dxf = KSTV_SAMPLES_DIR "/dwg/2000_Leader.dxf";
    if (!fs::exists(dwg)) GTEST_SKIP() << "no shared sample " << dwg;
    if (!DwgConverterInstalled()) GTEST_SKIP() << "node 20 or the DWG converter is not installed";
    RunResult self = kestrovale({"compare", dwg, dwg, "--out", path("self"), "--no-pictures"}, store_);
    EXPECT_EQ(self.status, 0) << self.out;
    EXPECT_NE(self.out.find("0 erased, 0 added, 0 changed"), std::string::npos) << self.out;
    EXPECT_NE(self.out.find("Tables and variables: no differences"), std::string::npos) << self.out;

    RunResult run = kestrovale({"compare", dwg, dxf, "--out", path("jobs")}, store_);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Entities in model space: 0 erased, 0 added, "), std::string::npos) << run.out;
    const fs::path job = fs::path(path("jobs")) / "2000_Leader.CMP";
    EXPECT_NE(fileBytes((job / "KSTV_TBL.TXT").string()).find("OLD=" + dwg + "\n"), std::string::npos);
    for (const char* drawing : {"Kestrovale - Old drawing.dwg", "Kestrovale - Combined drawing.dwg"}) {
        const std::string bytes = fileBytes((job / drawing).string());
        EXPECT_EQ(bytes.rfind("  0\nSECTION\n", 0), 0u) << drawing << " is not DXF";
        EXPECT_TRUE(fs::exists((job / drawing).replace_extension(".png"))) << drawing;
    }
}

TEST_F(FrontEnd, BadDwgDrawingsExitWithTwoAndSayWhy) {
    const std::string sample = KSTV_SAMPLES_DIR "/dwg/2007_Arc.dwg";
    const bool converter = DwgConverterInstalled() && fs::exists(sample);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
        bool needsConverter;
        std::string shell = "";
    };
    const Case cases[] = {
        {"truncated.dwg", converter ? fileBytes(sample).substr(0, 30000) : "",
         "the file is damaged or truncated", true},
        {"not-a-drawing.dwg", "AC1015" + std::string(4000, '\x33'),
         "the file is not a DWG drawing the library can read", true},
        {"release-12.dwg", "AC1009" + std::string(4000, '\x33'),
         "this is a DWG drawing of release R11/R12 (AC1009); DWG drawings are read from release "
         "R13 (AC1012) to 2018 (AC1032)",
         false},
        {"no-converter.dwg", "AC1018" + std::string(4000, '\x33'),
         "the DWG converter " + path("nowhere.mjs") + " is not installed", false,
         "ARXHOST_DWG_CONVERTER=" + quoted(path("nowhere.mjs")) + " "},
    };
    for (const Case& c : cases) {
        if (c.needsConverter && !converter) continue;
        const std::string drawing = path(c.name);
        std::ofstream(drawing, std::ios::binary) << c.bytes;
        RunResult run = kestrovale({"compare", drawing, kNew, "--out", path("jobs")}, store_, c.shell);
        EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(drawing + ": this "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << run.out;
        EXPECT_EQ(fileBytes(drawing), c.bytes) << c.name << " was changed";
    }
}

}  // namespace
