// The report page "Kestrovale - Report.html" of a job: the combined picture with pan and
// zoom, the change list to filter, search and step through, and the counts and the
// table and variable differences, in one file that needs nothing from outside.
#pragma once

#include <cstddef>
#include <string>

namespace kstv::cli {

inline constexpr const char* kReportPageName = "Kestrovale - Report.html";

struct ReportPageFacts {
    std::size_t entities = 0;  // of the change list
    std::size_t clouds = 0;
    std::size_t primitives = 0;  // drawn in the picture
    bool differs = false;
};

// Writes the page into the job directory `jobDir` (ending with "/") from its change list
// KSTV_CHG.JSON, extents file and difference drawings; the colours are the settings'.
// Returns an empty text, else what is wrong, naming the file.
std::string WriteReportPage(const std::string& jobDir, ReportPageFacts* facts = nullptr);

}  // namespace kstv::cli
