// The about box and its link labels.
#include "UI_about.h"

#include <locale.h>

#include "SH_product.h"
#include "UI_commands.h"
#include "UI_util.h"
#include "arxhost/resource_scope.h"
#include "arxhost/ui_services.h"

namespace {

// Control ids of the version and date texts, and the resource id of the hand cursor shown over the
// links.
constexpr int kVersionText = 1053;
constexpr int kDateText = 1054;
constexpr int kLinkCursor = 144;
// The buffer holds 50 characters plus the terminator; a longer date makes strftime_l return 0, and
// FormatDate then returns an empty string.
constexpr std::size_t kDateChars = 50;
constexpr arxhost::Rgb kLinkBlue{0, 0, 255};

constexpr const char* kHelpTopic =
    "Kestrovale.chm::/kestrovale-documentation/command-reference/about-kestrovale.html";

// The user's time formats (LC_ALL, LC_TIME, LANG), the plain ones when the
// environment names a locale the system does not have. The process's own locale is
// the host's and stays as it is.
class TimeLocale {
  public:
    // An empty locale name takes the time format from the environment; if no such locale exists,
    // newlocale returns null and the C locale is tried, so get() is null only when both fail.
    TimeLocale() : locale_(::newlocale(LC_TIME_MASK, "", nullptr)) {
        if (!locale_) locale_ = ::newlocale(LC_TIME_MASK, "C", nullptr);
    }
    ~TimeLocale() {
        if (locale_) ::freelocale(locale_);
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;
    locale_t get() const { return locale_; }

  private:
    locale_t locale_;
};

}  // namespace

std::string FormatDate(std::time_t time) {
    std::tm local{};
    // A time that localtime_r cannot convert, or a locale that cannot be created, gives an empty
    // string rather than an error.
    if (!::localtime_r(&time, &local)) return "";
    TimeLocale locale;
    if (!locale.get()) return "";
    char text[kDateChars + 1] = "";
    // %x: the locale's short date.
    if (::strftime_l(text, sizeof text, "%x", &local, locale.get()) == 0) return "";
    return text;
}

std::time_t ReleaseTime() {
    std::tm release{};
    // tm_year counts from 1900 and tm_mon from 0, so the fields hold 114 and 4; mktime normalises
    // them and converts to local calendar time.
    release.tm_year = 2014 - 1900;
    release.tm_mon = 4;
    release.tm_mday = 1;
    release.tm_isdst = -1;  // as the system's rules say for that day
    return std::mktime(&release);
}

// --- link label ------------------------------------------------------------------------

CLabel& CLabel::SetClickable(bool on) {
    clickable_ = on;
    return *this;
}

CLabel& CLabel::SetLabelColor(arxhost::Rgb color) {
    color_ = color;
    // The colour and underline setters redraw the dialog only while it is visible; before that
    // they only store the value.
    if (dialog_.isVisible()) dialog_.redrawNow();
    return *this;
}

CLabel& CLabel::SetUnderlined(bool on) {
    underlined_ = on;
    if (dialog_.isVisible()) dialog_.redrawNow();
    return *this;
}

CLabel& CLabel::SetHoverCursor(HCURSOR cursor) {
    cursor_ = cursor;
    // The cursor is both stored and registered with the dialog for this control's id.
    dialog_.setHoverCursor(id_, cursor);
    return *this;
}

void CLabel::Clicked() {
    // A label that is not clickable ignores clicks. The text is read at click time, so changing
    // the text changes the target, and any error from opening it is dropped.
    if (!clickable_) return;
    // A failing start shows nothing.
    std::string error;
    arxhost::openInBrowser(dialog_.itemText(id_), error);
}

// --- about box ---------------------------------------------------------------------------

clsDialogAbout::clsDialogAbout(HWND owner) : Dialog(kDialogId, owner) {
    onClicked(kMailLink, [this] { mailLink.Clicked(); });
    onClicked(kWebLink, [this] { webLink.Clicked(); });
}

bool clsDialogAbout::onInitDialog() {
    // Both links share one hand cursor loaded from the module's resources, and are set up through
    // chained setters, each of which returns the label.
    HCURSOR hand = arxhostLoadCursor(UiState().resources, kLinkCursor);
    for (CLabel* link : {&mailLink, &webLink})
        link->SetClickable(true).SetLabelColor(kLinkBlue).SetUnderlined(true).SetHoverCursor(hand);
    version = kModuleVersion;
    releaseDate = FormatDate(ReleaseTime());
    return Dialog::onInitDialog();
}

void clsDialogAbout::doDataExchange(arxhost::DataExchange& dx) {
    dx.text(kVersionText, version);
    dx.text(kDateText, releaseDate);
}

void clsDialogAbout::onHelp() { ShowHelpTopic(kHelpTopic); }

void CommandAbout() {
    BeginOperation();
    UiModuleState& state = UiState();
    arxhost::ResourceScope resources(state.resources);
    clsDialogAbout about(state.mainWindow);
    about.doModal();
}
