// System variables through acedGetVar/acedSetVar and LISP: types, defaults, scope,
// read-only variables and ranges.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "arxhost/aced.h"
#include "arxhost/docman.h"
#include "runtime/temp_folder.h"
#include "runtime_test_support.h"

using ::testing::HasSubstr;

namespace arxhost::test {
namespace {

// The session starts in SetUp, so each test begins with the first drawing, Drawing1, current.
class SysVarsTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
    }
    // Sends `v` as an RTSHORT resbuf (cut to short) and returns acedSetVar's answer: RTNORM, RTREJ
    // or RTERROR.
    static int setShort(const char* name, int v) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(v);
        return acedSetVar(name, &rb);
    }
    // The checks use EXPECT, not ASSERT, so the value is still returned after a failed read and
    // the caller's comparison also reports it.
    static int getShort(const char* name) {
        resbuf rb{};
        EXPECT_EQ(acedGetVar(name, &rb), RTNORM) << name;
        EXPECT_EQ(rb.restype, RTSHORT) << name;
        return rb.resval.rint;
    }
};

TEST_F(SysVarsTest, DefaultsAndTypes) {
    struct Case {
        const char* expr;
        const char* printed;
    };
    const Case cases[] = {
        {"(getvar \"CMDECHO\")", "1"},
        {"(getvar \"sdi\")", "0"},
        {"(getvar \"XLOADCTL\")", "2"},
        {"(getvar \"SORTENTS\")", "127"},
        {"(getvar \"TILEMODE\")", "1"},
        {"(getvar \"CVPORT\")", "2"},
        {"(getvar \"VIEWDIR\")", "(0.0 0.0 1.0)"},
        {"(getvar \"TARGET\")", "(0.0 0.0 0.0)"},
        {"(getvar \"LENSLENGTH\")", "50.0"},
        {"(getvar \"VIEWTWIST\")", "0.0"},
        {"(getvar \"VIEWMODE\")", "0"},
        {"(getvar \"DWGNAME\")", "\"Drawing1.dwg\""},
        {"(getvar \"DWGTITLED\")", "0"},
        {"(getvar \"LTSCALE\")", "1.0"},  // from the drawing's header
        {"(getvar \"NOSUCHVAR\")", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.printed) << c.expr;
    // acedGetVar hands back a string that the caller frees with std::free.
    resbuf rb{};
    ASSERT_EQ(acedGetVar("TEMPPREFIX", &rb), RTNORM);
    ASSERT_EQ(rb.restype, RTSTR);
    EXPECT_EQ(std::string(rb.resval.rstring).back(), '/');
    std::free(rb.resval.rstring);
    // The C call answers RTERROR for an unknown name, where LISP getvar printed nil above.
    EXPECT_EQ(acedGetVar("NOSUCHVAR", &rb), RTERROR);
}

TEST_F(SysVarsTest, SetsAreCheckedAndReadOnlyOnesRefused) {
    struct Case {
        const char* name;
        int value;
        int status;
    };
    // RTREJ marks a value out of range or a read-only variable, RTERROR an unknown name; e.g.
    // SORTENTS takes 19 but refuses 128, one past its default of 127.
    const Case cases[] = {
        {"CMDECHO", 0, RTNORM},    {"CMDECHO", 2, RTREJ},   {"SORTENTS", 19, RTNORM},
        {"SORTENTS", 128, RTREJ},  {"TILEMODE", 0, RTNORM}, {"TILEMODE", 2, RTREJ},
        {"DWGTITLED", 1, RTREJ},   {"DBMOD", 0, RTREJ},     {"VIEWMODE", 1, RTREJ},
        {"NOSUCHVAR", 1, RTERROR},
    };
    for (const Case& c : cases) EXPECT_EQ(setShort(c.name, c.value), c.status) << c.name;
    // The rejected CMDECHO 2 that came after 0 left the value at 0.
    EXPECT_EQ(getShort("CMDECHO"), 0);
    EXPECT_EQ(getShort("SORTENTS"), 19);

    resbuf text{};
    text.restype = RTSTR;
    text.resval.rstring = const_cast<char*>("x");
    EXPECT_EQ(acedSetVar("CMDECHO", &text), RTREJ);  // wrong type
    EXPECT_EQ(acedSetVar("DWGNAME", &text), RTREJ);
    // From LISP, the same refusal appears as an error message in the printed output.
    EXPECT_THAT(eval("(setvar \"DWGPREFIX\" \"/tmp/\")"), HasSubstr("variable setting rejected"));
}

TEST_F(SysVarsTest, DrawingVariablesBelongToTheirDocument) {
    EXPECT_EQ(setShort("SORTENTS", 19), RTNORM);
    EXPECT_EQ(setShort("CMDECHO", 0), RTNORM);
    ASSERT_TRUE(session->newDocument());
    // SORTENTS lives in each drawing's header, so the new drawing shows the default; CMDECHO
    // belongs to the session and keeps the 0 set before.
    EXPECT_EQ(getShort("SORTENTS"), 127);  // the new drawing's own
    EXPECT_EQ(getShort("CMDECHO"), 0);     // the session's
    EXPECT_EQ(eval("(getvar \"DWGNAME\")"), "\"Drawing2.dwg\"");
}

TEST_F(SysVarsTest, HeaderVariablesAreSavedWithTheDrawing) {
    std::string path = (dir / "kept.dxf").string();
    EXPECT_EQ(setShort("SORTENTS", 19), RTNORM);
    ASSERT_TRUE(session->runLine("SAVEAS \"" + path + "\""));
    ASSERT_TRUE(session->runLine("CLOSE"));
    ASSERT_TRUE(session->openDocument(path));
    EXPECT_EQ(getShort("SORTENTS"), 19);
    // After SAVEAS the drawing has a real file, so DWGPREFIX is its folder with a trailing slash
    // and DWGTITLED is 1.
    EXPECT_EQ(eval("(getvar \"DWGPREFIX\")"), "\"" + dir.string() + "/\"");
    EXPECT_EQ(eval("(getvar \"DWGTITLED\")"), "1");
}

// Without $TMPDIR the temporary folder is the user's own under /tmp, never /tmp itself:
// whatever another user put at its name first is passed over and left as it was.
TEST_F(SysVarsTest, TempFolderIsTheUsersOwn) {
    namespace fs = std::filesystem;
    // lstat does not follow links, so a link shows up as a link; a missing path yields 0.
    const auto mode = [](const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0u;
    };
    const fs::path base = dir / "shared-tmp";
    // The fixed name is base/arxhost-<effective uid>.
    const fs::path fixed = base / ("arxhost-" + std::to_string(::geteuid()));
    const fs::path elsewhere = dir / "elsewhere";
    struct Case {
        const char* there;  // what is at the fixed name before
        bool takesFixed;
    };
    // The fixed name is taken only when nothing is there or when it is already a folder with
    // owner-only permissions.
    const Case cases[] = {{"nothing", true},
                          {"own folder", true},
                          {"open folder", false},
                          {"link to a folder", false},
                          {"file", false}};
    for (const Case& c : cases) {
        fs::remove_all(base);
        fs::create_directories(base);
        fs::create_directories(elsewhere);
        const std::string there = c.there;
        if (there == "own folder")
            fs::create_directory(fixed), fs::permissions(fixed, fs::perms::owner_all);
        if (there == "open folder")
            fs::create_directory(fixed), fs::permissions(fixed, fs::perms::all);
        if (there == "link to a folder") fs::create_directory_symlink(elsewhere, fixed);
        if (there == "file") std::ofstream(fixed) << "x";
        // Recorded so that an entry that was passed over can be checked as left exactly as it was.
        const auto before = mode(fixed);

        const fs::path taken = privateFolderIn(base.string());
        ASSERT_FALSE(taken.empty()) << c.there;
        EXPECT_EQ(taken == fixed, c.takesFixed) << c.there;
        EXPECT_EQ(taken.parent_path(), base) << c.there;
        // Whatever folder is taken must be a real directory, not a link, with mode 0700.
        EXPECT_TRUE(S_ISDIR(mode(taken)) && !S_ISLNK(mode(taken))) << c.there;
        EXPECT_EQ(mode(taken) & 0777, 0700u) << c.there;
        if (!c.takesFixed) {
            EXPECT_EQ(mode(fixed), before) << c.there;
        }
        // Nothing may be written through the link into the folder it points at.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.there;
    }

    // TMPDIR is removed only for the TEMPPREFIX read and put back right afterwards, so later tests
    // see it unchanged.
    const char* saved = std::getenv("TMPDIR");
    const std::string restore = saved ? saved : "";
    ::unsetenv("TMPDIR");
    resbuf rb{};
    ASSERT_EQ(acedGetVar("TEMPPREFIX", &rb), RTNORM);
    const std::string prefix = rb.resval.rstring;
    std::free(rb.resval.rstring);
    if (saved) ::setenv("TMPDIR", restore.c_str(), 1);
    // rfind with start 0 returning 0 means the prefix begins with "/tmp/arxhost-".
    EXPECT_EQ(prefix.rfind("/tmp/arxhost-", 0), 0u) << prefix;
    EXPECT_EQ(prefix.back(), '/');
    EXPECT_EQ(mode(prefix) & 0777, 0700u) << prefix;
}

}  // namespace
}  // namespace arxhost::test
