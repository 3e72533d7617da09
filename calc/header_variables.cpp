/*
 * Compares the header variables listed in the selection file named by the "VarFile" setting
 * between the job's old and new databases. CompareHeaderVariables reads the setting, opens the
 * file with openVarFile and checks that its first word is the header. It then hands each word that
 * does not start a comment to a VariableComparer, which applies aliases, looks up the comparison,
 * writes detail lines and records changes in the module state. Finally it writes the Variables
 * summary row from the comparer's counts. A file that cannot be used only adds a warning, while a
 * failed comparison or close fails the job.
 */
#include "header_variables.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CL_main.h"
#include "SH_registry.h"
#include "arxhost/paths.h"
#include "arxhost/utf8.h"
#include "header_variables_file.h"
#include "header_variables_known.h"
#include "summary_report.h"
#include "tables_common.h"

namespace {

// The step keeps the path in a field of 264 characters; a longer one cannot be opened.
constexpr std::size_t kMaxPathChars = 263;
// Only this many unknown words get a warning of their own; the next one gets kMaximumReached, and
// any after that are only counted.
constexpr int kReportedUnknownWords = 3;

const char* const kCannotOpen =
    "Cannot open variable file. Check your preferences.\nVariables are not checked.\n\n";
const char* const kNoHeader =
    "Variable file does not start with required header.\nVariables are not checked.\n\n";
const char* const kMaximumReached =
    "Maximum reached. Additional unknown variables will not be reported.\n\n";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Null when the path names nothing that can be read as a file. Only a regular file is
// opened: opening a named pipe waits for a writer that may never come.
OpenFile openVarFile(const std::string& setting) {
    // Length is counted in code points, not bytes, so a path with multibyte letters is measured by
    // its characters.
    if (arxhost::countCodePoints(setting) > kMaxPathChars) return nullptr;
    const std::string path = arxhostFullPath(setting);
    // A non-empty problem text means the path is missing or not a regular file, and this is
    // checked before fopen so that a pipe is never opened.
    if (!arxhostRegularFileProblem(path).empty()) return nullptr;
    OpenFile file(std::fopen(path.c_str(), "r"));
    struct stat status;
    // Checked again on the open descriptor, because the path could name something else by the time
    // fopen runs; a failed fstat also drops the file.
    if (file && (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))) file.reset();
    return file;
}

class VariableComparer {
  public:
    explicit VariableComparer(const std::string& path) : path_(path) {}

    // 1, or 0 after the job was failed.
    int compareWord(const std::string& fileWord) {
        // The alias is applied first, so a word such as "time" is looked up, reported and recorded
        // as "usrtimer".
        std::string name = ApplyVariableAlias(fileWord);
        VariableComparison compare = FindKnownVariable(name);
        if (!compare) {
            reportUnknown(name);
            return 1;
        }
        CalcModuleState& state = CalcState();
        Verdict verdict = compare(*state.job.oldDb, *state.job.newDb);
        // kFailed means FailTables was already called; returning 0 stops the loop in
        // CompareHeaderVariables.
        if (verdict == Verdict::kFailed) return 0;
        if (verdict == Verdict::kDifferent) {
            WriteDetail(name + "=CHANGED\n");
            ++changed_;
            // The old and new values are kept as the file texts, for the list of changes.
            state.changes.variables.push_back({name, KnownVariableText(name, *state.job.oldDb),
                                               KnownVariableText(name, *state.job.newDb)});
        } else {
            ++unchanged_;
            if (ReportUnchanged()) WriteDetail(name + "=UNCHANGED\n");
        }
        return 1;
    }

    int changed() const { return changed_; }
    int unchanged() const { return unchanged_; }

  private:
    void reportUnknown(const std::string& word) {
        ++unknown_;
        if (unknown_ <= kReportedUnknownWords)
            AddWarning("Skipped unknown variable " + word + " \nin variable selection file " +
                       path_ + ".\n\n");
        else if (unknown_ == kReportedUnknownWords + 1)
            AddWarning(kMaximumReached);
    }

    // A reference to the caller's string, so the comparer must not outlive the path passed to its
    // constructor.
    const std::string& path_;
    int changed_ = 0;
    int unchanged_ = 0;
    int unknown_ = 0;
};

}  // namespace

int CompareHeaderVariables() {
    WriteDetail("\n[VARIABLES]\n");
    std::string path;
    if (!ReadSettingString("VarFile", path)) return FailTables(kLocVarFileSetting);
    if (path.empty()) {
        WriteDetail(";Not checked\n");
        return 1;
    }
    // Checked only after the empty-setting case, so an unchecked file needs no databases.
    if (!CalcState().job.oldDb || !CalcState().job.newDb) return FailTables(kLocVarNoDatabase);

    OpenFile file = openVarFile(path);
    if (!file) {
        AddWarning(kCannotOpen);
        return 1;
    }
    VarFileReader reader(file.get());
    std::string word;
    if (!reader.NextWord(word) || !SameText(word, kVarFileHeader)) {
        AddWarning(kNoHeader);
        // release hands the stream to fclose, so the OpenFile deleter does not close it a second
        // time.
        if (std::fclose(file.release()) != 0) return FailTables(kLocVarFileCloseNoHeader);
        return 1;
    }

    VariableComparer comparer(path);
    while (reader.NextWord(word)) {
        // NextWord returns true only for a non-empty word, so word[0] exists; a leading ';' makes
        // the rest of the line a comment.
        if (word[0] == ';') {
            reader.SkipLine();
            continue;
        }
        // On this early return the OpenFile deleter closes the file, and no summary row is
        // written.
        if (!comparer.compareWord(word)) return 0;
    }
    if (std::fclose(file.release()) != 0) return FailTables(kLocVarFileClose);

    WriteTableRow("Variables", 0, comparer.changed(), 0, comparer.unchanged());
    return 1;
}
