// The preferences dialog and its command. Settings are read once before the dialog
// opens and written once after OK; nothing is written while it is open.
#include "UI_preferences.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "SH_registry.h"
#include "UI_commands.h"
#include "UI_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/lisp.h"
#include "arxhost/paths.h"
#include "arxhost/resource_scope.h"

namespace {

// Failure locations of the unit UI_preferences: reads 1..14 and writes 21..34 in the
// order of their tables, the rest below.
enum PreferencesLocation : int {
    kLocFirstRead = 1,
    kLocFirstWrite = 21,
    kLocDialogResult = 40,
    kLocBuildColorCall = 41,
    kLocInvokeColorDialog = 42,
    kLocReleaseColorCall = 43,
    kLocReleaseColorResult = 44,
};

constexpr int kPrecisionEdit = 1002;
constexpr int kVariableFileEdit = 1054;
constexpr int kVariableFileBrowse = 1055;
constexpr int kVariableFileEditButton = 1101;
constexpr int kReportUnchangedBox = 1121;
constexpr int kCompareXdataBox = 1089;
constexpr int kFirstLocationRadio = 1046;
constexpr int kElsewhereRadio = 1049;
constexpr int kDirectoryBrowse = 1050;
constexpr int kDirectoryEdit = 1051;
constexpr int kFirstAutoDeleteRadio = 1092;
constexpr int kFirstSwatch = 1122;
constexpr int kWarnManyBox = 1155;
constexpr int kHelpButton = 1090;
constexpr int kElsewhere = 3;

constexpr double kHighestPrecision = 1e10;
constexpr std::size_t kPathChars = 260;

constexpr const char* kHelpTopic =
    "Kestrovale.chm::/kestrovale-documentation/command-reference/preferences.html";

// The colour settings in the order of the swatches.
constexpr std::array<const char*, 6> kColorSettings = {
    "ViewDelColor", "ViewChoColor", "ViewUnoColor", "ViewAddColor", "ViewChnColor", "ViewUnnColor"};

// One setting and the member it is edited in.
struct Preference {
    const char* name;
    enum Kind { Whole, Text, Real } kind;
    int clsDialogPref::*whole = nullptr;
    std::string clsDialogPref::*text = nullptr;
    int color = -1;  // index into colors for a colour setting
};

int& WholeOf(clsDialogPref& d, const Preference& p) {
    return p.color >= 0 ? d.colors[static_cast<std::size_t>(p.color)] : d.*p.whole;
}

// The order the settings are read in.
const Preference kReadOrder[] = {
    {"AutoDelFile", Preference::Whole, &clsDialogPref::autoDelete},
    {"WarnManyDwgs", Preference::Whole, &clsDialogPref::warnManyDrawings},
    {"OutputLocationType", Preference::Whole, &clsDialogPref::outputLocation},
    {"LastPrecision", Preference::Real},
    {"CompareXdata", Preference::Whole, &clsDialogPref::compareXdata},
    {"ReportUnchanged", Preference::Whole, &clsDialogPref::reportUnchanged},
    {"ViewAddColor", Preference::Whole, nullptr, nullptr, 3},
    {"ViewChnColor", Preference::Whole, nullptr, nullptr, 4},
    {"ViewChoColor", Preference::Whole, nullptr, nullptr, 1},
    {"ViewDelColor", Preference::Whole, nullptr, nullptr, 0},
    {"ViewUnnColor", Preference::Whole, nullptr, nullptr, 5},
    {"ViewUnoColor", Preference::Whole, nullptr, nullptr, 2},
    {"OutputLocationDir", Preference::Text, nullptr, &clsDialogPref::outputDirectory},
    {"VarFile", Preference::Text, nullptr, &clsDialogPref::variableFile},
};

// The order they are written in after OK.
const Preference kWriteOrder[] = {
    {"OutputLocationDir", Preference::Text, nullptr, &clsDialogPref::outputDirectory},
    {"VarFile", Preference::Text, nullptr, &clsDialogPref::variableFile},
    {"OutputLocationType", Preference::Whole, &clsDialogPref::outputLocation},
    {"AutoDelFile", Preference::Whole, &clsDialogPref::autoDelete},
    {"WarnManyDwgs", Preference::Whole, &clsDialogPref::warnManyDrawings},
    {"LastPrecision", Preference::Real},
    {"CompareXdata", Preference::Whole, &clsDialogPref::compareXdata},
    {"ReportUnchanged", Preference::Whole, &clsDialogPref::reportUnchanged},
    {"ViewAddColor", Preference::Whole, nullptr, nullptr, 3},
    {"ViewChnColor", Preference::Whole, nullptr, nullptr, 4},
    {"ViewChoColor", Preference::Whole, nullptr, nullptr, 1},
    {"ViewDelColor", Preference::Whole, nullptr, nullptr, 0},
    {"ViewUnnColor", Preference::Whole, nullptr, nullptr, 5},
    {"ViewUnoColor", Preference::Whole, nullptr, nullptr, 2},
};

bool ReadPreferences(clsDialogPref& dialog) {
    int location = kLocFirstRead;
    for (const Preference& p : kReadOrder) {
        int ok = 0;
        switch (p.kind) {
            case Preference::Whole:
                ok = ReadSettingInt(p.name, WholeOf(dialog, p));
                break;
            case Preference::Text:
                ok = ReadSettingString(p.name, dialog.*p.text);
                break;
            case Preference::Real:
                ok = ReadSettingDouble(p.name, dialog.precision);
                break;
        }
        if (!ok) {
            ReportInternalError(kUnitUiPreferences, location);
            return false;
        }
        ++location;
    }
    return true;
}

void WritePreferences(clsDialogPref& dialog) {
    int location = kLocFirstWrite;
    for (const Preference& p : kWriteOrder) {
        int ok = 0;
        switch (p.kind) {
            case Preference::Whole:
                ok = WriteSettingInt(p.name, WholeOf(dialog, p));
                break;
            case Preference::Text:
                ok = WriteSettingString(p.name, dialog.*p.text);
                break;
            case Preference::Real:
                ok = WriteSettingDouble(p.name, dialog.precision);
                break;
        }
        if (!ok) {
            ReportInternalError(kUnitUiPreferences, location);
            return;
        }
        ++location;
    }
}

// A folder job directories can be made in: a test directory can be made in it and
// removed again.
bool OutputDirectoryUsable(const std::string& directory) {
    if (directory.empty()) return false;
    const std::string test = directory + "KSTVTEST";
    if (::mkdir(test.c_str(), 0777) != 0) return false;
    return ::rmdir(test.c_str()) == 0;
}

}  // namespace

int PickColor(int colorIndex) {
    arxhost::RbPtr call(acutBuildList(RTSTR, "acad_colordlg", RTSHORT, colorIndex, RTNIL, 0));
    if (!call) {
        ReportInternalError(kUnitUiPreferences, kLocBuildColorCall);
        return 0;
    }
    resbuf* result = nullptr;
    if (acedInvoke(call.get(), &result) != RTNORM) {
        ReportInternalError(kUnitUiPreferences, kLocInvokeColorDialog);
        return 0;
    }
    if (acutRelRb(call.release()) != RTNORM) {
        acutRelRb(result);
        ReportInternalError(kUnitUiPreferences, kLocReleaseColorCall);
        return 0;
    }
    // nil: the user cancelled.
    if (!result || result->restype == RTNIL) {
        acutRelRb(result);
        return colorIndex;
    }
    int chosen = 0;
    if (result->restype == RTSHORT)
        chosen = result->resval.rint;
    else if (result->restype == RTLONG)
        chosen = result->resval.rlong;
    if (acutRelRb(result) != RTNORM) {
        ReportInternalError(kUnitUiPreferences, kLocReleaseColorResult);
        return 0;
    }
    return chosen;
}

clsDialogPref::clsDialogPref(HWND owner) : Dialog(kDialogId, owner) {
    onClicked(kHelpButton, [this] { onHelp(); });
    onClicked(kElsewhereRadio, [this] { setFocusItem(kDirectoryEdit); });
    onSetFocus(kDirectoryEdit, [this] { DirectoryFocused(); });
    onClicked(kDirectoryBrowse, [this] { BrowseOutputDirectory(); });
    onClicked(kVariableFileBrowse, [this] { BrowseVariableFile(); });
    onClicked(kVariableFileEditButton, [this] { EditVariableFile(); });
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
        const int id = kFirstSwatch + i;
        onClicked(id, [this, id] { PickSwatchColor(id); });
    }
}

void clsDialogPref::doDataExchange(arxhost::DataExchange& dx) {
    dx.radio(kFirstLocationRadio, outputLocation);
    dx.text(kDirectoryEdit, outputDirectory, kPathChars);
    dx.text(kVariableFileEdit, variableFile, kPathChars);
    dx.real(kPrecisionEdit, precision, 0, kHighestPrecision);
    dx.check(kCompareXdataBox, compareXdata);
    dx.check(kReportUnchangedBox, reportUnchanged);
    dx.radio(kFirstAutoDeleteRadio, autoDelete);
    dx.check(kWarnManyBox, warnManyDrawings);
}

void clsDialogPref::onOK() {
    if (!updateData(true)) return;
    // Stored full: a relative name would mean whatever folder is current when a job reads
    // it. Typed relative, it means the folder the host was started in.
    outputDirectory = arxhostFullPath(outputDirectory);
    variableFile = arxhostFullPath(variableFile);
    if (!outputDirectory.empty() && outputDirectory.back() != '/') outputDirectory += '/';
    updateData(false);
    // The folder is tested only when it is the one job directories go to, but it is
    // saved whatever the choice.
    if (outputLocation == kElsewhere && !OutputDirectoryUsable(outputDirectory)) {
        ShowErrorBox("This output directory cannot be used.");
        return;
    }
    // Only a regular file: a job would wait forever reading a named pipe.
    if (!variableFile.empty() && (!arxhostRegularFileProblem(variableFile).empty() ||
                                  ::access(variableFile.c_str(), R_OK) != 0)) {
        ShowErrorBox("Not a valid variable file");
        return;
    }
    endDialog(IDOK);
}

void clsDialogPref::onHelp() { ShowHelpTopic(kHelpTopic); }

int* clsDialogPref::SwatchColor(int id) {
    const int index = id - kFirstSwatch;
    if (index < 0 || index >= static_cast<int>(colors.size())) return nullptr;
    return &colors[static_cast<std::size_t>(index)];
}

void clsDialogPref::onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) {
    const int* color = SwatchColor(item.id);
    if (!color) return;
    const std::uint32_t bgr = acedGetRGB(*color);
    canvas.fillRect(item.rect, {static_cast<std::uint8_t>(bgr & 0xFF),
                                static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                                static_cast<std::uint8_t>((bgr >> 16) & 0xFF)});
    canvas.drawEdge(item.rect, item.pressed ? arxhost::Edge::Sunken : arxhost::Edge::Raised);
}

void clsDialogPref::PickSwatchColor(int id) {
    int* color = SwatchColor(id);
    if (!color) return;
    // The colours are no control's data: the pick neither reads nor pushes back the
    // edits, so a text being typed stays as it is and is checked only on OK.
    {
        arxhost::ResourceScope resources(UiState().resources);
        *color = PickColor(*color);
    }
    redrawNow();
}

void clsDialogPref::DirectoryFocused() {
    // Typing a folder means it is where job directories go.
    if (!updateData(true)) return;
    outputLocation = kElsewhere;
    updateData(false);
}

void clsDialogPref::BrowseOutputDirectory() {
    if (!updateData(true)) return;
    std::string folder;
    if (arxhostChooseFolder(arxhostForegroundWindow(), "Select directory for output files",
                            folder) != RTNORM)
        return;
    // The slash is added when the dialog is confirmed.
    outputLocation = kElsewhere;
    outputDirectory = folder;
    updateData(false);
}

void clsDialogPref::BrowseVariableFile() {
    if (!updateData(true)) return;
    resbuf chosen{};
    // Flag 4: the filter offers all files besides *.txt.
    if (acedGetFileD("Kestrovale - Specify variable file", variableFile.c_str(), "TXT", 4,
                     &chosen) != RTNORM)
        return;
    variableFile = chosen.resval.rstring ? chosen.resval.rstring : "";
    std::free(chosen.resval.rstring);
    updateData(false);
}

void clsDialogPref::EditVariableFile() {
    if (!updateData(true)) return;
    ShowTextFile(variableFile);
}

void CommandPreferences() {
    BeginOperation();
    UiModuleState& state = UiState();
    arxhost::ResourceScope resources(state.resources);
    clsDialogPref dialog(state.mainWindow);
    if (!ReadPreferences(dialog)) return;
    const int result = dialog.doModal();
    if (result == IDCANCEL) return;
    if (result != IDOK) {
        ReportInternalError(kUnitUiPreferences, kLocDialogResult);
        return;
    }
    WritePreferences(dialog);
}
