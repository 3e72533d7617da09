// Every shared sample against the same drawing read and saved again by another DXF
// library (ezdxf): the other writer spells the file its own way (defaults written or left
// out, groups in another order, other number formats) but changes nothing in the
// drawing, so no entity may read as changed. A failure names each changed entity with
// the first group where the two descriptions part.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CL_job.h"
#include "arxhost/db.h"
#include "model_space_changes.h"

namespace {

namespace fs = std::filesystem;
using kstv::test::Changes;
using kstv::test::CompareModelSpaces;

// What the other writer really changes in some samples; each of these entities differs
// in the file it writes. "*" stands for every entity of the drawing.
struct PeerChange {
    const char* drawing;  // path below the samples folder
    std::set<std::string> handles;
    const char* what;
};
const PeerChange kPeerChanges[] = {
    // Entities without handles get them from each reader anew, so the same handle names
    // different entities in the two files.
    {"dxf-vuer/examples/dxf-to-pdf/public/sample.dxf", {"*"}, "a file without handles"},
    {"klayout/testdata/dxf/round_path.dxf", {"*"}, "a file without handles"},
    {"ezdxf/history/issues/20151129_Design51/Design51_AC1003.dxf", {"*"}, "a file without handles"},
    {"ezdxf/history/issues/20200307__128_2d_intersection_bug/input_modified.dxf",
     {"*"},
     "a file without handles"},
    {"prusa-i3/Frame/MK3v8b.dxf", {"*"}, "true colours (420) of an R2000 file left out"},
    {"ezdxf/examples_dxf/columns_R2007.dxf",
     {"*"},
     "the column data in multiline texts' extended data written anew"},
    {"netdxf/history/TestDxfDocument.NETCore/binary_test.dxf",
     {"273"},
     "the column data in a multiline text's extended data written anew"},
    {"libredwg/example_r12.dxf", {"8F", "24F"}, "stray coordinates of extended data left out"},
    {"ezdxf/examples_dxf/uncommon.dxf",
     {"3F6", "5FA"},
     "an arc dimension's type 37 written as 40; groups 71, 72 and 11 added to an attribute"},
    {"dwg/2000_Leader.dxf", {"732"}, "a multileader's groups of newer versions left out"},
    {"dwg/example_2007.dxf", {"75E"}, "a light's colour (63) left out"},
};

const PeerChange* KnownChanges(const std::string& path) {
    for (const PeerChange& k : kPeerChanges)
        if (path.ends_with(std::string("/") + k.drawing)) return &k;
    return nullptr;
}

// ezdxf's re-save of a drawing: 0 saved, 3 not readable by ezdxf, 77 ezdxf missing.
int PeerResave(const std::string& from, const std::string& to) {
    const std::string command = "/usr/bin/python3 " KSTV_FIXTURES_DIR "/peer_resave.py '" + from +
                                "' '" + to + "' 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PeerResave, EverySampleEqualsAnotherWritersSaveOfIt) {
    std::error_code ec;
    if (!fs::is_directory(KSTV_SAMPLES_DIR, ec)) GTEST_SKIP() << "no samples at " KSTV_SAMPLES_DIR;
    const fs::path dir = fs::temp_directory_path() / ("kstv_peer_" + std::to_string(getpid()));
    fs::create_directories(dir);
    CalcState().precision = 1e-5;
    CalcState().compareXdata = 1;
    int drawings = 0, same = 0;
    for (const auto& entry : fs::recursive_directory_iterator(KSTV_SAMPLES_DIR)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".dxf") continue;
        const std::string path = entry.path().string();
        auto oldDb = std::make_unique<AcDbDatabase>(false, true);
        if (oldDb->readDwgFile(path.c_str()) != Acad::eOk) continue;  // the reader's bad inputs
        const std::string copy = (dir / "resaved.dxf").string();
        int peer = PeerResave(path, copy);
        if (peer == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
        if (peer != 0) continue;
        auto newDb = std::make_unique<AcDbDatabase>(false, true);
        ASSERT_EQ(newDb->readDwgFile(copy.c_str()), Acad::eOk)
            << path << " as ezdxf saves it: " << newDb->lastErrorMessage();
        Changes changes = CompareModelSpaces(*oldDb, *newDb);
        const PeerChange* known = KnownChanges(path);
        std::string list;
        for (const std::string& c : changes.changed) {
            const std::string handle = c.substr(0, c.find(' '));
            if (known && (known->handles.count("*") || known->handles.count(handle))) continue;
            list += "\n  " + c;
        }
        EXPECT_TRUE(list.empty()) << path << ": " << changes.changed.size() << " of "
                                  << changes.compared << " entities read as changed:" << list;
        ++drawings;
        if (changes.changed.empty()) ++same;
    }
    fs::remove_all(dir, ec);
    EXPECT_GT(drawings, 0);
    std::printf("%d of %d drawings equal their re-save entity for entity\n", same, drawings);
}

}  // namespace
