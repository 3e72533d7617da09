// The bodies behind the module's LISP functions and host commands, by source unit.
// The entry (UI_main) registers and dispatches them; each unit implements its own.
#pragma once

#include <string>

// LISP function KSTV_UI_NEW: answers 1 after handing -1, 0 or 1 to LISP, 0 on failure.
int RunNewJobDialog();                 // UI_new

// Host commands of the group "KSTV".
void CommandOpenNew();                 // KSTV_UI_OPENNEW   (UI_open)
void CommandOpenOpen();                // KSTV_UI_OPENOPEN  (UI_open)
void CommandPreferences();             // KSTV_UI_PRF       (UI_preferences)
void CommandAbout();                   // KSTV_UI_ABT       (about box)
void CommandReportTables();            // KSTV_UI_RTD       (UI_reports)
void CommandReportSummary();           // KSTV_UI_RSM       (UI_reports)
void CommandVisibility();              // KSTV_UI_VIS       (UI_Visibility)
void CommandFast();                    // KSTV_UI_FAST      (UI_fast)

// Temporary-file clean-up (UI_close): deletes the job files registered during the run
// as AutoDelFile says. 1, or 0 when AutoDelFile cannot be read.
int CleanUpTempDirs();
// Deletes the files of one job directory (ending with "/"); final: also the reports
// when no drawing is left there. A folder that is no job directory, and a file that an
// open document holds, are left alone. Always 1.
int DeleteJobFiles(const std::string& jobDirectory, bool final);
// Registers a job directory whose files the clean-up at unload may delete; any other
// folder is not registered.
void AddTempDir(const std::string& jobDirectory);
