// Drawings holding external references, overlaid or bound, saved: the host reads them back
// without repairs and ezdxf audits them without errors. The fixture and every shared
// sample drawing the host reads go through overlay, recolouring, bind and save.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "xref_support.h"

using namespace kstv::test;
namespace fs = std::filesystem;

namespace {

// Stays at -1 when the pipe cannot be opened or the script did not exit normally, so neither case
// can pass as a clean audit.
struct AuditResult {
    int status = -1;  // 0 clean, 1 errors, 77 ezdxf missing
    std::string output;
};

// Runs the audit script once over all the given files and keeps everything it printed, so a
// failing check can show the script's own report. Each path is put in single quotes so spaces in
// it survive the shell.
AuditResult ezdxfAudit(const std::vector<std::string>& files) {
    std::string command =
        "/usr/bin/python3 '" + std::string(KSTV_FIXTURES) + "/../ezdxf_audit_files.py'";
    for (const std::string& f : files) command += " '" + f + "'";
    AuditResult r;
    // Adding 2>&1 sends the script's error stream into the same pipe, so a Python traceback lands
    // in output rather than on the test runner's terminal.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    // pclose returns a wait status rather than the exit code; WEXITSTATUS takes the code out only
    // when WIFEXITED says the child ended normally, and a death by signal is reported as -1.
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A status of 77 skips the test instead of failing it, and any other nonzero status fails with the
// script's output attached. GTEST_SKIP only returns from this helper, which is why every test here
// calls it as its last step.
void expectCleanAudit(const std::vector<std::string>& files) {
    AuditResult r = ezdxfAudit(files);
    if (r.status == 77) GTEST_SKIP() << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
}

// Colours every entity of the external drawing's ordinary blocks.
void recolour(AcDbDatabase& xref) {
    // Goes by record name and finds each block again, then opens its entities one at a time for
    // write. An entity that will not open is passed over rather than stopping the loop. Colour
    // index 1 is what the bound-drawing check later expects to find in group 62.
    for (const std::string& name : recordNames(xref.blockTableId())) {
        AcDbObjectId b = recordNamed(xref.blockTableId(), name);
        for (AcDbObjectId id : entitiesOf(b)) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
            e->setColorIndex(1);
            e->close();
        }
    }
}

// Gives the database loaded for an external-reference block, or nullptr when the record cannot be
// opened. The record is closed again before returning.
AcDbDatabase* xrefOf(AcDbObjectId block) {
    AcDbBlockTableRecord* b = nullptr;
    if (acdbOpenObject(b, block, AcDb::kForRead) != Acad::eOk) return nullptr;
    AcDbDatabase* x = b->xrefDatabase();
    b->close();
    return x;
}

// Reads a saved drawing back; the reading must repair nothing.
std::unique_ptr<AcDbDatabase> readBack(const std::string& path) {
    auto db = std::make_unique<AcDbDatabase>(false, true);
    Acad::ErrorStatus es = db->readDwgFile(path.c_str());
    EXPECT_EQ(es, Acad::eOk) << db->lastErrorMessage();
    for (const std::string& line : db->auditLog()) ADD_FAILURE() << path << ": " << line;
    return db;
}

// The test overlays the file, saves it, reads it back, then binds the same reference and saves and
// reads it again. Both saved files go to the external audit at the end.
TEST(XrefSave, OverlaidAndBoundDrawingsReadBackCleanly) {
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase host;
    AcDbObjectId block;
    // The full path is passed as the block name, yet the block is looked up below as KSTV_OUN, the
    // stem of copyPlan's default file name.
    ASSERT_EQ(overlay(host, plan, plan.c_str(), &block), Acad::eOk);
    std::string overlaid = dir.path("overlaid.dxf");
    ASSERT_EQ(host.saveAs(overlaid.c_str()), Acad::eOk);
    {
        auto back = readBack(overlaid);
        AcDbBlockTableRecord* b = nullptr;
        ASSERT_EQ(acdbOpenObject(b, recordNamed(back->blockTableId(), "KSTV_OUN"), AcDb::kForRead),
                  Acad::eOk);
        EXPECT_TRUE(b->isFromOverlayReference());
        EXPECT_EQ(b->pathName(), plan);
        b->close();
        // While the reference is only overlaid, its layers appear under the block name and a bar.
        EXPECT_FALSE(recordNamed(back->layerTableId(), "KSTV_OUN|WALLS").isNull());
        // A system layer keeps its name: a prefix before its star makes it invalid.
        EXPECT_FALSE(recordNamed(back->layerTableId(), "*ADSK_SYSTEM_LIGHTS").isNull());
    }

    // The loaded external drawing is recoloured in memory and never saved. The colour check after
    // the bind therefore shows whether the bind used this loaded database.
    recolour(*xrefOf(block));
    ASSERT_EQ(acedXrefBind("KSTV_OUN", false, true, &host), Acad::eOk);
    std::string bound = dir.path("bound.dxf");
    ASSERT_EQ(host.saveAs(bound.c_str()), Acad::eOk);
    {
        auto back = readBack(bound);
        AcDbObjectId b = recordNamed(back->blockTableId(), "KSTV_OUN");
        EXPECT_EQ(entitiesOf(b).size(), kPlanEntities);
        // After the bind, the layer prefix changes from the bar form to KSTV_OUN$0$.
        EXPECT_EQ(groupText(entitiesOf(b).front(), 8), "KSTV_OUN$0$WALLS");
        EXPECT_EQ(groupText(entitiesOf(b).front(), 62), "1");
        EXPECT_FALSE(recordNamed(back->layerTableId(), "*ADSK_SYSTEM_LIGHTS").isNull());
        // The system layer must neither gain the bound prefix nor be duplicated under it.
        EXPECT_TRUE(recordNamed(back->layerTableId(), "KSTV_OUN$0$*ADSK_SYSTEM_LIGHTS").isNull());
    }
    // One script run audits both the overlaid file and the bound file.
    expectCleanAudit({overlaid, bound});
}

// The same file is overlaid under two block names, and both binds run only after both overlays are
// in place.
TEST(XrefSave, OneDrawingOverlaidTwiceAndBoundTwiceIsThereTwice) {
    // As a basic comparison of a drawing with itself: both overlays before either bind.
    TempDir dir;
    std::string plan = copyPlan(dir);
    AcDbDatabase host;
    AcDbObjectId old, added;
    ASSERT_EQ(overlay(host, plan, "KSTV_ODL", &old), Acad::eOk);
    ASSERT_EQ(overlay(host, plan, "KSTV_NAD", &added), Acad::eOk);
    ASSERT_EQ(acedXrefBind("KSTV_ODL", false, true, &host), Acad::eOk);
    ASSERT_EQ(acedXrefBind("KSTV_NAD", false, true, &host), Acad::eOk);
    EXPECT_EQ(entitiesOf(old).size(), kPlanEntities);
    EXPECT_EQ(entitiesOf(added).size(), kPlanEntities);
    // The test expects the host's model space to hold just the two references.
    EXPECT_EQ(entitiesOf(host.modelSpaceId()).size(), 2u);
    EXPECT_FALSE(recordNamed(host.layerTableId(), "KSTV_ODL$0$WALLS").isNull());
    EXPECT_FALSE(recordNamed(host.layerTableId(), "KSTV_NAD$0$WALLS").isNull());
    // Each copy of the dimension has a block of its own; the multiline style is shared.
    auto dimBlock = [](AcDbObjectId block) {
        for (AcDbObjectId id : entitiesOf(block))
            if (typeOf(id) == "DIMENSION") return groupText(id, 2);
        return std::string();
    };
    EXPECT_NE(dimBlock(old), dimBlock(added));
    // Group 340 of an MLINE is the handle of its multiline style, so equal texts mean both copies
    // point at one style object.
    auto mlineStyle = [](AcDbObjectId block) {
        for (AcDbObjectId id : entitiesOf(block))
            if (typeOf(id) == "MLINE") return groupText(id, 340);
        return std::string();
    };
    EXPECT_EQ(mlineStyle(old), mlineStyle(added));

    std::string saved = dir.path("twice.dxf");
    ASSERT_EQ(host.saveAs(saved.c_str()), Acad::eOk);
    auto back = readBack(saved);
    // Checking the second-bound block after the round trip shows the later bind did not overwrite
    // the first one's contents.
    EXPECT_EQ(entitiesOf(recordNamed(back->blockTableId(), "KSTV_NAD")).size(), kPlanEntities);
    expectCleanAudit({saved});
}

// Every .dxf file under the samples directory is overlaid, recoloured, bound, saved and read back.
// The saved files then go to the audit together.
TEST(XrefSave, EverySampleDrawingOverlaidAndBoundPassesTheAudit) {
    std::vector<std::string> samples;
    if (fs::is_directory(KSTV_SAMPLES))
        for (const auto& e : fs::recursive_directory_iterator(KSTV_SAMPLES))
            if (e.is_regular_file() && e.path().extension() == ".dxf")
                samples.push_back(e.path().string());
    if (samples.empty()) GTEST_SKIP() << "no samples in " << KSTV_SAMPLES;
    // Sorting fixes the order, so an output name like bound3.dxf belongs to the same sample on
    // every run.
    std::sort(samples.begin(), samples.end());

    TempDir dir;
    std::vector<std::string> saved;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        AcDbDatabase alone(false, true);
        // A sample that cannot be read on its own is skipped instead of failing the test.
        if (alone.readDwgFile(samples[i].c_str(), _SH_DENYNO) != Acad::eOk)
            continue;  // the bad inputs among the samples
        // The model-space count of the standalone read is what the bound block must contain after
        // the round trip.
        std::size_t entities = entitiesOf(alone.modelSpaceId()).size();

        AcDbDatabase host;
        AcDbObjectId block;
        // An ASSERT inside the loop ends the whole test at the first sample that fails. The
        // SCOPED_TRACE names that sample.
        ASSERT_EQ(overlay(host, samples[i], "KSTV_NUN", &block), Acad::eOk);
        recolour(*xrefOf(block));
        ASSERT_EQ(acedXrefBind("KSTV_NUN", false, true, &host), Acad::eOk);
        std::string out = dir.path("bound" + std::to_string(i) + ".dxf");
        ASSERT_EQ(host.saveAs(out.c_str()), Acad::eOk) << host.lastErrorMessage();
        auto back = readBack(out);
        EXPECT_EQ(entitiesOf(recordNamed(back->blockTableId(), "KSTV_NUN")).size(), entities);
        saved.push_back(out);
    }
    // At least one sample must have come through the loop, or the audit would have nothing to
    // check.
    ASSERT_FALSE(saved.empty());
    expectCleanAudit(saved);
}

}  // namespace
