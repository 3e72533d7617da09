// The LISP layer: the comparison chained from the modules' functions and commands, a
// user command for each of them, and the legend of the marked-up drawings.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The LISP layer under test. LispLayerTest adds it as startup LISP in its own session, and
// ProgramTest passes it to the host program with --lisp.
const std::string kLayer = std::string(KSTV_LISP_DIR) + "/kestrovale.lsp";

// Only the layer is loaded here, not the modules. Tests either stand in for the module functions
// with stubModules or check what the layer prints when they are absent.
class LispLayerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        start();
        // It is added after start(). The tests that open a drawing then call the layer's legend
        // functions in that drawing.
        ASSERT_TRUE(session->addStartupLisp(kLayer));
    }
    // Stands in for the modules: each function and command notes its call in kstv_log.
    void stubModules(const std::string& newAnswer, const std::string& calcAnswer) {
        // Reset first, because the cases of a test call this in a loop. Without the reset, each
        // case's log would still hold the calls of the case before.
        eval("(setq kstv_log nil)");
        // Calls are appended at the end, so the log keeps their order. Evaluated, it prints as a
        // list of strings such as ("new" "calc").
        eval("(defun kstv_note (x) (setq kstv_log (append kstv_log (list x))))");
        // The answer is spliced in as the function's last expression, so it is what the function
        // returns. For example, "1" makes KSTV_UI_NEW note "new" and answer 1.
        eval("(defun KSTV_UI_NEW () (kstv_note \"new\") " + newAnswer + ")");
        // In (/ args) the name after the slash is only a local, so the function takes no
        // parameters. The layer must therefore call it with none.
        eval("(defun KSTV_CALC_NEW (/ args) (kstv_note \"calc\") " + calcAnswer + ")");
        // The alert notes its text behind "alert " and answers T, so an alert shows in the log
        // where it happened in the chain.
        eval("(defun KSTV_UI_ALERT (text) (kstv_note (strcat \"alert \" text)) T)");
        // Defining KSTV_UI_VRS keeps the layer from reporting it unavailable, as it does in
        // WithoutTheModulesTheCommandsSayWhatToLoad.
        eval("(defun KSTV_UI_VRS () \"7.10\")");
        // Each command notes its own name, so a log entry names the module command the layer ran.
        for (const char* command : {"KSTV_UI_OPENNEW", "KSTV_UI_OPENOPEN", "KSTV_UI_FAST",
                                    "KSTV_UI_VIS", "KSTV_UI_RSM", "KSTV_UI_RTD", "KSTV_UI_PRF",
                                    "KSTV_UI_HLP", "KSTV_UI_TIP", "KSTV_UI_UPDATES", "KSTV_UI_ABT"})
            eval(std::string("(defun C:") + command + " () (kstv_note \"" + command + "\"))");
    }
    // The entities of the legend's layer, as group lists.
    struct Entity {
        std::string type;
        // Stays 0 when the entity's group list has no group 62.
        int color = 0;
        double x = 0, y = 0, height = 0;
        std::string text;
    };
    // Model space is walked in iterator order, and only the entities on layer KSTV_LEGEND are
    // kept. The tests index the result by that order: the title first, then the swatch and label
    // pairs.
    static std::vector<Entity> legend() {
        std::vector<Entity> found;
        AcDbDatabase* db = acdbHostApplicationServicesWorkingDatabase();
        AcDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        space->newIterator(it);
        for (; !it->done(); it->step()) {
            ads_name name;
            // acdbEntGet takes an ads_name, not an object id, so the id is converted first.
            acdbGetAdsName(name, it->objectId());
            resbuf* groups = acdbEntGet(name);
            Entity e;
            bool onLayer = false;
            for (const resbuf* g = groups; g; g = g->rbnext) {
                // DXF group codes: 0 is the entity type, 8 the layer, 62 the colour number, 10 the
                // first point, 40 the height and 1 the text string. Other groups are ignored.
                switch (g->restype) {
                    case 0:
                        e.type = g->resval.rstring;
                        break;
                    case 8:
                        // An exact name match. A layer with any other name leaves the entity out.
                        onLayer = std::string(g->resval.rstring) == "KSTV_LEGEND";
                        break;
                    case 62:
                        e.color = g->resval.rint;
                        break;
                    case 10:
                        // Only x and y of the point are kept, since the legend's checks are all in
                        // the plane.
                        e.x = g->resval.rpoint[0], e.y = g->resval.rpoint[1];
                        break;
                    case 40:
                        e.height = g->resval.rreal;
                        break;
                    case 1:
                        e.text = g->resval.rstring;
                        break;
                }
            }
            // The list from acdbEntGet is released before deciding whether to keep the entity. It
            // is released in both cases, because the Entity holds its own copies.
            acutRelRb(groups);
            if (onLayer) found.push_back(e);
        }
        delete it;
        space->close();
        return found;
    }
    // The fixture is copied into the test directory and opened from there, so the fixture itself
    // is never written to.
    void openDrawing(const std::string& name) {
        fs::copy_file(FixturesDir() / "b" / name, dir / name);
        ASSERT_TRUE(session->openDocument((dir / name).string()));
    }
};

// Each case pairs the answers of KSTV_UI_NEW and KSTV_CALC_NEW with the calls the layer then
// makes. -1 or nil stops after the dialog. 1 goes to KSTV_UI_FAST. 0 runs the calculation, whose
// answer (ok, directory, message) decides the rest. With ok T and an empty message, the results
// open. With ok T and a message, an alert comes first. With ok nil, only the alert follows.
TEST_F(LispLayerTest, CompareChainsTheModulesAsTheyAnswer) {
    const struct {
        const char* newAnswer;
        const char* calcAnswer;
        std::vector<std::string> calls;
    } cases[] = {
        {"-1", "nil", {"new"}},
        {"nil", "nil", {"new"}},  // an internal error in the dialog answers nil
        {"1", "nil", {"new", "KSTV_UI_FAST"}},
        {"0", "(list T \"/jobs/a.CMP/\" \"\")", {"new", "calc", "KSTV_UI_OPENNEW"}},
        {"0",
         "(list T \"/jobs/a.CMP/\" \"2 shape files are missing.\")",
         {"new", "calc", "alert 2 shape files are missing.", "KSTV_UI_OPENNEW"}},
        {"0",
         "(list nil \"\" \"Cannot open /a.dxf.\")",
         {"new", "calc", "alert Cannot open /a.dxf."}},
    };
    for (const auto& c : cases) {
        // Redefined for every case so that both the answers and the log are those of that case.
        stubModules(c.newAnswer, c.calcAnswer);
        ASSERT_TRUE(session->runLine("Kestrovale-Compare")) << takeOutput();
        std::vector<std::string> calls;
        const std::string log = eval("kstv_log");
        // The expected text is built as the list eval prints. For example, the calls {"new",
        // "KSTV_UI_FAST"} become ("new" "KSTV_UI_FAST"), each quoted and separated by single
        // spaces.
        for (const std::string& call : c.calls) calls.push_back(Quoted(call));
        std::string expected = "(";
        for (std::size_t i = 0; i < calls.size(); ++i) expected += (i ? " " : "") + calls[i];
        EXPECT_EQ(log, expected + ")") << c.newAnswer << " " << c.calcAnswer;
    }
}

TEST_F(LispLayerTest, EachFunctionHasAUserCommand) {
    // The answers do not matter here: each user command is expected to call its module command
    // directly.
    stubModules("-1", "nil");
    const std::pair<const char*, const char*> commands[] = {
        {"Kestrovale-Open", "KSTV_UI_OPENOPEN"},   {"Kestrovale-Results", "KSTV_UI_OPENNEW"},
        {"Kestrovale-Visibility", "KSTV_UI_VIS"},  {"Kestrovale-Summary", "KSTV_UI_RSM"},
        {"Kestrovale-Tables", "KSTV_UI_RTD"},      {"Kestrovale-Preferences", "KSTV_UI_PRF"},
        {"Kestrovale-Help", "KSTV_UI_HLP"},        {"Kestrovale-Tips", "KSTV_UI_TIP"},
        {"Kestrovale-Updates", "KSTV_UI_UPDATES"}, {"Kestrovale-About", "KSTV_UI_ABT"},
    };
    for (const auto& [user, module] : commands) {
        // Cleared per command, so the log holds exactly that command's single call.
        eval("(setq kstv_log nil)");
        ASSERT_TRUE(session->runLine(user)) << takeOutput();
        EXPECT_EQ(eval("kstv_log"), "(" + Quoted(module) + ")") << user;
    }
}

TEST_F(LispLayerTest, WithoutTheModulesTheCommandsSayWhatToLoad) {
    // Output from start-up is taken away first, so `out` holds only what the two commands print.
    takeOutput();
    ASSERT_TRUE(session->runLine("Kestrovale-Compare"));
    ASSERT_TRUE(session->runLine("Kestrovale-Open"));
    const std::string out = takeOutput();
    EXPECT_THAT(out, HasSubstr("KSTV_UI_NEW is not available; load kstv_ui.arx first."));
    EXPECT_THAT(out, HasSubstr("KSTV_UI_VRS is not available; load kstv_ui.arx first."));
}

TEST_F(LispLayerTest, DetailedLegendListsTheCategoriesTheDrawingHolds) {
    openDrawing("markup.dxf");
    // Known extents from (0,0) to (120,60) fix where the legend goes and how large it is.
    eval("(setvar \"EXTMIN\" (list 0.0 0.0 0.0))");
    eval("(setvar \"EXTMAX\" (list 120.0 60.0 0.0))");
    eval(
        "(setq kstv_clr_odl \"1\" kstv_clr_och \"6\" kstv_clr_oun \"252\" kstv_clr_nad \"3\" "
        "kstv_clr_nch \"2\" kstv_clr_nun \"254\" kstv_dir \"/jobs/a.CMP/\")");
    // runLine evaluates the LISP expression as a typed line.
    ASSERT_TRUE(session->runLine("(kstv_define_legend)"));

    const std::vector<Entity> entities = legend();
    // A title, then a swatch and a label per category; KSTV_NUN was purged.
    ASSERT_EQ(entities.size(), 11u);
    EXPECT_EQ(entities[0].type, "TEXT");
    std::vector<int> colors;
    std::vector<std::string> labels;
    // One row is a twelfth of the extents' height: 60 / 12 = 5.
    const double row = 60.0 / 12;
    // i takes the values 1, 3, 5, 7 and 9. At each, entity i is a category's swatch and entity i +
    // 1 is its label.
    for (std::size_t i = 1; i < entities.size(); i += 2) {
        const Entity& swatch = entities[i];
        const Entity& label = entities[i + 1];
        EXPECT_EQ(swatch.type, "SOLID");
        EXPECT_EQ(label.type, "TEXT");
        colors.push_back(swatch.color);
        labels.push_back(label.text);
        // Beside the extents, one row apart, scaled to the drawing's height.
        EXPECT_GT(swatch.x, 120.0);
        // Rows start two rows below the top. For i = 1 that is 60 - 5 * 2 = 50, for i = 3 it is 60
        // - 5 * 3 = 45, and so on down in steps of 5.
        EXPECT_NEAR(swatch.y, 60.0 - row * (1 + (i + 1) / 2.0), 1e-9);
        // Label text is half a row high, 2.5 here.
        EXPECT_NEAR(label.height, row / 2, 1e-9);
        EXPECT_GT(label.x, swatch.x);
    }
    // The swatches follow the category order, old drawing first, in the colours set above: erased
    // 1, changed 6, unchanged 252, then added 3 and changed 2.
    EXPECT_THAT(colors, ElementsAre(1, 6, 252, 3, 2));
    EXPECT_THAT(labels,
                ElementsAre("Old drawing: erased", "Old drawing: changed", "Old drawing: unchanged",
                            "New drawing: added", "New drawing: changed"));
}

TEST_F(LispLayerTest, BasicLegendStandsBesideTheViewWhenTheDrawingHasNoExtents) {
    openDrawing("basic.dxf");
    eval("(setq kstv_clr_odl \"1\" kstv_clr_nad \"3\")");
    // With no extents, the legend is placed by the view. The window 0,0 to 100,50 puts its right
    // edge at x = 100.
    ASSERT_TRUE(session->runLine("ZOOM W 0,0 100,50"));
    ASSERT_TRUE(session->runLine("(kstv_define_legend_basic)"));
    const std::vector<Entity> entities = legend();
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(entities[0].text, "Kestrovale basic comparison");
    EXPECT_EQ(entities[1].color, 1);
    EXPECT_EQ(entities[2].text, "Old drawing");
    EXPECT_EQ(entities[3].color, 3);
    EXPECT_EQ(entities[4].text, "New drawing");
    // VIEWSIZE is read back rather than taken as 50, since the window's aspect need not match the
    // view's.
    const double size = std::stod(eval("(getvar \"VIEWSIZE\")"));
    for (const Entity& e : entities) EXPECT_GE(e.x, 100.0) << e.type;
    EXPECT_NEAR(entities[2].height, size / 24, size * 1e-5);  // VIEWSIZE prints 6 digits
}

TEST_F(LispLayerTest, LegendHasALayerOfItsOwn) {
    openDrawing("basic.dxf");
    eval("(setq kstv_clr_odl \"1\" kstv_clr_nad \"3\")");
    ASSERT_TRUE(session->runLine("(kstv_define_legend_basic)"));
    // tblsearch answers nil when there is no such layer, and the cdr of a missing assoc is then
    // nil. Only an existing layer prints its name.
    EXPECT_THAT(eval("(cdr (assoc 2 (tblsearch \"LAYER\" \"KSTV_LEGEND\")))"), "\"KSTV_LEGEND\"");
}

// The host program with both modules and the layer, answered by a dialog script, as a
// person runs it: a detailed comparison with its documents and reports, visibility,
// the report commands, preferences, and the clean-up at unload.
class ProgramTest : public UiTest {
  protected:
    // Runs the host program; answers its exit status and leaves its output in `printed`.
    int program(const std::string& dialogScript, const std::vector<std::string>& steps) {
        // The transcript goes to record.txt in the test directory. The viewer and browser are
        // /bin/true, so reports open nothing and show in the transcript as viewer lines with that
        // program.
        const fs::path scriptFile = dir / "program.script";
        std::ofstream(scriptFile) << "transcript " << Quoted((dir / "record.txt").string())
                                  << "\nviewer \"/bin/true\"\nbrowser \"/bin/true\"\n"
                                  << dialogScript;
        const std::string modules = KSTV_MODULES_DIR;
        // TMPDIR points into the test directory, so jobs the program creates in the temporary
        // folder land under dir/tmp. The registry file is the test's own, and both modules and the
        // layer are loaded.
        std::string command = "TMPDIR=" + (dir / "tmp").string() + " " + ARXHOST_PROGRAM +
                              " --batch --registry " + (dir / "program.sqlite3").string() +
                              " --dialogs " + scriptFile.string() + " --load " + modules +
                              "/kstv_calc.arx --load " + modules + "/kstv_ui.arx --lisp " + kLayer;
        // Steps are appended as they are. A step with spaces, such as an --eval expression,
        // carries its own shell quoting.
        for (const std::string& step : steps) command += " " + step;
        // Standard output and error both go to printed.txt, which is read back into `printed`.
        command += " >" + (dir / "printed.txt").string() + " 2>&1";
        // Created before the run, because TMPDIR has to name an existing directory.
        fs::create_directories(dir / "tmp");
        const int status = std::system(command.c_str());
        std::ifstream in(dir / "printed.txt");
        std::stringstream text;
        text << in.rdbuf();
        printed = text.str();
        // A program ended by a signal answers -1. Otherwise the answer is its exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string drawing(const char* example) {
        const fs::path to = dir / example;
        // The program works on copies in the test directory, never on the examples themselves.
        fs::copy_file(fs::path(KSTV_EXAMPLES_DIR) / example, to);
        return to.string();
    }
    std::string printed;
};

TEST_F(ProgramTest, DetailedComparisonFromTheDialogToTheCleanUp) {
    const std::string oldPath = drawing("floorplan-rev-A.dxf");
    const std::string newPath = drawing("floorplan-rev-B.dxf");
    const std::string missing = (dir / "missing.dxf").string();
    const std::string jobs = (dir / "jobs").string();
    fs::create_directories(jobs);
    // The job is named after the old drawing with .CMP under the temporary folder. It carries a
    // trailing slash because report names are appended to it directly.
    const std::string job = (dir / "tmp" / "floorplan-rev-A.CMP").string() + "/";
    // In dialog 101, the first OK with a missing file only brings the "Cannot find" message, and
    // the dialog stays open for the corrected path. In dialog 105, the first OK with 1e11 is
    // refused with the range warning, and the second one is accepted.
    const int status = program(R"(dialog 101
  file )" + Quoted(oldPath) + R"(
  click 1003
  click 1005
  set 1001 )" + Quoted(missing) + R"(
  ok
  set 1001 )" + Quoted(newPath) + R"(
  radio 1161
  ok
end
dialog 140
  check 1112
  check 1113
  check 1114
  check 1118
  check 1119
  ok
end
dialog 143
  uncheck 1137
  click 1151
  check 1137
  click 1151
  uncheck 1134
  cancel
end
dialog 105
  set 1002 "1e11"
  ok
  set 1002 "0.001"
  radio 1049
  set 1051 )" + Quoted(jobs) + R"(
  ok
end
)",
                               {"--command Kestrovale-Compare",
                                "--eval '(list (getvar \"DWGNAME\") kstv_dir kstv_clr_nad)'",
                                "--command Kestrovale-Visibility", "--command Kestrovale-Summary",
                                "--command Kestrovale-Tables", "--command Kestrovale-Preferences",
                                "--eval '(getvar \"DWGNAME\")'"});
    EXPECT_EQ(status, 0) << printed;
    const std::vector<std::string> seen = record();
    const std::string summary = "viewer \"/bin/true\" " + Quoted(job + "KSTV_SUM.TXT");
    const std::string tables = "viewer \"/bin/true\" " + Quoted(job + "KSTV_TBL.TXT");
    // Exactly these two messages, in this order: the missing file from dialog 101, then the
    // refused number in dialog 105.
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Cannot find " + missing + "."),
                            "message \"Kestrovale - Preferences\" warning owner dialog 105: "
                            "\"Enter a number between 0 and 10000000000.\""));
    // The reports of the opened job, then those of the report commands.
    EXPECT_THAT(recorded("viewer"), ElementsAre(summary, tables, summary, tables));
    for (const char* line : {"dialog 101 ended OK", "dialog 140 ended OK",
                             "dialog 143 ended Cancel", "dialog 105 ended OK"})
        EXPECT_THAT(seen, ::testing::Contains(line));
    // The first --eval prints the active drawing's name, the job and the added colour "3".
    EXPECT_THAT(printed,
                HasSubstr("(\"Kestrovale - Combined drawing.dwg\" " + Quoted(job) + " \"3\")"));
    EXPECT_THAT(printed, HasSubstr("\nThank you for using Kestrovale 2015\n"));
    // AutoDelFile 1: the job went at unload; the output folder's test left nothing.
    EXPECT_FALSE(fs::exists(job));
    EXPECT_TRUE(fs::is_empty(jobs));
}

// The marked-up drawing is saved once it is built, legend and all, and keeps its colours
// and its job: closed and opened again it shows its markup and the visibility command
// works on it as on the freshly built one.
TEST_F(ProgramTest, ASavedMarkedUpDrawingOpenedAgainHasItsMarkupAndColours) {
    const std::string oldPath = drawing("floorplan-rev-A.dxf");
    const std::string newPath = drawing("floorplan-rev-B.dxf");
    const std::string combined =
        (dir / "tmp" / "floorplan-rev-A.CMP" / "Kestrovale - Combined drawing.dwg").string();
    // Only the combined drawing is requested. The visibility dialog at the end is answered with
    // Cancel, and that answer is then looked for in the transcript.
    const int status =
        program("dialog 101\n  set 1000 " + Quoted(oldPath) + "\n  set 1001 " + Quoted(newPath) +
                    "\n  radio 1161\n  ok\nend\n"
                    "dialog 140\n  uncheck 1112\n  uncheck 1113\n  check 1114\n"
                    "  uncheck 1118\n  uncheck 1119\n  ok\nend\n"
                    "dialog 143\n  cancel\nend\n",
                {"--command Kestrovale-Compare", "--command CLOSE", "--open " + Quoted(combined),
                 "--eval '(list kstv_clr_nad kstv_clr_nch (car (getvar \"EXTMAX\")) "
                 "(cdr (assoc 2 (tblsearch \"BLOCK\" \"KSTV_NAD\"))) "
                 "(cdr (assoc 2 (tblsearch \"LAYER\" \"KSTV_LEGEND\"))))'",
                 "--command Kestrovale-Visibility"});
    EXPECT_EQ(status, 0) << printed;
    EXPECT_THAT(recorded("message"), ::testing::IsEmpty());
    // The legend lies beside what the markup and its revision clouds draw.
    EXPECT_THAT(printed, HasSubstr("(\"3\" \"2\" 32514.2 \"KSTV_NAD\" \"KSTV_LEGEND\")"));
    EXPECT_THAT(record(), ::testing::Contains("dialog 143 ended Cancel"));
}

TEST_F(ProgramTest, BasicComparisonOfARealPair) {
    const std::string oldPath = drawing("floorplan-rev-A.dxf");
    const std::string newPath = drawing("floorplan-rev-B.dxf");
    // Radio 1162 instead of 1161, so KSTV_CLR_NCH stays nil and the marked-up layer names are
    // those of the basic comparison.
    const int status = program("dialog 101\n  set 1000 " + Quoted(oldPath) + "\n  set 1001 " +
                                   Quoted(newPath) + "\n  radio 1162\n  ok\nend\n",
                               {"--command Kestrovale-Compare",
                                "--eval '(list kstv_clr_odl kstv_clr_nad kstv_clr_nch "
                                "(cdr (assoc 8 (entget (entlast)))))'",
                                "--eval '(length (list (tblsearch \"BLOCK\" \"KSTV_ODL\") "
                                "(tblsearch \"BLOCK\" \"KSTV_NAD\")))'"});
    EXPECT_EQ(status, 0) << printed;
    EXPECT_THAT(recorded("message"), ::testing::IsEmpty());
    // The legend was drawn last, after the zoom.
    EXPECT_THAT(printed, HasSubstr("(\"1\" \"3\" nil \"KSTV_LEGEND\")"));
}

}  // namespace
}  // namespace uitest
