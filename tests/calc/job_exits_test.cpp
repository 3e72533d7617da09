// Every way a compare job ends: the host lives on, the one result is handed, and the
// system variables the call set for the job are the user's again.
#include <gmock/gmock.h>

#include "SH_product.h"
#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class JobExits : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        setInt("OutputLocationType", 0);
    }
};

struct ExitCase {
    const char* label;
    // The arguments of KSTV_CALC_NEW; {dir} stands for the test folder.
    std::string arguments;
    std::string result;  // printed; {dir} as above
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.label; }

std::string Expand(std::string text, const std::string& dir) {
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, dir);
    return text;
}

const std::string kInternal9404 = Failure(InternalErrorText("CL_new", 9404));

class JobExitCases : public JobExits, public ::testing::WithParamInterface<ExitCase> {};

// A vertex or an attribute that stops the comparison is met while its owner and it are
// open; the failure must not take their databases away under them.
TEST_P(JobExitCases, TheHostLivesOnAndCmdechoAndSortentsAreRestored) {
    fixture("stray-group-vertex.dxf");
    fixture("stray-group-attribute.dxf");
    fixture("old.dxf");
    fixture("new.dxf");
    const HostRun run = eval({"(setvar \"CMDECHO\" 1)", "(setvar \"SORTENTS\" 3)",
                              "(KSTV_CALC_NEW " + Expand(GetParam().arguments, dir.string()) + ")",
                              "(getvar \"CMDECHO\")", "(getvar \"SORTENTS\")"});
    EXPECT_EQ(run.status, 0) << run.error;
    // What the module printed on the command line stands between the values.
    std::vector<std::string> values;
    for (const std::string& line : run.values())
        if (!line.empty() && line.rfind("The comparison stopped", 0) != 0) values.push_back(line);
    EXPECT_THAT(values, ElementsAre("1", "3", Expand(GetParam().result, dir.string()), "1", "3"))
        << run.error;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, JobExitCases,
    ::testing::Values(
        ExitCase{"StrayGroupInAVertex", Lisp("{dir}/stray-group-vertex.dxf"), kInternal9404},
        ExitCase{"StrayGroupInAnAttribute", Lisp("{dir}/stray-group-attribute.dxf"), kInternal9404},
        ExitCase{"WrongArguments", "1", Failure("Wrong arguments")},
        ExitCase{"UnreadableDrawing", Lisp("{dir}/missing.dxf") + " " + Lisp("{dir}/new.dxf"),
                 Failure("Reading old drawing failed.\nIf the file is open in AutoCAD please "
                         "close it first.")},
        ExitCase{"Success", Lisp("{dir}/old.dxf") + " " + Lisp("{dir}/new.dxf"),
                 Success("{dir}/old.CMP/", "")}),
    [](const auto& info) { return std::string(info.param.label); });

// Where the comparison stopped is told on the host's command line: the entity's handle
// and the group.
TEST_F(JobExits, TheCommandLineNamesTheEntityAndTheGroupThatStoppedTheComparison) {
    const std::string drawing = fixture("stray-group-vertex.dxf");
    const std::string attributed = fixture("stray-group-attribute.dxf");
    const HostRun run =
        eval({"(KSTV_CALC_NEW " + Lisp(drawing) + ")", "(KSTV_CALC_NEW " + Lisp(attributed) + ")"});
    EXPECT_THAT(run.out, HasSubstr("The comparison stopped at entity 31 of the old drawing: "
                                   "group 80."));
    EXPECT_THAT(run.out, HasSubstr("The comparison stopped at entity 35 of the old drawing: "
                                   "group 80."));
}

}  // namespace
}  // namespace calc_test
