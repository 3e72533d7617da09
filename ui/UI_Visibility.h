// Showing and hiding the markup categories of the current marked-up drawing. A
// category is visible while its block (KSTV_NAD ...) has a reference: hiding erases
// every reference, showing inserts one into model space at the origin.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "arxhost/dialog.h"

// Whether the current drawing has the block, and whether anything references it.
bool QueryCategoryBlock(const std::string& block, bool& exists, bool& referenced);
bool ShowCategory(const std::string& block);
bool HideCategory(const std::string& block);
// Brings one category to the wanted state; a block the drawing lacks is skipped.
void ApplyCategoryVisibility(const std::string& block, bool wanted);
// The colour index of a swatch: the document's colour variable when it holds a
// number as text, else the colour setting. Failures are reported for `unit`.
bool GetSwatchColor(const std::string& variable, const std::string& setting, std::string_view unit,
                    int& colorIndex);

// One category as a visibility dialog shows it.
struct VisibilityCategory {
    const char* block;
    const char* colorVariable;
    const char* colorSetting;
    int checkBox;
    int swatch;  // 0: none
};

// What the two dialogs share: the categories, the Apply button, the swatches and the
// window placement remembered while the host runs.
class VisibilityDialog : public arxhost::Dialog {
  public:
    // Visible (1) or hidden (0), one per category in the order of `categories`.
    std::array<int, 7> visible{};

  protected:
    // initOrder and applyOrder index into categories.
    VisibilityDialog(int templateId, HWND owner, std::span<const VisibilityCategory> categories,
                     std::span<const int> initOrder, std::span<const int> applyOrder,
                     arxhost::WindowPlacement& placement, std::string_view colorUnit,
                     bool statusToFront);

    bool onInitDialog() override;
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    void onHelp() override;
    void onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) override;

  private:
    void InitCategoryControls(int index);
    void Apply();
    void ApplyClicked();

    std::span<const VisibilityCategory> categories_;
    std::span<const int> initOrder_;
    std::span<const int> applyOrder_;
    arxhost::WindowPlacement& placement_;
    std::string_view colorUnit_;
    bool statusToFront_;
};

// Dialog 143: the six categories of a detailed comparison and the revision clouds.
class clsDialogVisComb : public VisibilityDialog {
  public:
    static constexpr int kDialogId = 143;
    explicit clsDialogVisComb(HWND owner);
};

// Dialog 149: the old and the new drawing of a basic comparison.
class clsDialogVisBasic : public VisibilityDialog {
  public:
    static constexpr int kDialogId = 149;
    explicit clsDialogVisBasic(HWND owner);
};
