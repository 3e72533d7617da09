// The about box: pictures, the module's version and release date, and two links that
// open the maker's web site and a mail to its support address.
#pragma once

#include <ctime>
#include <string>

#include "arxhost/dialog.h"

// The date of a calendar time in the user's short date format (their locale's), at
// most 50 characters.
std::string FormatDate(std::time_t time);
// 1 May 2014, 00:00 local time: the release of this version.
std::time_t ReleaseTime();

// A static text that acts as a link: drawn in its own colour and font, with its own
// cursor, and opened through the host (browser or mail program) when clicked.
class CLabel {
  public:
    CLabel(arxhost::Dialog& dialog, int id) : dialog_(dialog), id_(id) {}

    CLabel& SetClickable(bool on);
    CLabel& SetLabelColor(arxhost::Rgb color);
    CLabel& SetUnderlined(bool on);
    CLabel& SetHoverCursor(HCURSOR cursor);

    bool clickable() const { return clickable_; }
    bool underlined() const { return underlined_; }
    arxhost::Rgb color() const { return color_; }
    HCURSOR cursor() const { return cursor_; }

    // A click: opens the control's text as it stands, "mailto:" included.
    void Clicked();

  private:
    arxhost::Dialog& dialog_;
    int id_;
    bool clickable_ = true;
    bool underlined_ = false;
    arxhost::Rgb color_{0, 0, 0};  // the system's window-text colour
    HCURSOR cursor_ = nullptr;
};

// Dialog 106.
class clsDialogAbout : public arxhost::Dialog {
  public:
    static constexpr int kDialogId = 106;
    static constexpr int kMailLink = 1147;
    static constexpr int kWebLink = 1148;
    explicit clsDialogAbout(HWND owner);

    std::string version;
    std::string releaseDate;
    CLabel mailLink{*this, kMailLink};
    CLabel webLink{*this, kWebLink};

  protected:
    bool onInitDialog() override;
    void doDataExchange(arxhost::DataExchange& dx) override;
    void onHelp() override;
};
