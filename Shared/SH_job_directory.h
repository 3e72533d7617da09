// What a job directory holds that both modules know: the README the calculation writes
// into every job directory it makes, by which the clean-up recognises such a directory.
#pragma once

#include <array>

// The opening of README.TXT, ahead of the list of the directory's temporary files.
inline constexpr const char* kJobReadmeIntro =
    "This directory contains temporary drawings and reports\ncreated by Kestrovale 2015, an "
    "extension to AutoCAD.\n\nUnder normal use the following files should be treated\nas "
    "temporary files and can be deleted safely:\n\n";

// The files README.TXT lists, one per line, in this order.
inline constexpr std::array<const char*, 16> kJobReadmeNames = {
    "Kestrovale - Old drawing.bak",
    "Kestrovale - New drawing.bak",
    "Kestrovale - Combined drawing.bak",
    "KSTV_EXT.DAT",
    "KSTV_NAD.DWG",
    "KSTV_NCH.DWG",
    "KSTV_NUN.DWG",
    "KSTV_OCH.DWG",
    "KSTV_ODL.DWG",
    "KSTV_OUN.DWG",
    "Kestrovale - Old drawing.dwg",
    "Kestrovale - New drawing.dwg",
    "Kestrovale - Combined drawing.dwg",
    "KSTV_SUM.TXT",
    "KSTV_TBL.TXT",
    "README.TXT",
};
