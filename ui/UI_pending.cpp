// Commands not built yet: each says so and changes nothing.
#include "UI_commands.h"

#include "arxhost/aced.h"

namespace {
// Prints the command's name to the command line; this is all the stubs below do.
void NotBuilt(const char* name) { acutPrintf("\n%s is not available in this build.\n", name); }
}  // namespace

// Answers 0 and opens no dialog.
int RunNewJobDialog() {
    NotBuilt("KSTV_UI_NEW");
    return 0;
}
void CommandPreferences() { NotBuilt("KSTV_UI_PRF"); }
void CommandAbout() { NotBuilt("KSTV_UI_ABT"); }
void CommandReportTables() { NotBuilt("KSTV_UI_RTD"); }
void CommandReportSummary() { NotBuilt("KSTV_UI_RSM"); }
void CommandVisibility() { NotBuilt("KSTV_UI_VIS"); }
void CommandFast() { NotBuilt("KSTV_UI_FAST"); }
// Answers 1 without removing any directory.
int CleanUpTempDirs() { return 1; }
// Both arguments are ignored, and the answer is 1.
int DeleteJobFiles(const std::string&, bool) { return 1; }
void AddTempDir(const std::string&) {}
