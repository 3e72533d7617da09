// The preferences command: every user setting in one dialog, read from the settings
// store before it opens and written back when the user confirms.
#pragma once

#include <array>
#include <string>

#include "arxhost/dialog.h"

// Lets the user choose a colour index in the host's colour dialog (no by-layer or
// by-block choice); the index unchanged when the user cancels, 0 after a failure.
int PickColor(int colorIndex);

// Dialog 105.
class clsDialogPref : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 105;
    explicit clsDialogPref(HWND owner);

    int outputLocation = 0;  // 0 near the old drawing ... 3 elsewhere
    std::string outputDirectory;
    std::string variableFile;
    double precision = 0;
    int compareXdata = 0;
    int reportUnchanged = 0;
    int autoDelete = 0;  // 0 never, 1 when the host exits, 2 as soon as possible
    int warnManyDrawings = 0;
    // Markup colours, in the order of their swatches 1122..1127: old erased, old
    // changed, old unchanged, new added, new changed, new unchanged.
    std::array<int, 6> colors{};

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onOK() override;
    void onHelp() override;
    void onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) override;

  private:
    int* SwatchColor(int id);
    void PickSwatchColor(int id);
    void BrowseOutputDirectory();
    void BrowseVariableFile();
    void EditVariableFile();
    void DirectoryFocused();
};
