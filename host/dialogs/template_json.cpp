// Reads dialog templates from JSON.
#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "arxhost/dialog_template.h"

namespace arxhost {
namespace {

using nlohmann::json;

// Maps each JSON "kind" text to a control kind; controlKindName searches it the other way, so a
// kind not listed here prints as "?".
constexpr std::array<std::pair<const char*, ControlKind>, 8> kKinds{{
    {"button", ControlKind::Button},
    {"checkbox", ControlKind::CheckBox},
    {"radio", ControlKind::Radio},
    {"edit", ControlKind::Edit},
    {"static", ControlKind::Static},
    {"groupbox", ControlKind::GroupBox},
    {"progress", ControlKind::Progress},
    {"picture", ControlKind::Picture},
}};

// Style names a control's "styles" list may use. Dialog styles come from kDialogStyles, so a name
// such as "visible" on a control fails as unknown.
constexpr std::array<std::pair<const char*, unsigned>, 10> kControlStyles{{
    {"default", kDefaultButton},
    {"disabled", kDisabled},
    {"hidden", kHidden},
    {"ownerdraw", kOwnerDraw},
    {"hscroll", kHScroll},
    {"smooth", kSmooth},
    {"group", kGroup},
    {"center", kCenter},
    {"notify", kNotify},
    {"readonly", kReadOnly},
}};

constexpr std::array<std::pair<const char*, unsigned>, 4> kDialogStyles{{
    {"visible", kVisible},
    {"sysmenu", kSysMenu},
    {"modalframe", kModalFrame},
    {"noclose", kNoClose},
}};

// Thrown inside the parser only, turned into the error text at its edge.
struct TemplateError {
    // Already begins with its place, as in "dialog 7 control 2: \"rect\" is missing", and becomes
    // parseDialogTemplate's error unchanged.
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw TemplateError{where + ": " + what};
}

// A missing member gives fallback unless it is required. A float such as 3.0 or a text is refused.
// The value is read as long long first, so anything outside the 32-bit int range fails instead of
// being cut short.
int intField(const json& j, const char* key, const std::string& where, bool required,
             int fallback = 0) {
    const auto it = j.find(key);
    if (it == j.end()) {
        if (required) fail(where, std::string("\"") + key + "\" is missing");
        return fallback;
    }
    if (!it->is_number_integer()) fail(where, std::string("\"") + key + "\" is not a whole number");
    const auto v = it->get<long long>();
    if (v < -2147483647LL - 1 || v > 2147483647LL)
        fail(where, std::string("\"") + key + "\" is out of range");
    return static_cast<int>(v);
}

// A missing member gives an empty text, so callers cannot tell it from "". This is why
// parseControl treats an empty kind as missing.
std::string textField(const json& j, const char* key, const std::string& where) {
    const auto it = j.find(key);
    if (it == j.end()) return {};
    if (!it->is_string()) fail(where, std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

// Needs exactly four integers in the 16-bit signed range. x and y may be negative; width and
// height may not. So [10, -5, 100, 20] passes and [0, 0, -1, 5] fails as out of range.
Rect rectField(const json& j, const std::string& where) {
    const auto it = j.find("rect");
    if (it == j.end()) fail(where, "\"rect\" is missing");
    if (!it->is_array() || it->size() != 4) fail(where, "\"rect\" is not [x, y, width, height]");
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const json& e = (*it)[i];
        if (!e.is_number_integer()) fail(where, "\"rect\" is not [x, y, width, height]");
        const auto n = e.get<long long>();
        if (n < -32768 || n > 32767 || (i >= 2 && n < 0)) fail(where, "\"rect\" is out of range");
        v[i] = static_cast<int>(n);
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

// A missing or empty list gives 0. Each name must be in the given table, and a name listed twice
// only sets its bit again.
template <std::size_t N>
unsigned stylesField(const json& j, const std::array<std::pair<const char*, unsigned>, N>& names,
                     const std::string& where) {
    const auto it = j.find("styles");
    if (it == j.end()) return 0;
    if (!it->is_array()) fail(where, "\"styles\" is not a list");
    unsigned styles = 0;
    for (const json& s : *it) {
        if (!s.is_string()) fail(where, "a style is not a text");
        const auto name = s.get<std::string>();
        bool known = false;
        for (const auto& [n, bit] : names) {
            if (name == n) {
                styles |= bit;
                known = true;
            }
        }
        if (!known) fail(where, "unknown style \"" + name + "\"");
    }
    return styles;
}

// A missing id becomes kNoControlId. The image number is required only for pictures; other kinds
// default it to 0.
ControlTemplate parseControl(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "is not an object");
    ControlTemplate c;
    const std::string kind = textField(j, "kind", where);
    if (kind.empty()) fail(where, "\"kind\" is missing");
    bool known = false;
    for (const auto& [name, k] : kKinds) {
        if (kind == name) {
            c.kind = k;
            known = true;
        }
    }
    if (!known) fail(where, "unknown kind \"" + kind + "\"");
    c.id = intField(j, "id", where, false, kNoControlId);
    c.text = textField(j, "text", where);
    c.rect = rectField(j, where);
    c.styles = stylesField(j, kControlStyles, where);
    c.image = intField(j, "image", where, c.kind == ControlKind::Picture);
    return c;
}

// The id is read before anything else so that every later error can name the dialog. A template
// without "controls" simply has none.
void parse(const json& j, DialogTemplate& t) {
    if (!j.is_object()) fail("template", "is not an object");
    t.id = intField(j, "id", "template", true);
    const std::string where = "dialog " + std::to_string(t.id);
    t.caption = textField(j, "caption", where);
    t.rect = rectField(j, where);
    // A font object must have a size; its name may be left out and then stays empty.
    if (const auto f = j.find("font"); f != j.end()) {
        if (!f->is_object()) fail(where, "\"font\" is not an object");
        t.fontName = textField(*f, "name", where + " font");
        t.fontSize = intField(*f, "size", where + " font", true);
    }
    t.styles = stylesField(j, kDialogStyles, where);
    const auto controls = j.find("controls");
    if (controls == j.end()) return;
    if (!controls->is_array()) fail(where, "\"controls\" is not a list");
    for (std::size_t i = 0; i < controls->size(); ++i) {
        // Controls are counted from 1 in messages, so the list's first element is "dialog 7
        // control 1".
        const std::string at = where + " control " + std::to_string(i + 1);
        ControlTemplate c = parseControl((*controls)[i], at);
        // Each id is compared with every control kept so far. Controls without an id may repeat.
        if (c.id != kNoControlId) {
            for (const auto& other : t.controls) {
                if (other.id == c.id) fail(at, "id " + std::to_string(c.id) + " is used twice");
            }
        }
        t.controls.push_back(std::move(c));
    }
}

}  // namespace

const char* controlKindName(ControlKind kind) {
    for (const auto& [name, k] : kKinds) {
        if (k == kind) return name;
    }
    return "?";
}

bool parseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error) {
    // With exceptions off, the library returns a discarded value on bad syntax instead of
    // throwing.
    const json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "template: not valid JSON";
        return false;
    }
    // Parsed into a local first, so out keeps its old contents when parsing fails.
    DialogTemplate t;
    try {
        parse(j, t);
    } catch (const TemplateError& e) {
        error = e.message;
        return false;
    }
    out = std::move(t);
    return true;
}

bool loadDialogTemplate(HINSTANCE module, int id, DialogTemplate& out, std::string& error) {
    const std::string dir = arxhostResourceDir(module);
    // For id 101 this is <dir>/dialog-101.json.
    const std::string path = dir + "/dialog-" + std::to_string(id) + ".json";
    std::ifstream in;
    // With no resource folder the stream is never opened, and the message then says "no resource
    // folder" instead of the path.
    if (!dir.empty()) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        error = "dialog " + std::to_string(id) + " is not among the current resources (" +
                (dir.empty() ? std::string("no resource folder") : dir) + ")";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string parseError;
    if (!parseDialogTemplate(text.str(), out, parseError)) {
        error = path + ": " + parseError;
        return false;
    }
    // A file holding another dialog's id is refused, though out already holds that template at
    // this point.
    if (out.id != id) {
        error = path + ": holds dialog " + std::to_string(out.id);
        return false;
    }
    return true;
}

std::string findResourceFile(HINSTANCE module, std::string_view kind, int id) {
    namespace fs = std::filesystem;
    const std::string dir = arxhostResourceDir(module);
    if (dir.empty()) return {};
    const std::string stem = std::string(kind) + "-" + std::to_string(id);
    std::error_code ec;
    // Only the stem is compared, so any extension matches. The first hit in directory order wins,
    // and an error while listing ends the search with an empty result.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().stem() == stem && it->is_regular_file(ec)) return it->path().string();
    }
    return {};
}

}  // namespace arxhost
