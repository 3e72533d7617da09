// The marked-up documents of a job: a new document named by saving it into the job
// directory, zoomed to the job's extents, its categories overlaid, coloured and bound,
// its colour and job-directory LISP variables set and the legend requested.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "SH_extents_file.h"
#include "arxhost/geometry.h"

// One markup category: its difference drawing in the job directory, the block it
// becomes, its colour setting and the document LISP variable holding that colour.
struct MarkupCategory {
    const char* code;
    const char* drawing;
    const char* block;
    const char* colorSetting;
    const char* colorVariable;
};

// In the fixed order the binds run.
inline constexpr std::array<MarkupCategory, 6> kMarkupCategories = {{
    {"OUN", "KSTV_OUN.DWG", "KSTV_OUN", "ViewUnoColor", "kstv_clr_oun"},
    {"OCH", "KSTV_OCH.DWG", "KSTV_OCH", "ViewChoColor", "kstv_clr_och"},
    {"ODL", "KSTV_ODL.DWG", "KSTV_ODL", "ViewDelColor", "kstv_clr_odl"},
    {"NUN", "KSTV_NUN.DWG", "KSTV_NUN", "ViewUnnColor", "kstv_clr_nun"},
    {"NCH", "KSTV_NCH.DWG", "KSTV_NCH", "ViewChnColor", "kstv_clr_nch"},
    {"NAD", "KSTV_NAD.DWG", "KSTV_NAD", "ViewAddColor", "kstv_clr_nad"},
}};
// Null for a code not in the table.
const MarkupCategory* FindMarkupCategory(std::string_view code);

// Takes the next code off a category list ("OUN OCH ODL"): the first three characters;
// the list loses its first four. False when the list is empty.
bool TakeNextCategory(std::string& list, std::string& code);

// Builds the document CurrentDocName() of the job CurrentJobDir() from the categories
// of the list, or only activates it when it is open already.
bool BuildMarkupDocument(const std::string& categoryList);
// Looks for an open document of CurrentDocName() whose KSTV_Dir is CurrentJobDir()
// and activates it.
bool FindMarkupDocument(bool& found);
// Overlays, colours and binds the categories of a list whose drawings exist.
bool OverlayCategories(const std::string& presentList);
// Puts the colour setting's value as decimal text into the current document's LISP
// variable.
bool SetColorVariable(const std::string& setting, const std::string& variable);
// Makes the current view show the rectangle spanned by two corners.
bool ZoomToWindow(const AcGePoint3d& first, const AcGePoint3d& second);
