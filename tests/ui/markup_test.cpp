// The marked-up documents built from a job directory through the loaded module: their
// order, names, blocks, colours, variables, view and legend, the reuse of an open one,
// the messages of a failed naming, a missing extents file and a refused overlay, and a
// cancel while a document is built. The last test runs a real comparison first.
#include <gmock/gmock.h>

#include <fstream>
#include <map>

#include "SH_registry.h"
#include "UI_markup.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"
#include "ui_a_support.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// These titles are also the file names in the job directory, which the tests check with
// fs::exists(job + title).
constexpr const char* kOld = "Kestrovale - Old drawing.dwg";
constexpr const char* kNew = "Kestrovale - New drawing.dwg";
constexpr const char* kCombined = "Kestrovale - Combined drawing.dwg";

class MarkupTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The legend function of the LISP layer, counting its calls per document.
        const fs::path legend = dir / "legend.lsp";
        std::ofstream(legend) << "(defun kstv_define_legend () "
                                 "(setq legend_calls (1+ (if legend_calls legend_calls 0))))\n";
        // start() comes after the stub is written and before it is added as startup LISP. The
        // module is loaded last, once the stub exists.
        start();
        ASSERT_TRUE(session->addStartupLisp(legend.string()));
        ASSERT_TRUE(session->loadModule(ModulePath())) << takeOutput();
    }

    // Opens the job with KSTV_UI_OPENOPEN from the first drawing, ticking the listed
    // boxes of the open dialog; `more` adds script lines after the dialog's block.
    void openJob(const std::string& job, const std::string& boxes, const std::string& more = "") {
        std::string block = "dialog 140\n";
        // Box ids are four characters, separated by one space, so they are read in steps of five.
        // For "1112 1114", at = 0 gives 1112 and at = 5 gives 1114; at = 10 fails 10 + 4 <= 9 and
        // stops. An empty string checks no box.
        for (std::size_t at = 0; at + 4 <= boxes.size(); at += 5)
            block += "  check " + boxes.substr(at, 4) + "\n";
        script(block + "  ok\nend\n" + more);
        // The command runs from the first document, where kstv_dir is set just below.
        activate("Drawing1.dwg");
        ASSERT_TRUE(session->evalLisp("(setq kstv_dir \"" + job + "\")"));
        // The command's result is not checked here. Each test checks the documents, messages and
        // transcript instead.
        session->runLine("KSTV_UI_OPENOPEN");
    }

    // Titles in iterator order. The tests compare them as ordered lists, so the order documents
    // were created in matters.
    std::vector<std::string> titles() {
        std::vector<std::string> names;
        std::unique_ptr<AcApDocumentIterator> it(acDocManager->newAcApDocumentIterator());
        for (; !it->done(); it->step()) names.push_back(it->document()->docTitle());
        return names;
    }
    AcApDocument* document(const std::string& title) {
        std::unique_ptr<AcApDocumentIterator> it(acDocManager->newAcApDocumentIterator());
        // The first document with this exact title. Where two jobs give the same title, later ones
        // are never found, and nullptr means no document has it.
        for (; !it->done(); it->step())
            if (title == it->document()->docTitle()) return it->document();
        return nullptr;
    }
    void activate(const std::string& title) {
        AcApDocument* doc = document(title);
        ASSERT_NE(doc, nullptr) << title;
        ASSERT_EQ(acDocManager->activateDocument(doc), Acad::eOk);
    }
    // Leaves the named document active, so a following eval also runs in it.
    std::string evalIn(const std::string& title, const std::string& expression) {
        activate(title);
        return eval(expression);
    }
    // The ordinary blocks named KSTV_... of a document, with the colour of each entity.
    std::map<std::string, std::vector<int>> markupBlocks(const std::string& title) {
        std::map<std::string, std::vector<int>> blocks;
        AcApDocument* doc = document(title);
        // An unknown title gives an empty map.
        if (!doc) return blocks;
        AcDbBlockTable* table = nullptr;
        doc->database()->getBlockTable(table);
        AcDbSymbolTableIterator* it = nullptr;
        table->newIterator(it);
        // The table is closed as soon as the iterator exists. The iterator is still used
        // afterwards.
        table->close();
        for (; !it->done(); it->step()) {
            AcDbSymbolTableRecord* record = nullptr;
            it->getRecord(record);
            auto* block = AcDbBlockTableRecord::cast(record);
            const std::string name = block->name();
            // rfind at position 0 is a prefix test. Names with '$', such as KSTV_ODL$0$WALLS, are
            // the nested blocks brought in by binding, and they are left out.
            if (name.rfind("KSTV_", 0) == 0 && name.find('$') == std::string::npos) {
                EXPECT_FALSE(block->isFromExternalReference()) << title << " " << name;
                AcDbBlockTableRecordIterator* entities = nullptr;
                block->newIterator(entities);
                // The map entry is made even when the block holds no entity, so an empty block
                // still counts in size().
                std::vector<int>& colours = blocks[name];
                for (; !entities->done(); entities->step()) {
                    AcDbEntity* entity = entities->entity();
                    colours.push_back(entity->colorIndex());
                    entity->close();
                }
                delete entities;
            }
            record->close();
        }
        delete it;
        return blocks;
    }
    void writeExtents(const std::string& job, std::initializer_list<double> values) {
        // The file is truncated and the raw doubles are written in native byte order, six of them
        // for a full file. For example, {30, 20, 0, -5, -2, 0} gives the corners with the larger
        // one first.
        std::ofstream out(job + "KSTV_EXT.DAT", std::ios::binary | std::ios::trunc);
        for (double v : values) out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

TEST_F(MarkupTest, ChosenDocumentsAreBuiltInOrderThenTheReportsOpen) {
    const std::string job = copyJob("job");
    // Set to 1 so that its value after the command shows it was left as found.
    ASSERT_TRUE(session->evalLisp("(setvar \"XLOADCTL\" 1)"));
    openJob(job, "1112 1114 1119 1118");

    // The documents appear old first, then combined, whatever order the boxes were ticked in.
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld, kCombined));
    EXPECT_TRUE(fs::exists(job + kOld));
    EXPECT_TRUE(fs::exists(job + kCombined));
    EXPECT_FALSE(fs::exists(job + kNew));
    EXPECT_THAT(recorded("viewer"),
                ElementsAre("viewer \"/bin/true\" " + Quoted(job + "KSTV_SUM.TXT"),
                            "viewer \"/bin/true\" " + Quoted(job + "KSTV_TBL.TXT")));
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_EQ(eval("(getvar \"XLOADCTL\")"), "1");

    // Each category in its colour: the defaults 252, 6, 1 and 254, 2, 3.
    EXPECT_EQ(markupBlocks(kOld),
              (std::map<std::string, std::vector<int>>{
                  {"KSTV_OUN", {252, 252}}, {"KSTV_OCH", {6}}, {"KSTV_ODL", {1}}}));
    EXPECT_EQ(markupBlocks(kCombined),
              (std::map<std::string, std::vector<int>>{{"KSTV_NUN", {254, 254}},
                                                       {"KSTV_OCH", {6}},
                                                       {"KSTV_NCH", {2}},
                                                       {"KSTV_ODL", {1}},
                                                       {"KSTV_NAD", {3, 3}}}));
    for (const char* title : {kOld, kCombined}) {
        EXPECT_EQ(evalIn(title,
                         "(list kstv_dir kstv_clr_odl kstv_clr_och kstv_clr_oun "
                         "kstv_clr_nad kstv_clr_nch kstv_clr_nun)"),
                  "(\"" + job + "\" \"1\" \"6\" \"252\" \"3\" \"2\" \"254\")")
            << title;
        EXPECT_EQ(eval("legend_calls"), "1") << title;
        // The job's drawings span (-5,-2) to (30,20). The centre is ((-5+30)/2, (-2+20)/2) =
        // (12.5, 9), and the view height is 20 - (-2) = 22.
        EXPECT_EQ(eval("(list (getvar \"VIEWCTR\") (getvar \"VIEWSIZE\"))"),
                  "((12.5 9.0 0.0) 22.0)")
            << title;
        EXPECT_EQ(eval("(getvar \"DBMOD\")"), "0") << "the markup does not count as a change";
        // The difference drawing's locked layer stays locked.
        EXPECT_EQ(eval("(cdr (assoc 70 (tblsearch \"LAYER\" \"KSTV_ODL$0$WALLS\")))"), "4");
    }
}

// The marked-up document the user looks at keeps its file, and its job keeps the
// directory, under either deleting setting, right after opening and at unload.
TEST_F(MarkupTest, TheFileOfAnOpenMarkedUpDocumentIsNeverCleanedUp) {
    for (int autoDelete : {1, 2}) {
        SCOPED_TRACE(autoDelete);
        // A separate job for each setting, so the first round's clean-up cannot affect the second.
        const std::string job = copyJob("job" + std::to_string(autoDelete) + ".CMP");
        // KSTV_UI_OPENNEW takes its job from LastDir rather than from kstv_dir.
        ASSERT_EQ(WriteSettingString("LastDir", job), 1);
        writeInt("AutoDelFile", autoDelete);
        writeInt("ShowOld", 1);
        script("dialog 140\n  ok\nend\n");
        activate("Drawing1.dwg");
        session->runLine("KSTV_UI_OPENNEW");
        ASSERT_THAT(titles(), ::testing::Contains(kOld));
        EXPECT_TRUE(fs::exists(job + kOld)) << "right after opening";
        // Unloaded while the old document is still open.
        ASSERT_TRUE(session->unloadModule("kstv_ui.arx"));
        EXPECT_TRUE(fs::exists(job + kOld)) << "at unload";
        // Other job files go at unload, such as KSTV_OUN.DWG, while README.TXT and the open
        // document's file stay.
        EXPECT_TRUE(fs::exists(job + "README.TXT"));
        EXPECT_FALSE(fs::exists(job + "KSTV_OUN.DWG"));
        // Loaded again for the next setting's round.
        ASSERT_TRUE(session->loadModule(ModulePath())) << takeOutput();
    }
}

TEST_F(MarkupTest, StatusWindowNamesTheDocumentAndItsSteps) {
    // A job with two overlay drawings and extents. The status line shows loading and colouring
    // once for each overlay before binding.
    const std::string job = copyJob("job", {"KSTV_OUN.DWG", "KSTV_ODL.DWG", "KSTV_EXT.DAT"});
    openJob(job, "1112");
    // The recorded lines carry the title and step separated by a literal \n, escaped inside the
    // quoted text.
    const std::string doc = "  static 1152 \"Kestrovale - Old drawing.dwg\\n";
    EXPECT_THAT(recorded("  static 1152"),
                ElementsAre("  static 1152 \"\"", doc + "Creating new document\"",
                            doc + "Creating new document\"", doc + "Loading\"", doc + "Coloring\"",
                            doc + "Loading\"", doc + "Coloring\"", doc + "Binding\""));
    // The status window is destroyed once the build ends.
    EXPECT_THAT(recorded("dialog 145 destroyed"), ElementsAre("dialog 145 destroyed"));
}

TEST_F(MarkupTest, AnOpenDocumentOfTheSameJobIsOnlyBroughtToTheFront) {
    const std::string job = copyJob("job");
    openJob(job, "1112");
    ASSERT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld));
    // The second request with the same job builds nothing. The existing document is activated, and
    // legend_calls in it stays 1.
    openJob(job, "1112");
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld));
    EXPECT_STREQ(acDocManager->mdiActiveDocument()->docTitle(), kOld);
    EXPECT_EQ(eval("legend_calls"), "1");

    // The same name from another job is a document of its own.
    const std::string other = copyJob("other");
    // The two documents share a title, but the active one now holds the other job's directory.
    openJob(other, "1112");
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld, kOld));
    EXPECT_EQ(eval("kstv_dir"), "\"" + other + "\"");
}

TEST_F(MarkupTest, ADocumentThatCannotBeNamedIsBuiltAnyway) {
    const std::string job = copyJob("job");
    // Something else holds the document's name in the job directory.
    fs::create_directory(job + kNew);
    openJob(job, "1113");
    // The host's reason follows, naming the file.
    const std::string shown = ErrorBoxLine(
        "The new document could not be named and saved as\n" + job + kNew +
        "\nIf you want to keep it, save it to another directory.\n" + job + kNew + ": ");
    // Everything but the last character of the expected line is matched as a prefix. This lets the
    // host's reason follow the file name and ": ".
    EXPECT_THAT(recorded("message"),
                ElementsAre(::testing::StartsWith(shown.substr(0, shown.size() - 1))));
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", "Drawing2.dwg"));
    // Without a name, the new drawing's document is still built in full, with three blocks:
    // unchanged, changed and added.
    EXPECT_EQ(markupBlocks("Drawing2.dwg").size(), 3u);
    EXPECT_EQ(evalIn("Drawing2.dwg", "kstv_dir"), "\"" + job + "\"");
}

TEST_F(MarkupTest, ExtentsInEitherOrderGiveOneViewAndMissingOnesAMessage) {
    const std::string ordered = copyJob("ordered", {"KSTV_NAD.DWG", "KSTV_EXT.DAT"});
    const std::string reversed = copyJob("reversed", {"KSTV_NAD.DWG"});
    // The larger corner is written first. The view is expected to match the ordered file's, so the
    // corners are sorted before use.
    writeExtents(reversed, {30, 20, 0, -5, -2, 0});
    const std::string missing = copyJob("missing", {"KSTV_NAD.DWG"});
    const std::string shortFile = copyJob("short", {"KSTV_NAD.DWG"});
    // Five values instead of six count as unreadable, like a missing file.
    writeExtents(shortFile, {-5, -2, 0, 30, 20});
    // One horizontal line: a window without height is widened to a square.
    const std::string flat = copyJob("flat", {"KSTV_NAD.DWG"});
    // From (0,5) to (30,5): the centre is (15,5), and the height becomes the width, 30.
    writeExtents(flat, {0, 5, 0, 30, 5, 0});
    // Drawings that store no extents: the view follows what the markup draws.
    const std::string unstored = copyJob("unstored", {"KSTV_NAD.DWG"});
    writeExtents(unstored, {1e20, 1e20, 1e20, -1e20, -1e20, -1e20});
    // Six documents open in turn: no warning about many drawings.
    ASSERT_EQ(WriteSettingInt("WarnManyDwgs", 0), 1);

    const std::string view = "(list (getvar \"VIEWCTR\") (getvar \"VIEWSIZE\"))";
    // Taken from the first document before any job is opened. Cases with unreadable extents keep
    // this view.
    const std::string defaultView = eval(view);
    const std::string extentsMessage = ErrorBoxLine(
        "Cannot open or read file with EXTENTS information.\nIf needed use ZOOM EXTENTS.");
    const struct {
        const std::string& job;
        std::string view;
        std::vector<std::string> messages;
    } cases[] = {
        {ordered, "((12.5 9.0 0.0) 22.0)", {}},   {reversed, "((12.5 9.0 0.0) 22.0)", {}},
        {missing, defaultView, {extentsMessage}}, {shortFile, defaultView, {extentsMessage}},
        {flat, "((15.0 5.0 0.0) 30.0)", {}},      {unstored, "", {}},
    };
    for (const auto& c : cases) {
        openJob(c.job, "1113");
        // An empty expected view means the view is not known in advance and is only checked to
        // differ from the default.
        if (!c.view.empty()) {
            EXPECT_EQ(eval(view), c.view) << c.job;
        }
        // The recorded extents, which the view shows when the file has none.
        const std::string extents = eval("(list (getvar \"EXTMIN\") (getvar \"EXTMAX\"))");
        // The ±1e20 values of the unstored case must never reach EXTMIN or EXTMAX.
        EXPECT_EQ(extents.find("e+20"), std::string::npos) << c.job << " " << extents;
        if (c.view.empty()) {
            EXPECT_NE(eval(view), defaultView) << c.job;
        }
        EXPECT_EQ(recorded("message"), c.messages) << c.job;
        // Each job holds only KSTV_NAD.DWG, so each document gets exactly one block.
        EXPECT_EQ(markupBlocks(acDocManager->mdiActiveDocument()->docTitle()).size(), 1u);
    }
}

TEST_F(MarkupTest, CombinedDocumentOfErasedAndAddedOnly) {
    const std::string job = copyJob("job", {"KSTV_ODL.DWG", "KSTV_NAD.DWG", "KSTV_EXT.DAT"});
    openJob(job, "1112 1113 1114");
    // The combined document holds only the categories whose drawings the job has, here erased and
    // added.
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld, kNew, kCombined));
    std::vector<std::string> names;
    for (const auto& [name, colours] : markupBlocks(kCombined)) names.push_back(name);
    EXPECT_THAT(names, UnorderedElementsAre("KSTV_ODL", "KSTV_NAD"));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

// The job fixture's drawings span (-5,-2) to (30,20): boxes 0.5 apart share a cloud,
// boxes 20 apart do not, a changed entity's cloud covers both its states, and an entity
// without extents has no cloud.
constexpr const char* kChangeList = R"({"old": "a.dxf", "new": "b.dxf", "precision": 1e-05,
  "counts": {}, "tables": [], "variables": [], "entities": [
  {"number": 1, "category": "erased", "class": "Line", "old_handle": "2A", "new_handle": null,
   "layer": "0", "extents": {"old": [0, 0, 1, 1], "new": null}, "changes": []},
  {"number": 2, "category": "erased", "class": "Circle", "old_handle": "2B", "new_handle": null,
   "layer": "0", "extents": {"old": [1.5, 0, 2, 1], "new": null}, "changes": []},
  {"number": 3, "category": "added", "class": "Line", "old_handle": null, "new_handle": "40",
   "layer": "0", "extents": {"old": null, "new": [20, 15, 21, 16]}, "changes": []},
  {"number": 4, "category": "changed", "class": "Line", "old_handle": "2C", "new_handle": "2C",
   "layer": "0", "extents": {"old": [10, 5, 11, 6], "new": [10.5, 5, 11.5, 6]},
   "changes": [{"group": 10, "property": "start point", "old": "10,5,0", "new": "10.5,5,0",
                "sub": null}]},
  {"number": 5, "category": "erased", "class": "Line", "old_handle": "2D", "new_handle": null,
   "layer": "0", "extents": {"old": [25, 0, 26, 1], "new": null}, "changes": []},
  {"number": 6, "category": "changed", "class": "Xref", "old_handle": "2E", "new_handle": "2E",
   "layer": "0", "extents": {"old": null, "new": null}, "changes": []}]})";

// The numbers written in the clouds block of a document with the colour of each, and the
// colours and corners of its arcs.
struct CloudsBlock {
    std::map<std::string, int> numbers;
    std::vector<int> arcColours;
    // Start at the opposite extremes so the first arc sets both. They stay there when the block
    // holds no arc.
    double minX = 1e300, maxX = -1e300;
    int references = -1;  // -1: no block
    // The layer of the first reference only.
    std::string referenceLayer;
};

CloudsBlock ReadClouds(AcApDocument* doc) {
    CloudsBlock clouds;
    AcDbBlockTable* table = nullptr;
    doc->database()->getBlockTable(table);
    AcDbBlockTableRecord* block = nullptr;
    const bool found = table->getAt("KSTV_CLOUDS", block, AcDb::kForRead) == Acad::eOk;
    table->close();
    if (!found) return clouds;
    AcDbBlockTableRecordIterator* entities = nullptr;
    block->newIterator(entities);
    for (; !entities->done(); entities->step()) {
        AcDbEntity* entity = entities->entity();
        EXPECT_EQ(entity->layer(), "KSTV_CLOUDS");
        if (auto* text = AcDbText::cast(entity))
            clouds.numbers[text->textString()] = entity->colorIndex();
        if (auto* arc = AcDbArc::cast(entity)) {
            clouds.arcColours.push_back(entity->colorIndex());
            // The circle's extent is used, which bounds the arc whatever its angles.
            clouds.minX = std::min(clouds.minX, arc->center().x - arc->radius());
            clouds.maxX = std::max(clouds.maxX, arc->center().x + arc->radius());
        }
        entity->close();
    }
    delete entities;
    AcDbObjectIdArray ids;
    block->getBlockReferenceIds(ids);
    // 0 means the block exists but is not referenced, as when the visibility command hides the
    // clouds.
    clouds.references = static_cast<int>(ids.length());
    if (!ids.isEmpty()) {
        AcDbEntity* reference = nullptr;
        acdbOpenAcDbEntity(reference, ids[0], AcDb::kForRead);
        clouds.referenceLayer = reference->layer();
        reference->close();
    }
    block->close();
    return clouds;
}

TEST_F(MarkupTest, TheCombinedDocumentCloudsEachGroupOfNearbyChangesWithItsFirstNumber) {
    const std::string job = copyJob("job");
    // The change list is written into the job before it is opened, so the combined document's
    // build reads it.
    std::ofstream(job + "KSTV_CHG.JSON") << kChangeList;
    openJob(job, "1112 1114");
    EXPECT_THAT(recorded("message"), IsEmpty());

    const CloudsBlock combined = ReadClouds(document(kCombined));
    // Erased red (1), added green (3), changed as its new state, yellow (2).
    EXPECT_EQ(combined.numbers,
              (std::map<std::string, int>{{"1", 1}, {"3", 3}, {"4", 2}, {"5", 1}}));
    EXPECT_FALSE(combined.arcColours.empty());
    // The clouds enclose the changes with a margin: from left of 0 to right of 26.
    EXPECT_LT(combined.minX, 0);
    EXPECT_GT(combined.maxX, 26);
    EXPECT_LT(combined.maxX, 28);
    EXPECT_EQ(combined.references, 1);
    EXPECT_EQ(combined.referenceLayer, "KSTV_CLOUDS");
    // The old drawing's markup has none.
    EXPECT_EQ(ReadClouds(document(kOld)).references, -1);

    // The visibility command hides and shows them like a category.
    activate(kCombined);
    // Unticking removes the reference but keeps the block, so references drops from 1 to 0.
    // Ticking again restores it.
    script("dialog 143\n  uncheck 1160\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_VIS"));
    // The dialog showed the box ticked before the script unticked it.
    EXPECT_THAT(recorded("  checkbox 1160"), ElementsAre(HasSubstr("Revision c&louds\" checked")));
    EXPECT_EQ(ReadClouds(document(kCombined)).references, 0);
    script("dialog 143\n  check 1160\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_VIS"));
    EXPECT_EQ(ReadClouds(document(kCombined)).references, 1);
}

TEST_F(MarkupTest, AChangeListWithoutChangesOrUnreadableGivesNoClouds) {
    struct Case {
        const char* list;
        std::vector<std::string> messages;
    };
    const std::string job = copyJob("job");
    const Case cases[] = {
        {R"({"entities": [], "tables": [], "variables": []})", {}},
        {"{\"entities\": [",
         {ErrorBoxLine("The revision clouds cannot be drawn.\n" + job +
                       "KSTV_CHG.JSON: is not valid JSON")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The previous round's file is removed so each case builds anew from its own change list.
        fs::remove(job + kCombined);
        std::ofstream(job + "KSTV_CHG.JSON") << c.list;
        openJob(job, "1114");
        EXPECT_EQ(recorded("message"), c.messages);
        EXPECT_EQ(ReadClouds(document(kCombined)).references, -1);
        // Closed so the next round builds a document rather than only bringing this one to the
        // front.
        ASSERT_EQ(acDocManager->closeDocument(document(kCombined)), Acad::eOk);
    }
}

TEST_F(MarkupTest, AJobWithoutDrawingsOfTheListBuildsNothing) {
    const std::string job = copyJob("job", {"KSTV_NAD.DWG", "KSTV_SUM.TXT"});
    // The old drawing stays chosen from last time, though its box is disabled now.
    ASSERT_EQ(WriteSettingString("LastDir", job), 1);
    // With only the summary left on, and no old drawing in the job, nothing is built.
    for (const char* setting : {"ShowNew", "ShowCombined", "ShowTblRep"}) writeInt(setting, 0);
    script("dialog 140\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    // The old box keeps its ticked state from LastDir's settings but is disabled, and it builds
    // nothing.
    EXPECT_THAT(recorded("  checkbox 1112"), ElementsAre(HasSubstr("checked disabled")));
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg"));
    EXPECT_THAT(recorded("viewer"), ElementsAre(HasSubstr("KSTV_SUM.TXT")));
    EXPECT_THAT(recorded("message"), IsEmpty());
}

TEST_F(MarkupTest, CancelWhileTheOldDocumentIsBuiltStopsTheRest) {
    const std::string job = copyJob("job");
    ASSERT_TRUE(session->evalLisp("(setvar \"XLOADCTL\" 1)"));
    // The third step shown is the first overlay's loading.
    openJob(job, "1112 1113 1114 1118", "modeless 145 after 3\n  click 2\n");
    EXPECT_THAT(recorded("message"), ElementsAre(InfoBoxLine("Command canceled.", "dialog 145")));
    // The cancel closes the partly built document and skips all later ones and the reports.
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg"));
    EXPECT_THAT(recorded("viewer"), IsEmpty());
    EXPECT_EQ(eval("(getvar \"XLOADCTL\")"), "1");
    // The legend never ran in the document that is active after the cancel.
    EXPECT_EQ(eval("legend_calls"), "nil");
}

TEST_F(MarkupTest, ADrawingTheHostCannotOverlayEndsTheBuildAsACancel) {
    const std::string job = copyJob("job");
    // Overwritten with text, so the host cannot overlay it.
    std::ofstream(job + "KSTV_OCH.DWG", std::ios::trunc) << "no drawing\n";
    openJob(job, "1112 1113");
    // The overlay failure is shown and then ends the build as a cancel, leaving no new document.
    EXPECT_THAT(recorded("message"),
                ElementsAre(ErrorBoxLine("Could not open xref " + job +
                                         "KSTV_OCH.DWG\n\nOperation canceled."),
                            InfoBoxLine("Command canceled.", "dialog 145")));
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg"));
}

TEST_F(MarkupTest, ResultsOfARealComparisonOpenInAllThreeDocuments) {
    const std::string calc = std::string(KSTV_MODULES_DIR) + "/kstv_calc.arx";
    ASSERT_TRUE(session->loadModule(calc)) << takeOutput();
    const std::string examples = KSTV_EXAMPLES_DIR;
    fs::copy_file(examples + "/floorplan-rev-A.dxf", dir / "rev-A.dxf");
    fs::copy_file(examples + "/floorplan-rev-B.dxf", dir / "rev-B.dxf");
    // This setting decides where the calculation writes its job. LastDir then names the job, and
    // it is read back below.
    writeInt("OutputLocationType", 0);
    // KSTV_CALC_NEW answers a list whose first element is T on success.
    const std::string result = eval("(car (KSTV_CALC_NEW \"" + (dir / "rev-A.dxf").string() +
                                    "\" \"" + (dir / "rev-B.dxf").string() + "\"))");
    ASSERT_EQ(result, "T") << takeOutput();

    script("dialog 140\n  check 1112\n  check 1113\n  check 1114\n  ok\nend\n");
    ASSERT_TRUE(session->runLine("KSTV_UI_OPENNEW"));
    EXPECT_THAT(recorded("message"), IsEmpty());
    EXPECT_THAT(titles(), ElementsAre("Drawing1.dwg", kOld, kNew, kCombined));
    std::string job;
    ASSERT_EQ(ReadSettingString("LastDir", job), 1);
    for (const char* title : {kOld, kNew, kCombined}) {
        const auto blocks = markupBlocks(title);
        EXPECT_FALSE(blocks.empty()) << title;
        // The job's change list puts clouds, each in its category's colour, into the
        // combined document only.
        EXPECT_EQ(blocks.count("KSTV_CLOUDS"), title == std::string(kCombined) ? 1u : 0u) << title;
        for (const auto& [name, colours] : blocks) {
            if (name == "KSTV_CLOUDS") continue;
            // Each category's block must be in the colour its setting holds. Anything not matched
            // by name falls to the added colour.
            const int expected = readInt(name == "KSTV_OUN"   ? "ViewUnoColor"
                                         : name == "KSTV_OCH" ? "ViewChoColor"
                                         : name == "KSTV_ODL" ? "ViewDelColor"
                                         : name == "KSTV_NUN" ? "ViewUnnColor"
                                         : name == "KSTV_NCH" ? "ViewChnColor"
                                                              : "ViewAddColor");
            for (int colour : colours) EXPECT_EQ(colour, expected) << title << " " << name;
        }
        // Each of the three documents records the job it came from.
        EXPECT_EQ(evalIn(title, "kstv_dir"), "\"" + job + "\"");
        EXPECT_EQ(eval("legend_calls"), "1");
    }
}

// The zoom keeps the view's direction, twist and clipping and measures the window in
// display coordinates.
class ZoomTest : public UiTest {};

TEST_F(ZoomTest, TheWindowIsMeasuredAcrossATwistedClippedView) {
    start();
    useDirectState();
    AcDbViewTableRecord view;
    // A 12 by 9 view, turned a quarter, with front clipping at 5 and a lens of 35. All of these
    // must survive the zoom.
    view.setCenterPoint({0, 0});
    view.setHeight(9);
    view.setWidth(12);
    view.setViewDirection({0, 0, 1});
    view.setTarget({0, 0, 0});
    view.setLensLength(35);
    view.setViewTwist(3.14159265358979323846 / 2);
    view.setFrontClipEnabled(true);
    view.setFrontClipDistance(5);
    ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
    const std::string twist = eval("(getvar \"VIEWTWIST\")");

    BeginOperation();
    // The corners are given larger first. The window spans 10 by 4 in the drawing, with its centre
    // at (5,2).
    ASSERT_TRUE(ZoomToWindow({10, 4, 0}, {0, 0, 0}));
    // Turned by a quarter, the window's width in the drawing is its height on screen.
    EXPECT_EQ(eval("(mapcar '(lambda (x) (fix (+ x 0.5))) (getvar \"VIEWCTR\"))"), "(5 2 0)");
    EXPECT_EQ(eval("(fix (+ (getvar \"VIEWSIZE\") 0.5))"), "10");
    EXPECT_EQ(eval("(getvar \"VIEWTWIST\")"), twist);
    // VIEWMODE 2 is the front clipping bit, still set, and FRONTZ and LENSLENGTH keep the values
    // set above.
    EXPECT_EQ(eval("(list (getvar \"VIEWMODE\") (getvar \"FRONTZ\") (getvar \"LENSLENGTH\"))"),
              "(2 5.0 35.0)");
    EXPECT_THAT(recorded("message"), IsEmpty());
}

}  // namespace
}  // namespace uitest
