/*
 * Builds a job's single HTML report page. WriteReportPage reads the change list file, takes
 * revision clouds from its change marks and the drawing extents, and has the combined picture
 * drawn. It then joins the head, inline style, header, viewer, change-list controls and detail
 * sections. The raw change list and picture JSON go into non-executing script elements after them.
 * The helpers only make HTML fragments: the table body, the class and layer choices and the detail
 * sections stay empty in the HTML, and their content travels in the embedded JSON. The page is
 * written to a side file and renamed into place.
 */
#include "report_page.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "SH_change_clouds.h"
#include "SH_extents_file.h"
#include "report_page_script.h"
#include "report_page_style.h"
#include "report_picture.h"

namespace kstv::cli {
namespace {

using nlohmann::json;

// Joined straight onto jobDir, which therefore has to end with a separator.
constexpr const char* kChangeListFile = "KSTV_CHG.JSON";

// Escapes the four characters that could end a text node or a double-quoted attribute; single
// quotes pass unchanged, so results belong only in text or "..." attributes. Example: a<b & "c"
// becomes a&lt;b &amp; &quot;c&quot;.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// JSON inside a script element: a "<" can stand only within a string there, where its
// escape means the same and no "</script" can end the element early.
std::string ScriptSafe(std::string_view jsonText) {
    std::string out;
    out.reserve(jsonText.size());
    for (char c : jsonText) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// Only the low 24 bits are printed, as six hex digits: 0x12FF8000 gives #ff8000.
std::string Swatch(std::uint32_t rgb) {
    char text[64];
    std::snprintf(text, sizeof text, "<span class=\"swatch\" style=\"background:#%06x\"></span>",
                  rgb & 0xFFFFFFu);
    return text;
}

// Counts by each entry's category field; an entry with none, or with another value, is counted
// nowhere, so the three sums may be fewer than the entries.
std::string EntityCounts(const json& entities) {
    std::size_t erased = 0, added = 0, changed = 0;
    for (const json& e : entities) {
        const std::string category = e.value("category", "");
        erased += category == "erased";
        added += category == "added";
        changed += category == "changed";
    }
    return "Entities in model space: " + std::to_string(erased) + " erased, " +
           std::to_string(added) + " added, " + std::to_string(changed) + " changed";
}

// differs also counts table and variable differences, so "No differences" appears only when all
// three lists are empty, even with zero entity counts.
std::string Header(const json& list, bool differs) {
    std::string html = "<header><h1>Kestrovale - Report</h1><div class=\"files\">Old drawing: " +
                       Escaped(list.value("old", "")) +
                       "<br>New drawing: " + Escaped(list.value("new", "")) + "</div><div>" +
                       EntityCounts(list["entities"]) + "</div></header>";
    if (!differs) html += "<p id=\"no-differences\">No differences</p>";
    return html;
}

// One checkbox per category that had a drawing, with the same code that AppendCategory writes into
// the picture JSON as its data-group; the clouds checkbox appears only when there are clouds.
std::string Viewer(const ReportPicture& picture, bool hasClouds) {
    std::string html = "<div id=\"viewer\"><div class=\"bar\">";
    for (const PictureCategory& c : picture.categories) {
        if (!c.present) continue;
        html += "<label><input type=\"checkbox\" checked data-group=\"" + c.code + "\">" +
                Swatch(c.rgb) + Escaped(c.label) + "</label>";
    }
    if (hasClouds)
        html +=
            "<label><input type=\"checkbox\" checked data-group=\"clouds\">Revision "
            "clouds</label>";
    html +=
        "<button id=\"fit\" type=\"button\">Whole drawing</button></div><div id=\"frame\">"
        "<canvas id=\"picture\"></canvas></div></div>";
    return html;
}

// Fixed markup: the class and layer lists hold only "all" and the table body is empty; the entries
// to fill them come from the embedded change list.
std::string ChangeList() {
    return R"html(<div id="changes"><div class="bar">
<label>Category <select id="filter-category"><option value="">all</option><option>erased</option><option>added</option><option>changed</option></select></label>
<label>Class <select id="filter-class"><option value="">all</option></select></label>
<label>Layer <select id="filter-layer"><option value="">all</option></select></label>
<label>Search <input id="search" type="search" placeholder="handle or text"></label></div>
<div class="bar"><button id="previous" type="button" title="Previous change (p)">Previous</button>
<button id="next" type="button" title="Next change (n)">Next</button>
<span id="position"></span><span id="shown-count" class="note"></span></div>
<div id="table-frame"><table id="change-list"><colgroup><col style="width:3.2em"><col style="width:5.6em"><col style="width:8em"><col style="width:7em"><col style="width:4.6em"><col style="width:4.6em"><col></colgroup><thead><tr><th>No.</th><th>Category</th><th>Class</th><th>Layer</th><th>Old handle</th><th>New handle</th><th>What changed</th></tr></thead><tbody></tbody></table></div></div>)html";
}

std::string Details() {
    return "<section class=\"details\"><h2>Counts</h2><div id=\"counts\"></div>"
           "<h2>Symbol tables</h2><div id=\"tables\"></div>"
           "<h2>Header variables</h2><div id=\"variables\"></div></section>";
}

}  // namespace

std::string WriteReportPage(const std::string& jobDir, ReportPageFacts* facts) {
    const std::string listPath = jobDir + kChangeListFile;
    std::string listText;
    {
        std::ifstream in(listPath, std::ios::binary);
        if (!in) return listPath + ": cannot be read";
        listText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Parsing with exceptions turned off: bad text gives a discarded value instead of throwing.
    const json list = json::parse(listText, nullptr, false);
    if (list.is_discarded() || !list.is_object()) return listPath + ": is not valid JSON";
    if (!list.contains("entities") || !list["entities"].is_array())
        return listPath + ": has no list of entities";

    std::vector<ChangeMark> marks;
    // ReadChangeMarks reads the same file again from its path, not from listText.
    if (std::string error = ReadChangeMarks(listPath, marks); !error.empty()) return error;
    // The first corner lies beyond the second; this box is kept when the extents file cannot be
    // read.
    Box drawing{1, 1, 0, 0};
    AcGePoint3d first, second;
    if (ReadExtentsFile(jobDir + "KSTV_EXT.DAT", first, second))
        drawing = {first.x, first.y, second.x, second.y};
    const std::vector<RevisionCloud> clouds = ClusterChanges(marks, drawing);

    ReportPicture picture;
    if (std::string error = DrawReportPicture(jobDir, clouds, picture); !error.empty())
        return error;

    // A key that is missing or not an array counts as zero.
    auto count = [&](const char* key) {
        return list.contains(key) && list[key].is_array() ? list[key].size() : 0;
    };
    const bool differs = count("entities") + count("tables") + count("variables") > 0;

    std::string html;
    html.reserve(picture.json.size() + listText.size() + 64 * 1024);
    // The policy lets nothing be fetched from outside and allows only inline style and script,
    // which is why the style, the script and both JSON blocks are all written into the page.
    html +=
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Kestrovale - Report</title><style>";
    html += kReportPageStyle;
    html += "</style></head><body>";
    html += Header(list, differs);
    html += "<main>" + Viewer(picture, !clouds.empty()) + ChangeList() + "</main>";
    html += Details();
    // The application/json type keeps these blocks from running; ScriptSafe keeps their text from
    // closing the element early.
    html += "<script type=\"application/json\" id=\"kstv-list\">" + ScriptSafe(listText) +
            "</script><script type=\"application/json\" id=\"kstv-picture\">" +
            ScriptSafe(picture.json) + "</script><script>";
    html += kReportPageScript;
    html += "</script></body></html>\n";

    // Written beside and renamed, so the page is never found half written.
    const std::string path = jobDir + kReportPageName;
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(html.data(), static_cast<std::streamsize>(html.size()));
        // flush also reports a failed open or write, since the stream keeps its earlier failure
        // state; the side file is then removed so no partial page remains.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return path + ": cannot be written";
        }
    }
    std::error_code ec;
    // Replaces an earlier page of the same name in one step.
    std::filesystem::rename(partial, path, ec);
    if (ec) return path + ": cannot be written: " + ec.message();
    // facts are filled only once the page is in place.
    if (facts) *facts = {list["entities"].size(), clouds.size(), picture.primitives, differs};
    return {};
}

}  // namespace kstv::cli
