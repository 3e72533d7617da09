// Each shared DWG drawing against the DXF copy its project keeps beside it: read through
// the DWG converter, every entity must find its partner by handle and none may read as
// changed beyond what the converter really changes, listed below. A DWG drawing against
// itself, both converted side by side, differs in nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "CL_job.h"
#include "arxhost/db.h"
#include "model_space_changes.h"

namespace {

namespace fs = std::filesystem;
using kstv::test::Changes;
using kstv::test::CompareModelSpaces;

// What the converter writes otherwise than the drawing's own DXF copy holds, by drawing
// and entity handle; "copy:" marks what the separate save of the copy changed instead.
struct ConverterChange {
    // Entity handle as the comparison reports it. Unexplained matches it exactly, case included,
    // against the first space-delimited word of each reported line, so it must be spelled as that
    // line spells it.
    const char* handle;
    const char* what;
};
// Keyed by the drawing's file stem, such as example_2007 for example_2007.dwg. The same handle may
// be listed under several drawings, like 732 and 72E for 2000_Leader and r14_Leader, and each
// entry excuses that handle only in its own drawing.
const std::multimap<std::string, ConverterChange> kConverterChanges = {
    {"example_2007", {"8F", "a polyline's material (347) written as its plot style (390)"}},
    {"example_2007", {"16E", "a spline's flags (70) without bits 32 and 1024; tolerances, knots"}},
    {"example_2007", {"894", "a spline's flags (70) without bits 32 and 1024; tolerances, knots"}},
    {"example_2007", {"176", "a region's ACIS data left out"}},
    {"example_2007", {"37D", "a region's ACIS data left out"}},
    {"example_2007", {"2E1", "a solid's ACIS data written otherwise"}},
    {"example_2007", {"178", "an alignment point 0,0,0 (11) of text on its base line"}},
    {"example_2007", {"185", "an alignment point 0,0,0 (11) of text on its base line"}},
    {"example_2007", {"17B", "an alignment point 0,0,0 (11) of text on its base line"}},
    {"example_2007", {"190", "attributes: an alignment point 0,0,0 (11), an empty xrecord"}},
    {"example_2007", {"756", "attributes: an alignment point 0,0,0 (11), an empty xrecord"}},
    {"example_2007", {"258", "a wipeout's clip boundary without its closing vertex"}},
    {"example_2007", {"75A", "a wipeout's clip boundary without its closing vertex"}},
    {"example_2007", {"399", "an arc dimension's type (70) 32 for 37, a block name (2) added"}},
    {"example_2007", {"43B", "an angular dimension's points 10 and 16 swapped"}},
    {"example_2007", {"430", "an ordinate dimension's type (70) with bit 128 for bit 64"}},
    {"example_2007", {"4EF", "a solid's elevation (38) written"}},
    {"example_2007", {"4F2", "a table's cells written in part; copy: its owned object (360)"}},
    {"example_2007", {"640", "copy: a multileader's owned object (360) under another handle"}},
    {"2000_Leader", {"72E", "a leader's hook line flag (74) 1 for 0"}},
    {"2000_Leader", {"732", "a multileader's raw colours (90, 91) as colour numbers"}},
    {"2000_Leader", {"81B", "an image's clip boundary without its closing vertex"}},
    {"2000_Leader", {"82A", "an image's clip boundary without its closing vertex"}},
    {"2000_Leader", {"82E", "an image's clip boundary without its closing vertex"}},
    {"2000_Leader", {"830", "an image's clip boundary without its closing vertex"}},
    {"2000_Leader", {"836", "an image's clip boundary without its closing vertex"}},
    {"2004_Underlay", {"405", "copy: an underlay's extension dictionary under another handle"}},
    {"2004_Underlay", {"406", "copy: an underlay's extension dictionary under another handle"}},
    {"r14_Leader", {"732", "a proxy entity (a multileader R14 cannot hold) left out"}},
    {"r14_Leader", {"72E", "a leader's linetype scale (48) left out; hook flag (74), width (41)"}},
    {"r14_Leader", {"731", "a text's ACAD extended data (MTEXTBEGIN) the copy does not hold"}},
    {"r14_Leader", {"81B", "an image's clip boundary without its closing vertex"}},
    {"r14_Leader", {"82A", "an image's clip boundary without its closing vertex"}},
    {"r14_Leader", {"82E", "an image's clip boundary without its closing vertex"}},
    {"r14_Leader", {"830", "an image's clip boundary without its closing vertex"}},
    {"r14_Leader", {"836", "an image's clip boundary without its closing vertex"}},
};

// The shell runs node, which exits 0 only when the major version, such as 20 from "20.11.0", is at
// least 20. A missing node also gives a non-zero result. Because of the &&, the package folder
// below KSTV_DWG_TOOL is checked only once node has passed.
bool ConverterInstalled() {
    return std::system(
               "node -e 'process.exit(+process.versions.node.split(\".\")[0] >= 20 ? 0 : 1)' "
               ">/dev/null 2>&1") == 0 &&
           fs::exists(KSTV_DWG_TOOL "/node_modules/@mlightcad/libredwg-web");
}

// Returns every unmatched or changed line whose handle the drawing does not list, each on its own
// line and indented by two spaces, or an empty string when all are excused. A line without a space
// counts as a handle in full, since substr up to npos takes the whole line. A name with no
// entries, such as "", excuses nothing.
std::string Unexplained(const std::string& name, const Changes& changes) {
    std::set<std::string> known;
    auto [from, to] = kConverterChanges.equal_range(name);
    for (auto it = from; it != to; ++it) known.insert(it->second.handle);
    std::string list;
    // Lines without a partner are listed first, then the changed ones, each in the order the
    // comparison gave them.
    for (const auto* lines : {&changes.unmatched, &changes.changed})
        for (const std::string& line : *lines)
            if (!known.count(line.substr(0, line.find(' ')))) list += "\n  " + line;
    return list;
}

class DwgCopies : public ::testing::Test {
  protected:
    // A skip here stops the test body from running. The precision and the xdata comparison are set
    // on the shared module state after both checks pass and before any drawing is read.
    void SetUp() override {
        if (!fs::is_directory(kDir)) GTEST_SKIP() << "no DWG samples at " << kDir;
        if (!ConverterInstalled())
            GTEST_SKIP() << "node 20 or the DWG converter's package is not installed";
        CalcState().precision = 1e-5;
        CalcState().compareXdata = 1;
    }
    const std::string kDir = KSTV_SAMPLES_DIR "/dwg";
};

// Directory order is unspecified, and the extension match is case-sensitive. A drawing with no
// .dxf beside it is passed over and not counted, so the final check only fails when no pair was
// compared at all.
TEST_F(DwgCopies, EachDwgEqualsItsDxfCopyButForWhatTheConverterChanges) {
    int drawings = 0;
    for (const auto& entry : fs::directory_iterator(kDir)) {
        if (entry.path().extension() != ".dwg") continue;
        const std::string name = entry.path().stem().string();
        const std::string dwg = entry.path().string();
        const std::string dxf = (entry.path().parent_path() / (name + ".dxf")).string();
        if (!fs::exists(dxf)) continue;
        AcDbDatabase fromDwg(false, true), fromDxf(false, true);
        // Both files are read by one call, which returns a status for each. A failed ASSERT ends
        // the whole test at that drawing, and later drawings are not compared.
        auto [dwgRead, dxfRead] = arxhost::readDwgFiles(fromDwg, dwg.c_str(), fromDxf, dxf.c_str());
        ASSERT_EQ(dwgRead, Acad::eOk) << fromDwg.lastErrorMessage();
        ASSERT_EQ(dxfRead, Acad::eOk) << fromDxf.lastErrorMessage();
        const Changes changes = CompareModelSpaces(fromDwg, fromDxf);
        // Guards against a vacuous pass in which neither model space produced any entity to
        // compare.
        EXPECT_GT(changes.compared, 0) << dwg;
        const std::string list = Unexplained(name, changes);
        EXPECT_TRUE(list.empty()) << dwg << ": " << changes.changed.size() << " of "
                                  << changes.compared << " entities read as changed, "
                                  << changes.unmatched.size() << " without partner:" << list;
        ++drawings;
    }
    EXPECT_GT(drawings, 0);
}

// Only example_2007 is read twice. Unexplained("") excuses no handle, so any unmatched or changed
// entity fails the test.
TEST_F(DwgCopies, ADwgComparedWithItselfHasNoDifferences) {
    const std::string dwg = kDir + "/example_2007.dwg";
    if (!fs::exists(dwg)) GTEST_SKIP() << "no sample " << dwg;
    AcDbDatabase once(false, true), twice(false, true);
    auto [first, second] = arxhost::readDwgFiles(once, dwg.c_str(), twice, dwg.c_str());
    ASSERT_EQ(first, Acad::eOk) << once.lastErrorMessage();
    ASSERT_EQ(second, Acad::eOk) << twice.lastErrorMessage();
    const Changes changes = CompareModelSpaces(once, twice);
    EXPECT_GT(changes.compared, 0);
    EXPECT_EQ(Unexplained("", changes), "");
}

}  // namespace
