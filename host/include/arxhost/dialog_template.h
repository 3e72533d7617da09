// Dialog templates: the data a dialog window is built from, read from the JSON files
// of a module's resource folder (format in resources/README.md). Sizes and places are
// in dialog units, as the template author wrote them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arxhost/resources.h"

namespace arxhost {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

enum class ControlKind { Button, CheckBox, Radio, Edit, Static, GroupBox, Progress, Picture };

// Control styles, one bit each.
enum ControlStyle : unsigned {
    kDefaultButton = 1u << 0,  // Enter presses it
    kDisabled = 1u << 1,       // disabled when the window is created
    kHidden = 1u << 2,         // hidden when the window is created
    kOwnerDraw = 1u << 3,      // painted by the dialog through a canvas
    kHScroll = 1u << 4,        // an edit box that scrolls horizontally
    kSmooth = 1u << 5,         // a progress bar drawn without blocks
    kGroup = 1u << 6,          // starts a group (a radio group among them)
    kCenter = 1u << 7,         // centred text
    kNotify = 1u << 8,         // a static that reports clicks
    kReadOnly = 1u << 9,       // an edit box the person cannot type into
};

// Dialog styles.
enum DialogStyle : unsigned {
    kVisible = 1u << 0,     // shown as soon as it is created
    kSysMenu = 1u << 1,     // has a system menu (and a close box)
    kModalFrame = 1u << 2,  // dialog frame
    kNoClose = 1u << 3,     // no close box: the person cannot close it by the frame
};

// A control whose template gives no id.
constexpr int kNoControlId = -1;

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = kNoControlId;
    std::string text;
    Rect rect;
    unsigned styles = 0;
    int image = 0;  // bitmap resource of a picture
    bool has(ControlStyle s) const { return (styles & s) != 0; }
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    Rect rect;
    std::string fontName = "MS Shell Dlg";
    int fontSize = 8;
    unsigned styles = 0;
    std::vector<ControlTemplate> controls;
    bool has(DialogStyle s) const { return (styles & s) != 0; }
};

const char* controlKindName(ControlKind kind);

// Parses one template; false with a message naming the offending field.
bool parseDialogTemplate(std::string_view json, DialogTemplate& out, std::string& error);
// Loads template `id` from a module's resource folder (dialog-<id>.json). Only that
// module is searched.
bool loadDialogTemplate(HINSTANCE module, int id, DialogTemplate& out, std::string& error);
// Path of a module's resource file "<kind>-<id>.<any extension>" (kind is "bitmap"
// or "cursor"), empty when there is none.
std::string findResourceFile(HINSTANCE module, std::string_view kind, int id);

}  // namespace arxhost
