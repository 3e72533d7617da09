// Templates: the JSON format, its errors, and lookup through the current resource module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "arxhost/dialog.h"
#include "arxhost/dialog_template.h"
#include "arxhost/resource_scope.h"
#include "arxhost/resources.h"

namespace {

using arxhost::ControlKind;
using arxhost::DialogTemplate;

TEST(DialogTemplate, ReadsEveryFieldOfTheTestDialog) {
    // The module is unregistered straight after the load, and t is still checked afterwards.
    HINSTANCE module = arxhostRegisterResourceModule("/x/t.arx", KSTV_DIALOG_TEST_RES);
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(arxhost::loadDialogTemplate(module, 900, t, error)) << error;
    arxhostUnregisterResourceModule(module);

    EXPECT_EQ(t.caption, "Toolkit test");
    // A rect lists x, y, width and height.
    EXPECT_EQ(t.rect, (arxhost::Rect{0, 0, 300, 160}));
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_TRUE(t.has(arxhost::kSysMenu));
    EXPECT_FALSE(t.has(arxhost::kVisible));
    // The indexes below follow the order of the controls in the template.
    ASSERT_EQ(t.controls.size(), 20u);
    EXPECT_EQ(t.controls[18].image, 124);
    EXPECT_TRUE(t.controls[19].has(arxhost::kNotify));
    const auto& label = t.controls[0];
    EXPECT_EQ(label.kind, ControlKind::Static);
    // A control without an id in the template gets kNoControlId.
    EXPECT_EQ(label.id, arxhost::kNoControlId);
    EXPECT_EQ(label.text, "&Name");
    const auto& edit = t.controls[1];
    EXPECT_EQ(edit.kind, ControlKind::Edit);
    EXPECT_EQ(edit.id, 1000);
    EXPECT_EQ(edit.rect, (arxhost::Rect{40, 7, 150, 12}));
    EXPECT_TRUE(edit.has(arxhost::kHScroll));
    EXPECT_TRUE(t.controls[6].has(arxhost::kGroup));
    EXPECT_TRUE(t.controls[11].has(arxhost::kDisabled));
    EXPECT_TRUE(t.controls[12].has(arxhost::kHidden));
    EXPECT_TRUE(t.controls[13].has(arxhost::kOwnerDraw));
    EXPECT_TRUE(t.controls[14].has(arxhost::kDefaultButton));
}

// The message prefix shows how far parsing got: "template:" before an id is read, "dialog 5:"
// after it, and "dialog 5 control N:" inside the control list, counting from 1.
TEST(DialogTemplate, BadTemplatesAreRefusedWithTheFieldNamed) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "template: not valid JSON"},
        {"[]", "template: is not an object"},
        {R"({"rect":[0,0,1,1]})", "template: \"id\" is missing"},
        {R"({"id":"5","rect":[0,0,1,1]})", "template: \"id\" is not a whole number"},
        {R"({"id":5})", "dialog 5: \"rect\" is missing"},
        {R"({"id":5,"rect":[0,0,1]})", "dialog 5: \"rect\" is not [x, y, width, height]"},
        {R"({"id":5,"rect":[0,0,-1,1]})", "dialog 5: \"rect\" is out of range"},
        {R"({"id":5,"rect":[0,0,1,1],"styles":["blinking"]})",
         "dialog 5: unknown style \"blinking\""},
        {R"({"id":5,"rect":[0,0,1,1],"caption":7})", "dialog 5: \"caption\" is not a text"},
        {R"({"id":5,"rect":[0,0,1,1],"controls":{}})", "dialog 5: \"controls\" is not a list"},
        {R"({"id":5,"rect":[0,0,1,1],"controls":[{"rect":[0,0,1,1]}]})",
         "dialog 5 control 1: \"kind\" is missing"},
        {R"({"id":5,"rect":[0,0,1,1],"controls":[{"kind":"slider","rect":[0,0,1,1]}]})",
         "dialog 5 control 1: unknown kind \"slider\""},
        {R"({"id":5,"rect":[0,0,1,1],"controls":[{"kind":"picture","rect":[0,0,1,1]}]})",
         "dialog 5 control 1: \"image\" is missing"},
        {R"({"id":5,"rect":[0,0,1,1],"controls":[{"kind":"edit","rect":[0,0,1,1],"styles":["bold"]}]})",
         "dialog 5 control 1: unknown style \"bold\""},
        {R"({"id":5,"rect":[0,0,1,1],"controls":[{"kind":"edit","id":3,"rect":[0,0,1,1]},
            {"kind":"button","id":3,"rect":[0,0,1,1]}]})",
         "dialog 5 control 2: id 3 is used twice"},
    };
    for (const auto& c : cases) {
        DialogTemplate t;
        std::string error;
        EXPECT_FALSE(arxhost::parseDialogTemplate(c.json, t, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

class ResourceFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed in the name keeps this folder apart from other runs.
        root_ = std::filesystem::temp_directory_path() /
                ("kstv_res_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(root_ / "a.res");
        std::filesystem::create_directories(root_ / "b.res");
        write("a.res/dialog-10.json", R"({"id":10,"caption":"from a","rect":[0,0,10,10]})");
        write("b.res/dialog-10.json", R"({"id":10,"caption":"from b","rect":[0,0,10,10]})");
        // The file name says 11 but the content holds id 12, so the two can be checked against
        // each other.
        write("b.res/dialog-11.json", R"({"id":12,"caption":"wrong","rect":[0,0,10,10]})");
        // An empty file is enough: only the cursor's path is used.
        write("b.res/cursor-144.png", "");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name) << text;
    }
    std::filesystem::path root_;
};

TEST_F(ResourceFolders, ATemplateIsFoundOnlyInTheCurrentModule) {
    // Module b's folder follows from its file name: b.arx keeps b.res beside it.
    HINSTANCE a = arxhostRegisterResourceModule((root_ / "a.arx").c_str(), nullptr);
    HINSTANCE b = arxhostRegisterResourceModule((root_ / "b.arx").c_str(), "");
    EXPECT_EQ(std::string(arxhostResourceDir(b)), (root_ / "b.res").string());

    DialogTemplate t;
    std::string error;
    HINSTANCE before = arxhostSetCurrentResourceModule(a);
    ASSERT_TRUE(arxhost::loadDialogTemplate(arxhostCurrentResourceModule(), 10, t, error));
    EXPECT_EQ(t.caption, "from a");
    EXPECT_FALSE(arxhost::loadDialogTemplate(arxhostCurrentResourceModule(), 11, t, error));
    // A missing template names the folder that was searched.
    EXPECT_EQ(error,
              "dialog 11 is not among the current resources (" + (root_ / "a.res").string() + ")");

    // Making a module current returns the one it replaces.
    EXPECT_EQ(arxhostSetCurrentResourceModule(b), a);
    ASSERT_TRUE(arxhost::loadDialogTemplate(arxhostCurrentResourceModule(), 10, t, error));
    EXPECT_EQ(t.caption, "from b");
    EXPECT_FALSE(arxhost::loadDialogTemplate(b, 11, t, error));
    // A file whose id disagrees with its name is refused, and the message gives the id it holds.
    EXPECT_EQ(error, (root_ / "b.res/dialog-11.json").string() + ": holds dialog 12");
    EXPECT_EQ(arxhost::findResourceFile(b, "cursor", 144),
              (root_ / "b.res/cursor-144.png").string());
    // Empty text means the module has no such file.
    EXPECT_EQ(arxhost::findResourceFile(a, "cursor", 144), "");
    HCURSOR hand = arxhostLoadCursor(b, 144);
    ASSERT_NE(hand, nullptr);
    // Loading the same cursor twice gives the same handle.
    EXPECT_EQ(arxhostLoadCursor(b, 144), hand);
    EXPECT_EQ(std::string(arxhostCursorPath(hand)), (root_ / "b.res/cursor-144.png").string());
    // A module without the cursor gets nullptr.
    EXPECT_EQ(arxhostLoadCursor(a, 144), nullptr);

    // Scopes nest and give back what was current before them.
    {
        arxhost::ResourceScope outer(a);
        {
            arxhost::ResourceScope inner(acedGetAcadResourceInstance());
            EXPECT_EQ(arxhostCurrentResourceModule(), acedGetAcadResourceInstance());
        }
        EXPECT_EQ(arxhostCurrentResourceModule(), a);
    }
    EXPECT_EQ(arxhostCurrentResourceModule(), b);

    // Unloading the current module makes the host's resources current again.
    arxhostUnregisterResourceModule(b);
    EXPECT_EQ(arxhostCurrentResourceModule(), acedGetAcadResourceInstance());
    arxhostUnregisterResourceModule(a);
    // The module current before the test is restored, so later tests start unchanged.
    arxhostSetCurrentResourceModule(before);
}

}  // namespace
