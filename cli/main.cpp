// kestrovale: compares two revisions of a drawing from the command line. It drives the
// real host and both modules in one process, the way the LISP command layer does, with
// the dialogs answered from the command line's options, then draws pictures of the
// marked-up drawings and prints what the job found.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SH_product.h"
#include "SH_registry.h"
#include "arxhost/aced.h"
#include "arxhost/adscodes.h"
#include "arxhost/db.h"
#include "arxhost/dialogs.h"
#include "arxhost/docman.h"
#include "arxhost/paths.h"
#include "arxhost/registry.h"
#include "arxhost/render.h"
#include "arxhost/session.h"
#include "arxhost/ui_services.h"
#include "change_list_text.h"
#include "error_boxes.h"
#include "options.h"
#include "report_page.h"
#include "settings_copy.h"
#include "summary_report.h"

#ifdef KSTV_HAVE_WINDOW
#include "run_window.h"
#endif

namespace fs = std::filesystem;
using namespace kstv::cli;

namespace {

constexpr int kExitSame = 0, kExitDifferent = 1, kExitError = 2;

// The job's message for a drawing it could not read names neither the file nor the
// fault; the host, asked to read that file once more, says both.
std::string ReadFailureDetail(const std::string& message, const CompareOptions& o) {
    const std::string* drawing = nullptr;
    if (message.rfind("Reading old drawing failed.", 0) == 0) drawing = &o.oldPath;
    if (message.rfind("Reading new drawing failed.", 0) == 0) drawing = &o.newPath;
    if (!drawing) return "";
    AcDbDatabase db(false, true);
    if (db.readDwgFile(drawing->c_str(), _SH_DENYNO) == Acad::eOk) return "";
    std::string reason = db.lastErrorMessage();
    if (reason.empty()) return "";
    return "\n" + (reason.find(*drawing) == std::string::npos ? *drawing + ": " : "") + reason;
}

// A shape file the host does not ship is one only the user has: say how to give it.
std::string ShapeFileHint(const std::string& message) {
    if (message.rfind("Shape file must be in AutoCAD's path:\n", 0) != 0) return "";
    return "\nThe host does not ship this file; give the folder that holds it with --support DIR.";
}

// The job sends the user to the preferences for the folder; on this command line it came
// from --out.
std::string OutputFolderDetail(const std::string& message, const CompareOptions& o) {
    if (o.outDir.empty() || message.rfind("Could not create output directory ", 0) != 0) return "";
    return "\nThe output folder was given with --out: " + o.outDir;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kestrovale: %s\n", message.c_str());
    return kExitError;
}

// A private folder for the run's settings copy and dialog script, removed on every way out.
class PrivateFolder {
  public:
    PrivateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrovale-XXXXXX";
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string lispString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Where the modules and the LISP layer are: beside the build, or as the environment says.
std::string locate(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    return v && *v ? v : fallback;
}

std::string readableError(const std::string& path) {
    if (path.empty()) return "a drawing path is empty";
    // Looked at before anything opens it: opening a named pipe waits for a writer.
    const std::string problem = arxhostRegularFileProblem(path);
    if (problem == "is a folder") return path + ": is a folder, not a drawing";
    if (!problem.empty()) return path + ": " + problem;
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read: " + std::strerror(errno);
    return {};
}

// Shape files are looked for on the host's support path (its setting, else
// $ARXHOST_SUPPORT); the folders given for this run come first.
bool prependSupportPath(const std::vector<std::string>& dirs) {
    std::string list;
    for (const std::string& d : dirs) list += fs::absolute(d).string() + ";";
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arxhost", 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    std::string old;
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, "SupportPath", &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::vector<BYTE> data(size);
        if (RegQueryValueEx(key, "SupportPath", &type, data.data(), &size) == ERROR_SUCCESS)
            old = utf8FromRegSz(data.data(), size);
    } else if (const char* env = std::getenv("ARXHOST_SUPPORT")) {
        old = env;
    }
    std::vector<unsigned char> value = regSzFromUtf8(list + old);
    bool ok = RegSetValueEx(key, "SupportPath", REG_SZ, value.data(),
                            static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Every open document of the job directory is saved as the session ends, with the
// extents of what it draws, and each of the `expected` drawings must be among them: a
// drawing that was not built is an error, never a result.
std::string saveJobDocuments(const std::string& jobDirectory,
                             const std::vector<std::string>& expected) {
    std::string errors;
    std::vector<std::string> saved;
    std::unique_ptr<AcApDocumentIterator> it(acDocManagerPtr()->newAcApDocumentIterator());
    for (; it && !it->done(); it->step()) {
        AcApDocument* doc = it->document();
        std::string name = doc->fileName();
        if (!name.starts_with(jobDirectory)) continue;
        AcDbDatabase* db = doc->database();
        if (db->updateExt(true) != Acad::eOk || db->saveAs(name.c_str()) != Acad::eOk)
            errors += name + ": " + db->lastErrorMessage() + "\n";
        else
            saved.push_back(fs::path(name).filename().string());
    }
    for (const std::string& name : expected)
        if (std::find(saved.begin(), saved.end(), name) == saved.end())
            errors += jobDirectory + name + ": was not built\n";
    return errors;
}

// The error boxes of the run as one text, empty when there were none.
std::string errorBoxText(const std::string& transcript) {
    std::string text;
    for (const std::string& box : errorBoxesIn(transcript)) text += box + "\n";
    return text;
}

struct JobResult {
    bool ok = false;
    std::string directory;
    std::string message;
};

// The value KSTV_CALC_NEW answered, left in a LISP variable of the current document.
JobResult takeJobResult(const char* symbol) {
    JobResult result;
    resbuf* value = nullptr;
    if (acedGetSym(symbol, &value) != RTNORM || !value) {
        result.message = "the compare job gave no result";
        return result;
    }
    const resbuf* rb = value;
    if (rb && rb->restype == RTLB) rb = rb->rbnext;
    if (rb) {
        result.ok = rb->restype == RTT;
        rb = rb->rbnext;
    }
    if (rb && rb->restype == RTSTR) {
        result.directory = rb->resval.rstring;
        rb = rb->rbnext;
    }
    if (rb && rb->restype == RTSTR) result.message = rb->resval.rstring;
    acutRelRb(value);
    return result;
}

struct Picture {
    std::string drawing, label;
};

// The database of the open document saved as `path`, or null.
AcDbDatabase* openDatabaseOf(const std::string& path) {
    std::unique_ptr<AcApDocumentIterator> it(acDocManagerPtr()->newAcApDocumentIterator());
    for (; it && !it->done(); it->step()) {
        std::error_code ec;
        if (fs::equivalent(it->document()->fileName(), path, ec)) return it->document()->database();
    }
    return nullptr;
}

// Pictures of the drawings just saved: each is drawn from its open document, which holds
// what the file does, instead of reading the file back.
void drawPictures(const std::vector<Picture>& drawings, const CompareOptions& o,
                  std::vector<std::string>& written) {
    for (const Picture& p : drawings) {
        if (!fs::exists(p.drawing)) continue;
        AcDbDatabase* db = openDatabaseOf(p.drawing);
        std::unique_ptr<AcDbDatabase> read;
        if (!db) {
            read = std::make_unique<AcDbDatabase>(false, true);
            if (read->readDwgFile(p.drawing.c_str(), _SH_DENYNO) != Acad::eOk) {
                std::fprintf(stderr, "kestrovale: cannot read %s for its picture\n",
                             p.drawing.c_str());
                continue;
            }
            db = read.get();
        }
        RenderOptions ro;
        ro.width = o.width;
        ro.height = o.height;
        // The whole drawing with its legend, which lies beside the view it was zoomed to.
        ro.useCurrentView = false;
        ro.background = o.lightBackground ? arxhost::render::Background::Light
                                          : arxhost::render::Background::Dark;
        const std::string base = fs::path(p.drawing).replace_extension().string();
        RenderTarget targets[2];
        targets[0].path = base + ".png";
        targets[1].path = base + ".svg";
        arxhostRenderDrawingFiles(db, targets, ro);
        for (const RenderTarget& t : targets) {
            if (t.status == Acad::eOk)
                written.push_back(t.path);
            else
                std::fprintf(stderr, "kestrovale: %s: %s\n", t.path.c_str(),
                             t.report.message.c_str());
        }
    }
}

void printCounts(const SummaryCounts& counts) {
    const CountRow& t = counts.entityTotal;
    std::printf("Entities in model space: %ld erased, %ld added, %ld changed, %ld unchanged\n",
                t.removed, t.added, t.changed, t.unchanged);
    std::string changedTables;
    for (const CountRow& r : counts.tables) {
        if (!r.differs()) continue;
        char line[200];
        std::snprintf(line, sizeof line, "  %-20s %ld deleted, %ld added, %ld changed\n",
                      r.name.c_str(), r.removed, r.added, r.changed);
        changedTables += line;
    }
    if (changedTables.empty())
        std::printf("Tables and variables: no differences\n");
    else
        std::printf("Tables and variables that differ:\n%s", changedTables.c_str());
}

void printWarnings(const std::string& text) {
    if (text.empty()) return;
    std::printf("Warnings:\n");
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) std::printf("  %s\n", text.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}

int compare(CompareOptions o) {
    for (std::string* path : {&o.oldPath, &o.newPath}) {
        if (auto e = readableError(*path); !e.empty()) return fail(e);
        *path = fs::absolute(*path).lexically_normal().string();
    }
    std::error_code ec;
    if (!o.outDir.empty()) {
        fs::create_directories(o.outDir, ec);
        if (ec) return fail(o.outDir + ": cannot make the folder: " + ec.message());
        o.outDir = fs::absolute(o.outDir).lexically_normal().string();
        if (!o.outDir.ends_with('/')) o.outDir += '/';
    }
    PrivateFolder scratch;
    if (scratch.path().empty()) return fail("cannot make a private temporary folder");

    // The host and both modules work on a copy of the user's settings.
    std::string store = scratch.path() + "/settings.sqlite3";
    if (auto e = copySettingsStore(arxhostRegistryPath(), store); !e.empty()) return fail(e);
    arxhostSetRegistryPath(store.c_str());
    if (!o.supportDirs.empty() && !prependSupportPath(o.supportDirs))
        return fail("cannot set the support path for this run: " + arxhostRegistryLastError());
    std::string settingsError;
    SetSettingsErrorHook([&](std::string_view unit, int location) {
        if (settingsError.empty())
            settingsError = InternalErrorText(unit, location) + "\n" + arxhostRegistryLastError();
    });
    bool written = true;
    if (o.precision) written &= WriteSettingDouble("LastPrecision", *o.precision) == 1;
    if (o.compareXdata) written &= WriteSettingInt("CompareXdata", *o.compareXdata ? 1 : 0) == 1;
    if (!o.outDir.empty()) {
        written &= WriteSettingInt("OutputLocationType", 3) == 1;
        written &= WriteSettingString("OutputLocationDir", o.outDir) == 1;
    }
    // What the open dialog and the clean-up would ask: no viewer, nothing deleted when
    // the host ends. Which drawings to open is known once the job has run.
    for (const char* name : {"ShowSumRep", "ShowTblRep", "WarnManyDwgs", "AutoDelFile"})
        written &= WriteSettingInt(name, 0) == 1;
    written &= WriteSettingString("LastOldFile", o.oldPath) == 1;
    written &= WriteSettingString("LastNewFile", o.newPath) == 1;
    if (!written) return fail("cannot prepare the settings for this run:\n" + settingsError);
    SetSettingsErrorHook({});

    std::string script = scratch.path() + "/dialogs.txt";
    const std::string transcript = scratch.path() + "/dialogs-record.txt";
    {
        std::ofstream s(script);
        s << "transcript " << lispString(transcript) << "\n"
          << "viewer \"/bin/true\"\nbrowser \"/bin/true\"\n"
          << "dialog 140\n  ok\nend\n"
          << "dialog 146\n  ok\nend\n";
        if (!s) return fail("cannot write " + script);
    }
    std::string scriptError;
    if (!arxhostLoadDialogScript(script.c_str(), scriptError)) return fail(scriptError);
    arxhostSetBatchMode(true);

    std::string hostOutput;
    JobResult job;
    std::string basicDrawing;
    std::vector<Picture> drawings;
    std::vector<std::string> pictures;
    {
        arxhost::SessionOptions so;
        so.batch = true;
        so.output = [&](std::string_view text) {
            hostOutput += text;
            if (o.verbose) std::fwrite(text.data(), 1, text.size(), stderr);
        };
        arxhost::Session session(so);
        std::string modules = locate("KESTROVALE_MODULES", KSTV_MODULES_DIR);
        std::string lisp = locate("KESTROVALE_LISP", KSTV_LISP_FILE);
        if (!session.loadModule(modules + "/kstv_calc.arx") ||
            !session.loadModule(modules + "/kstv_ui.arx"))
            return fail("cannot load the modules from " + modules + ":\n" + hostOutput);
        if (fs::exists(lisp) && !session.addStartupLisp(lisp))
            return fail("cannot load " + lisp + ":\n" + hostOutput);

        if (o.basic) {
            session.runLine("KSTV_UI_FAST");
            if (auto e = errorBoxText(transcript); !e.empty())
                return fail("the basic comparison failed:\n" + e);
            std::string folder =
                o.outDir.empty() ? fs::path(o.oldPath).parent_path().string() + "/" : o.outDir;
            // A drawing of an earlier run stays: the new one takes the next free name.
            basicDrawing = folder + "Kestrovale - Basic comparison.dwg";
            for (int n = 1; fs::exists(basicDrawing) && n < 1000; ++n)
                basicDrawing =
                    folder + "Kestrovale - Basic comparison_" + std::to_string(n) + ".dwg";
            if (!session.runLine("SAVEAS " + lispString(basicDrawing)) || !fs::exists(basicDrawing))
                return fail("the basic comparison made no drawing:\n" + hostOutput);
        } else {
            session.evalLisp("(setq kstv-cli-result (KSTV_CALC_NEW " + lispString(o.oldPath) + " " +
                             lispString(o.newPath) + "))");
            job = takeJobResult("kstv-cli-result");
            if (!job.ok)
                return fail(job.message.empty() ? "the compare job failed:\n" + hostOutput
                                                : job.message + ReadFailureDetail(job.message, o) +
                                                      ShapeFileHint(job.message) +
                                                      OutputFolderDetail(job.message, o));
            // A marked-up drawing is made from the difference drawings its side has;
            // without any (nothing differs) there is nothing to open.
            auto has = [&](std::initializer_list<const char*> names) {
                for (const char* n : names)
                    if (fs::exists(job.directory + n)) return 1;
                return 0;
            };
            int oldSide = has({"KSTV_ODL.DWG", "KSTV_OCH.DWG", "KSTV_OUN.DWG"});
            int newSide = has({"KSTV_NAD.DWG", "KSTV_NCH.DWG", "KSTV_NUN.DWG"});
            if (oldSide || newSide) {
                if (WriteSettingInt("ShowOld", oldSide) != 1 ||
                    WriteSettingInt("ShowNew", newSide) != 1 ||
                    WriteSettingInt("ShowCombined", 1) != 1)
                    return fail("cannot prepare the settings for opening the results");
                session.runLine("KSTV_UI_OPENNEW");
                if (auto e = errorBoxText(transcript); !e.empty())
                    return fail("the marked-up drawings could not be built:\n" + e);
                std::vector<std::string> expected = {"Kestrovale - Combined drawing.dwg"};
                if (oldSide) expected.push_back("Kestrovale - Old drawing.dwg");
                if (newSide) expected.push_back("Kestrovale - New drawing.dwg");
                if (auto e = saveJobDocuments(job.directory, expected); !e.empty())
                    return fail("cannot save the marked-up drawings:\n" + e);
            }
        }
        if (o.basic) {
            drawings.push_back({basicDrawing, "old and new drawing overlaid"});
        } else {
            for (auto [name, label] :
                 {std::pair{"Kestrovale - Old drawing.dwg", "old drawing with markups"},
                  std::pair{"Kestrovale - New drawing.dwg", "new drawing with markups"},
                  std::pair{"Kestrovale - Combined drawing.dwg", "both drawings with markups"}})
                drawings.push_back({job.directory + name, label});
        }
        if (o.pictures) drawPictures(drawings, o, pictures);
    }
    if (!o.basic) {
        if (auto e = WriteReportPage(job.directory); !e.empty())
            return fail("cannot write the report page: " + e);
    }

    // A run with --json prints the list alone.
    if (!o.json)
        std::printf("Old drawing: %s\nNew drawing: %s\n", o.oldPath.c_str(), o.newPath.c_str());
    SummaryCounts counts;
    std::string changeList;
    if (!o.basic) {
        if (auto e = readSummaryReport(job.directory + "KSTV_SUM.TXT", counts); !e.empty())
            return fail(e);
        if (o.list || o.json) {
            const std::string path = job.directory + "KSTV_CHG.JSON";
            if (auto e = readChangeListFile(path, changeList); !e.empty()) return fail(e);
            if (o.list) {
                std::string error;
                changeList = changeListText(changeList, error);
                if (!error.empty()) return fail(path + ": " + error);
            }
        }
    }
    int status = kExitSame;
    if (!o.basic) {
        bool differs = counts.entityTotal.differs();
        for (const CountRow& r : counts.tables) differs = differs || r.differs();
        status = differs ? kExitDifferent : kExitSame;
    }
    if (o.json) {
        std::fwrite(changeList.data(), 1, changeList.size(), stdout);
        return status;
    }
    if (!o.basic) {
        printCounts(counts);
        if (o.list) std::fputs(changeList.c_str(), stdout);
        printWarnings(job.message);
        std::printf("Results in %s\n", job.directory.c_str());
    }
    for (const Picture& p : drawings) {
        if (!fs::exists(p.drawing)) continue;
        std::printf("  %-36s %s\n", fs::path(p.drawing).filename().c_str(), p.label.c_str());
    }
    for (const std::string& p : pictures)
        std::printf("  %-36s picture\n", fs::path(p).filename().c_str());
    if (!o.basic) {
        std::printf("  %-36s summary report\n", "KSTV_SUM.TXT");
        std::printf("  %-36s table detail report\n", "KSTV_TBL.TXT");
        std::printf("  %-36s report page\n", kReportPageName);
    }
    if (o.open) {
        // The user's own viewer, not the one the job's dialogs were answered with.
        arxhost::setViewerProgram("");
        std::string error;
        if (!arxhost::openInViewer(job.directory + kReportPageName, error)) return fail(error);
    }
    return status;
}

// The host's window with both modules and the LISP layer, and the given drawings open.
int gui(int& argc, char** argv, const std::vector<std::string>& drawings) {
    for (const std::string& d : drawings)
        if (auto e = readableError(d); !e.empty()) return fail(e);
#ifdef KSTV_HAVE_WINDOW
    auto start = [&](arxhost::Session& session) {
        std::string modules = locate("KESTROVALE_MODULES", KSTV_MODULES_DIR);
        std::string lisp = locate("KESTROVALE_LISP", KSTV_LISP_FILE);
        bool ok = session.loadModule(modules + "/kstv_calc.arx") &&
                  session.loadModule(modules + "/kstv_ui.arx");
        if (ok && fs::exists(lisp)) ok = session.addStartupLisp(lisp);
        for (const std::string& d : drawings) ok = session.openDocument(d) && ok;
        return ok;
    };
    std::string error;
    const int status = arxhost::window::runWindow(argc, argv, start, error);
    if (status < 0) return fail("the window cannot be opened: " + error);
    return status == 0 ? 0 : kExitError;
#else
    return fail("this build has no window (Qt 6 was not found when it was configured)");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // A file that outgrows the size limit fails its write with a reason the job reports,
    // instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ParsedCommandLine cl;
    if (std::string e = parseCommandLine(argc, argv, cl); !e.empty()) {
        std::fprintf(stderr, "kestrovale: %s\n%s", e.c_str(), usageText());
        return kExitError;
    }
    if (cl.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("kestrovale %s\n", kModuleVersion);
        return 0;
    }
    if (cl.gui) return gui(argc, argv, cl.drawings);
    return compare(cl.compare);
}
