// Showing the plain-text reports of a compare job in the user's text viewer: the
// reports of the current marked-up drawing, those the open sequence shows, and the
// variable selection file the preferences dialog edits.
#pragma once

#include <string>

// The report texts the commands give.
inline constexpr const char* kReportNotLocatedMessage =
    "Report could not be located.\nPossibly this drawing was not created by Kestrovale,\nor "
    "it was made by a BASIC comparison.\n\nUse the Kestrovale-Open command for more options.";

// Hands the report `fileName` of the current drawing's job directory (its LISP variable
// KSTV_Dir) to ShowTextFile (declared with the open sequence). 1 when it did, 0 when the
// drawing has no job directory or a host call failed (reported).
int ShowDrawingReport(const std::string& fileName);
