// User services of the plug-in interface: colours, files, coordinates, the view, the
// user's break, prompts and alerts.
#include "runtime/services.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/registry.h"
#include "db/tags.h"
#include "runtime_test_support.h"

using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

class ServicesTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        ::unsetenv("ARXHOST_SUPPORT");
    }
    void TearDown() override {
        ::unsetenv("ARXHOST_SUPPORT");
        SessionTest::TearDown();
    }
    static resbuf space(int code) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(code);
        return rb;
    }
};

TEST_F(ServicesTest, StandardColoursComeAsBgr) {
    start();
    EXPECT_EQ(acedGetRGB(1), 0x0000FFu);  // red
    EXPECT_EQ(acedGetRGB(3), 0x00FF00u);  // green
    EXPECT_EQ(acedGetRGB(5), 0xFF0000u);  // blue
    EXPECT_EQ(acedGetRGB(7), 0xFFFFFFu);
    EXPECT_EQ(acedGetRGB(300), 0u);
}

TEST_F(ServicesTest, FilesAreFoundOnTheSupportPath) {
    std::filesystem::create_directories(dir / "support" / "second");
    std::ofstream(dir / "support" / "second" / "only-here.lsp") << "(setq found-it 42)\n";
    ::setenv("ARXHOST_SUPPORT",
             ((dir / "nowhere").string() + ":" + (dir / "support" / "second").string()).c_str(), 1);
    start();
    char path[4096];
    ASSERT_EQ(acedFindFile("only-here.lsp", path, sizeof path), RTNORM);
    EXPECT_EQ(std::string(path), (dir / "support" / "second" / "only-here.lsp").string());
    EXPECT_EQ(acedFindFile("only-here.lsp", path, 8), RTERROR);  // buffer too small
    EXPECT_EQ(acedFindFile("missing.lsp", path, sizeof path), RTERROR);
    EXPECT_EQ(eval("(load \"only-here\") found-it"), "42");

    // The setting comes before the environment.
    std::filesystem::create_directories(dir / "set");
    std::ofstream(dir / "set" / "only-here.lsp") << "(setq found-it 1)\n";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arxhost", 0, nullptr, 0, KEY_WRITE,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::vector<unsigned char> value = regSzFromUtf8((dir / "set").string());
    ASSERT_EQ(
        RegSetValueEx(key, "SupportPath", REG_SZ, value.data(), static_cast<DWORD>(value.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(eval("(findfile \"only-here.lsp\")"),
              "\"" + (dir / "set" / "only-here.lsp").string() + "\"");
}

// Drawings name files as the file system they were made on spells them, which does not
// tell letters' case apart; the host's own support folder comes last on the path.
TEST_F(ServicesTest, FileNamesAreMatchedWithoutRegardToCase) {
    std::filesystem::create_directories(dir / "support" / "Fonts");
    std::ofstream(dir / "support" / "Fonts" / "Symbols.shx") << "shapes\n";
    ::setenv("ARXHOST_SUPPORT", (dir / "support").string().c_str(), 1);
    start();
    const std::string symbols = (dir / "support" / "Fonts" / "Symbols.shx").string();
    char path[4096];
    const struct {
        std::string name;
        const char* found;  // null: not found
    } cases[] = {
        {"fonts/symbols.shx", symbols.c_str()},
        {"FONTS/SYMBOLS.SHX", symbols.c_str()},
        {"Fonts/Symbols.Shx", symbols.c_str()},
        {(dir / "SUPPORT" / "fonts" / "symbols.SHX").string(), symbols.c_str()},
        {"fonts/symbols.shp", nullptr},
        {"symbols.shx", nullptr},  // the folder is part of the name
    };
    for (const auto& c : cases) {
        int answer = acedFindFile(c.name.c_str(), path, sizeof path);
        if (c.found) {
            EXPECT_EQ(answer, RTNORM) << c.name;
            EXPECT_EQ(std::string(path), c.found) << c.name;
        } else {
            EXPECT_EQ(answer, RTERROR) << c.name;
        }
    }
    // The standard shape file of complex linetypes comes with the host.
    ASSERT_EQ(acedFindFile("LTYPESHP.SHX", path, sizeof path), RTNORM);
    EXPECT_EQ(std::string(path), defaultSupportFolder() + "/ltypeshp.shx");
}

TEST(SupportFolder, LiesBesideTheHostLibraryAsInAnInstalledLayout) {
    EXPECT_EQ(supportFolderBeside("/opt/kstv/lib/libarxhost.so"),
              "/opt/kstv/share/arxhost/support");
    EXPECT_EQ(supportFolderBeside(""), "");
    // In the build tree the library is in host/ and the folder in share/arxhost/support.
    const std::string folder = defaultSupportFolder();
    EXPECT_TRUE(folder.ends_with("/share/arxhost/support")) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/ltypeshp.shx")) << folder;
}

TEST_F(ServicesTest, CoordinatesFollowTheUcsAndTheView) {
    start();
    ASSERT_TRUE(session->openDocument(copyExample("ucs.dxf")));
    ads_point p = {1, 2, 3}, out;
    resbuf world = space(0), user = space(1), display = space(2);
    ASSERT_EQ(acedTrans(p, &user, &display, 0, out), RTNORM);
    EXPECT_DOUBLE_EQ(out[0], 1);  // plan view: display is world
    // A user system moved to (10,0,0) and turned by 90 degrees.
    ASSERT_TRUE(
        session->evalLisp("(setvar \"UCSORG\" '(10.0 0.0 0.0))"
                          "(setvar \"UCSXDIR\" '(0.0 1.0 0.0))"
                          "(setvar \"UCSYDIR\" '(-1.0 0.0 0.0))"));
    ASSERT_EQ(acedTrans(p, &user, &world, 0, out), RTNORM);
    EXPECT_NEAR(out[0], 8, 1e-12);
    EXPECT_NEAR(out[1], 1, 1e-12);
    EXPECT_NEAR(out[2], 3, 1e-12);
    ASSERT_EQ(acedTrans(p, &user, &world, 1, out), RTNORM);  // a displacement is not moved
    EXPECT_NEAR(out[0], -2, 1e-12);
    ads_point back;
    ASSERT_EQ(acedTrans(out, &world, &user, 1, back), RTNORM);
    EXPECT_NEAR(back[1], 2, 1e-12);
    resbuf bad = space(7);
    EXPECT_EQ(acedTrans(p, &bad, &world, 0, out), RTERROR);
}

TEST_F(ServicesTest, SetCurrentViewIsKeptWithTheDrawing) {
    start();
    auto* view = new AcDbViewTableRecord();
    db::TagBuffer& t = view->mutableTags();
    auto put = [&](int code, const char* v) {
        int i = t.find(code);
        if (i >= 0)
            t.tags[static_cast<std::size_t>(i)].value = v;
        else
            t.add(code, v);
    };
    put(10, "100"), put(20, "50"), put(40, "30"), put(41, "40");
    put(11, "0"), put(21, "0"), put(31, "1"), put(12, "0"), put(22, "0"), put(32, "0");
    EXPECT_EQ(acedSetCurrentView(view, nullptr), Acad::eOk);
    view->close();  // never added to a database: this deletes it
    EXPECT_EQ(eval("(getvar \"VIEWSIZE\")"), "30.0");
    EXPECT_EQ(eval("(getvar \"VIEWCTR\")"), "(100.0 50.0 0.0)");
    std::string path = (dir / "view.dxf").string();
    ASSERT_TRUE(session->runLine("SAVEAS \"" + path + "\" CLOSE"));
    ASSERT_TRUE(session->openDocument(path));
    EXPECT_EQ(eval("(getvar \"VIEWCTR\")"), "(100.0 50.0 0.0)");
    EXPECT_EQ(acedSetCurrentView(nullptr, nullptr), Acad::eInvalidInput);
}

TEST_F(ServicesTest, UserBreakIsSeenOnce) {
    start();
    EXPECT_EQ(acedUsrBrk(), 0);
    session->interrupt();
    EXPECT_EQ(acedUsrBrk(), 1);
    EXPECT_EQ(acedUsrBrk(), 0);
}

TEST_F(ServicesTest, PromptsTakeTheUsersLinesWhenInteractive) {
    answers = {"first answer", "two words"};
    start();
    char buf[64];
    ASSERT_EQ(acedGetString(1, "Text: ", buf, sizeof buf), RTNORM);
    EXPECT_STREQ(buf, "first answer");
    // Without spaces allowed a blank ends the answer; the rest answers the next prompt.
    EXPECT_TRUE(session->runLine("(list (getstring \"A: \") (getstring \"B: \"))"));
    EXPECT_THAT(takeOutput(), HasSubstr("(\"two\" \"words\")"));
    ASSERT_EQ(acedGetString(0, "More: ", buf, sizeof buf), RTCAN);  // end of input
    EXPECT_EQ(acedAlert("Look"), RTNORM);
    EXPECT_THAT(takeOutput(), HasSubstr("** Look **"));
    EXPECT_EQ(acutPrintf("%d%%", 5), RTNORM);
    EXPECT_EQ(takeOutput(), "5%");
}

}  // namespace
}  // namespace arxhost::test
