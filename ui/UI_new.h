// The compare dialog behind the LISP function KSTV_UI_NEW: the old and the new
// drawing and the kind of comparison, kept in the settings store for the calculation
// and the basic comparison.
#pragma once

#include <string>

#include "arxhost/dialog.h"

// Whether a drawing can be read for a comparison: it opens for reading and no open
// document holds it (documents lock their file).
bool CanReadDrawing(const std::string& path);

// Dialog 101.
class clsDialogNew : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 101;
    explicit clsDialogNew(HWND owner);

    std::string newPath;
    std::string oldPath;
    int comparisonType = -1;  // 0 detailed, 1 basic, -1 none chosen

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onOK() override;
    void onHelp() override;

  private:
    void Browse(std::string& path, const char* title);
    void CopyOldName();
    // False, after telling the user, when the path cannot be read; a relative path is
    // made full.
    bool Readable(std::string& path);
};
