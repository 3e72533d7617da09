// The summary report KSTV_SUM.TXT: header, entity count table and the rows of the
// tables section, in fixed-width columns.
#include "summary_report.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "CL_job.h"
#include "CL_main.h"
#include "SH_product.h"
#include "arxhost/utf8.h"
#include "job_files.h"

namespace {

constexpr const char* kDashLine =
    "----------------------------------------------------------------------------\n";
constexpr std::size_t kNameCell = 22;

std::FILE* Summary() { return CalcState().job.summary.get(); }

// A count right-aligned in nine characters; zero is a full stop, so that the figures
// that matter stand out.
void WriteCount(std::FILE* file, long count) {
    if (count != 0)
        std::fprintf(file, "  %7ld", count);
    else
        std::fputs("        .", file);
}

// The name left-aligned in 22 characters; a longer one is written whole.
void WriteName(std::FILE* file, const std::string& name) {
    std::fputs(name.c_str(), file);
    for (std::size_t n = arxhost::countCodePoints(name); n < kNameCell; ++n) std::fputc(' ', file);
}

void WriteRow(std::FILE* file, const std::string& name, const long (&cells)[6]) {
    WriteName(file, name);
    for (long cell : cells) WriteCount(file, cell);
    std::fputc('\n', file);
}

// The time-of-day category of the user's locale, taken from the environment; the C
// locale when the environment names none this system has.
class UserTimeLocale {
  public:
    UserTimeLocale() : locale_(newlocale(LC_TIME_MASK, "", nullptr)) {
        if (!locale_) locale_ = newlocale(LC_TIME_MASK, "C", nullptr);
    }
    ~UserTimeLocale() {
        if (locale_) freelocale(locale_);
    }
    UserTimeLocale(const UserTimeLocale&) = delete;
    UserTimeLocale& operator=(const UserTimeLocale&) = delete;
    locale_t get() const { return locale_; }

  private:
    locale_t locale_;
};

// The locale's full date and time of day, as UTF-8 whatever the locale's own encoding;
// empty when it needs more than `room` characters.
std::string LongDateTime(const std::tm& time, std::size_t room) {
    UserTimeLocale locale;
    std::wstring wide(room, L'\0');
    const std::size_t length =
        locale.get() ? wcsftime_l(wide.data(), room, L"%c", &time, locale.get()) : 0;
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        arxhost::appendUtf8(text, static_cast<std::uint32_t>(wide[i]));
    return text;
}

// Calendar date of a Julian day number (the proleptic Gregorian calendar).
void CivilFromJulianDay(long julianDay, int& year, int& month, int& day) {
    long a = julianDay + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// A drawing's date in the long form. Dates before the calendar time's first year are
// moved into 1970 with their month, day and time. A date that is no calendar time
// reads as the empty text.
std::string DrawingDateText(const AcDbDate& date) {
    int year = 0, month = 0, day = 0;
    CivilFromJulianDay(date.julianDay(), year, month, day);
    const long seconds = date.msecsPastMidnight() / 1000;
    std::tm fields{};
    fields.tm_year = std::max(year, 1970) - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = static_cast<int>(seconds / 3600);
    fields.tm_min = static_cast<int>(seconds / 60 % 60);
    fields.tm_sec = static_cast<int>(seconds % 60);
    fields.tm_isdst = -1;
    if (std::mktime(&fields) == static_cast<std::time_t>(-1)) return {};
    return LongDateTime(fields, 128);
}

void WriteDrawingLines(std::FILE* file, const char* label, const std::string& path,
                       const AcDbDatabase* db, long long size) {
    const std::string date = db ? DrawingDateText(db->tdupdate()) : std::string();
    std::fprintf(file,
                 "%s drawing %s\n            Last modified (tdupdate) %s\n            Size %lld "
                 "bytes.\n",
                 label, path.c_str(), date.c_str(), size);
}

}  // namespace

int WriteSummaryHeader(const std::string& summaryPath, const std::string& readmePath) {
    CalcModuleState& state = CalcState();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string reportDate = LongDateTime(local, 300);

    struct stat oldStatus {};
    if (stat(state.oldPath.c_str(), &oldStatus) != 0) {
        FailCall("Cannot access Old Drawing.");
        return 0;
    }
    struct stat newStatus {};
    if (stat(state.newPath.c_str(), &newStatus) != 0) {
        FailCall("Cannot access New Drawing.");
        return 0;
    }
    state.job.summary.reset(std::fopen(summaryPath.c_str(), "w"));
    if (!state.job.summary) {
        FailCall("Cannot open report file." + FileReason(summaryPath, errno));
        return 0;
    }
    state.job.readme.reset(std::fopen(readmePath.c_str(), "w"));
    if (!state.job.readme) {
        FailCall("Cannot open readme file." + FileReason(readmePath, errno));
        return 0;
    }

    std::FILE* file = state.job.summary.get();
    std::fprintf(file, "SUMMARY REPORT - Kestrovale 2015 v%s - %s\n", kModuleVersion,
                 kInstallationLabel);
    std::fputs(kDashLine, file);
    std::fprintf(file, "Report date %s\n", reportDate.c_str());
    WriteDrawingLines(file, "Old", state.oldPath, state.job.oldDb.get(), oldStatus.st_size);
    WriteDrawingLines(file, "New", state.newPath, state.job.newDb.get(), newStatus.st_size);
    std::fprintf(file, "Precision for numbers: %G. %sXdata was compared.\n", state.precision,
                 state.compareXdata ? "" : "No ");
    std::fputs("\n\n", file);
    return 1;
}

int WriteEntityTable(const std::string& scopeName) {
    CalcModuleState& state = CalcState();
    std::vector<ClassCountRow>& rows = state.classCounts;
    std::sort(rows.begin(), rows.end(), [](const ClassCountRow& a, const ClassCountRow& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // The change list counts what the report shows.
    ChangeList& changes = state.changes;
    changes.classCounts.clear();
    changes.entityTotal = {"Total"};
    for (const ClassCountRow& row : rows) {
        const CountsRow counts{row.name, row.counts[kCountErased], row.counts[kCountAdded],
                               row.counts[kCountChanged], row.counts[kCountUnchanged]};
        changes.entityTotal.erased += counts.erased;
        changes.entityTotal.added += counts.added;
        changes.entityTotal.changed += counts.changed;
        changes.entityTotal.unchanged += counts.unchanged;
        changes.classCounts.push_back(counts);
    }
    std::FILE* file = Summary();
    if (!file) return 1;
    std::fprintf(file, "Entities in %s  Old DWG  Erased     Added  Changed  Unchngd  New DWG\n",
                 scopeName.c_str());
    std::fputs(kDashLine, file);
    long added = 0, erased = 0, unchanged = 0, changed = 0;
    for (const ClassCountRow& row : rows) {
        const long a = row.counts[kCountAdded], e = row.counts[kCountErased],
                   u = row.counts[kCountUnchanged], c = row.counts[kCountChanged];
        WriteRow(file, row.name, {e + u + c, e, a, c, u, a + u + c});
        added += a;
        erased += e;
        unchanged += u;
        changed += c;
    }
    std::fputs(kDashLine, file);
    WriteRow(file, "Total",
             {erased + unchanged + changed, erased, added, changed, unchanged,
              added + unchanged + changed});
    std::fputs("\n\n", file);
    return 1;
}

int WriteTablesHeader() {
    if (std::FILE* file = Summary()) {
        std::fputs("Tables                  Old DWG  Deleted    Added  Changed  Unchngd  New DWG\n",
                   file);
        std::fputs(kDashLine, file);
    }
    return 1;
}

int WriteTableRow(const std::string& name, int added, int changed, int deleted, int unchanged) {
    const long a = added, c = changed, d = deleted, u = unchanged;
    if (std::FILE* file = Summary()) WriteRow(file, name, {c + d + u, d, a, c, u, a + c + u});
    CalcModuleState& state = CalcState();
    if (a + c + d != 0) state.tablesChanged = true;
    // The entries reported since the last row are this row's.
    for (TableChange& entry : state.pendingTables) {
        entry.table = name;
        state.changes.tables.push_back(std::move(entry));
    }
    state.pendingTables.clear();
    state.changes.tableCounts.push_back({name, d, a, c, u});
    return 1;
}

int WriteTablesFooter() {
    if (std::FILE* file = Summary()) {
        std::fputs(kDashLine, file);
        std::fputs("\n\n\n", file);
    }
    return 1;
}
