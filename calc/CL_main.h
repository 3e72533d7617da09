// How every LISP call of the calculation module ends: warnings collected for a
// successful result, or one failure result handed to the host. Also the module's
// answers to the host's messages, which the exported entry point hands on.
#pragma once

#include <string>
#include <string_view>

#include "arxhost/resources.h"

// Source units named by the internal error text.
inline constexpr std::string_view kUnitMain = "CL_main";
inline constexpr std::string_view kUnitNew = "CL_new";
inline constexpr std::string_view kUnitTables = "CL_tables";

// Appends a warning (ending with two line breaks) unless a failure was handed already.
void AddWarning(const std::string& text);
// Makes text the whole call message, then ReturnFailure.
void FailCall(const std::string& text);
// Makes the call message the internal error text for the unit and location, then
// ReturnFailure.
void FailInternal(std::string_view unit, int location);
// Hands (nil "" message) once and closes the job's report files; the rest of what the
// job holds goes when the job returns.
void ReturnFailure();

// While the thread that made one holds it, FailCall and FailInternal on that thread only
// note that the call failed: the work done there is tried ahead of its turn, and the
// job's thread redoes what failed, which then fails the call as always.
class FailuresHeld {
  public:
    FailuresHeld();
    ~FailuresHeld();
    FailuresHeld(const FailuresHeld&) = delete;
    FailuresHeld& operator=(const FailuresHeld&) = delete;
};
// Whether this thread holds its failures (see FailuresHeld).
bool FailuresAreHeld();

// Every host message starts with an empty call message and no result handed.
void BeginHostMessage();
// Records the folder of the module's file (for the default variable selection file)
// and routes the settings store's failures into the call's result.
void RecordModuleFile(const std::string& modulePath);
// A failing settings operation fails the call with the internal error text.
void RouteSettingsFailures();
// Registers KSTV_CALC_NEW and KSTV_CALC_VRS in the current document; a name the host
// refuses is announced in an alert and the next one is still registered.
void RegisterLispFunctions();
// One LISP call: document activation off, the function with CMDECHO and SORTENTS set
// for it, document activation on.
void RunLispCall();

// Locations of the failures this unit reports itself.
enum MainErrorLocation : int {
    kLocMainGetCmdecho = 2101,
    kLocMainSetCmdecho = 2102,
    kLocMainGetSortents = 2103,
    kLocMainSetSortents = 2104,
    kLocMainFunctionCode = 2105,
    kLocMainBodyFailed = 2106,
    kLocMainRestoreSortents = 2107,
    kLocMainRestoreCmdecho = 2108,
};
