// How a LISP call of the calculation module ends: one result list per call, the
// version function, the system variables around a call and the internal error text.
#include <gmock/gmock.h>

#include "job_test_support.h"

namespace calc_test {
namespace {

using ::testing::ElementsAre;

class Protocol : public JobTest {};

constexpr const char* kSwappedWarning =
    "The drawing dates (tdupdate) and entity counters (handseed) suggest that the old drawing "
    "may be NEWER than the new drawing.\nYou may want to retry the comparison with swapped "
    "parameters.\n\n";

TEST_F(Protocol, TheVersionIsAnsweredInEveryDocument) {
    const HostRun run = host({"--eval", "(KSTV_CALC_VRS)", "--command", "NEW", "--eval",
                              "(list (getvar \"DWGNAME\") (KSTV_CALC_VRS))"});
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_THAT(run.values(), ElementsAre("\"7.10\"", "(\"Drawing2.dwg\" \"7.10\")"));
}

// The function runs with CMDECHO 0 and SORTENTS bit 16; the user's values come back
// on every way out, a failure included.
TEST_F(Protocol, CommandEchoAndSortingAreRestoredOnEveryWayOut) {
    setInt("OutputLocationType", 0);
    const std::string oldPath = fixture("old.dxf", "drawings/old.dxf");
    const std::string newPath = fixture("new.dxf", "drawings/new.dxf");
    const std::string userValues = "(setvar \"CMDECHO\" 1) (setvar \"SORTENTS\" 3) ";
    const std::string readBack = " (getvar \"CMDECHO\") (getvar \"SORTENTS\"))";
    const HostRun run = eval({
        "(progn " + userValues + "(list (KSTV_CALC_VRS)" + readBack + ")",
        "(progn " + userValues + "(list (KSTV_CALC_NEW 1)" + readBack + ")",
        "(progn " + userValues + "(list (KSTV_CALC_NEW " + Lisp(oldPath) + " " + Lisp(newPath) +
            ")" + readBack + ")",
    });
    EXPECT_THAT(run.values(),
                ElementsAre("(\"7.10\" 1 3)", "(" + Failure("Wrong arguments") + " 1 3)",
                            "(" + Success(dir.string() + "/drawings/old.CMP/", "") + " 1 3)"))
        << run.error;
}

TEST_F(Protocol, AFailingHostServiceEndsTheCallWithTheInternalErrorText) {
    std::ofstream(registry) << "this is no settings store\n";
    // The store's file follows, with what is wrong with it.
    EXPECT_EQ(calcNew("/drawings/a.dxf", "/drawings/b.dxf"),
              Failure("Kestrovale encountered an internal error.\n\nFile   \t: SH_registry\n"
                      "Version\t: 7.10\nLine   \t: 201\nPlease contact "
                      "support@kestrovale.org to get this error solved.\n" +
                      registry.string() + ": not a settings store (not an SQLite database)"));
}

// new.dxf is dated later than old.dxf and has the greater handle seed, so comparing
// them the wrong way round warns; the warning travels with a success only.
TEST_F(Protocol, AWarningReachesTheCallerWithASuccessButNotWithAFailure) {
    setInt("OutputLocationType", 0);
    const std::string oldPath = fixture("new.dxf", "swapped/new.dxf");
    const std::string newPath = fixture("old.dxf", "swapped/old.dxf");
    EXPECT_EQ(calcNew(oldPath, newPath),
              Success(dir.string() + "/swapped/new.CMP/", kSwappedWarning));

    // The same job, stopped by Cancel in its progress dialog as soon as the host serves it.
    const HostRun run = eval({"(KSTV_CALC_NEW " + Lisp(oldPath) + " " + Lisp(newPath) + ")"},
                             dialogs("modeless 141\n  click 2\n"));
    EXPECT_THAT(run.values(), ElementsAre(Failure("User requested abort."))) << run.error;
}

}  // namespace
}  // namespace calc_test
