/*
 * Defines the per-drawing document, which ties one database to its LISP environment, plug-in
 * function registry, modified flag and file lock, and the manager that owns every document. The
 * manager tracks two documents: the current one, where commands and the working database go, and
 * the active one, the window in front; makeActive sets both at once. New documents first become
 * active, then modules receive the load message, and then the startup LISP runs. Closing a busy
 * document only marks it closing; closeFinished removes it later. Strings sent for execution are
 * queued in pending and run elsewhere.
 */
#include "runtime/documents.h"

#include <algorithm>
#include <filesystem>

#include "arxhost/aced.h"
#include "arxhost/dialogs.h"
#include "db/db_impl.h"
#include "runtime/command_line.h"
#include "runtime/modules.h"
#include "runtime/session_impl.h"

namespace fs = std::filesystem;

// --- AcApDocument ------------------------------------------------------------------------

AcDbDatabase* AcApDocument::database() const { return &impl_->db(); }
// The returned pointer refers into nameBuffer, which the next call overwrites.
const char* AcApDocument::fileName() const {
    impl_->nameBuffer = impl_->fileName();
    return impl_->nameBuffer.c_str();
}
// The title is the last path component; for example ".../plans/site.dwg" gives "site.dwg", and an
// untitled "Drawing1.dwg" stays as it is.
const char* AcApDocument::docTitle() const {
    impl_->titleBuffer = fs::path(impl_->fileName()).filename().string();
    return impl_->titleBuffer.c_str();
}
AcAp::DocLockMode AcApDocument::myLockMode() const { return impl_->lockMode; }
bool AcApDocument::isReadOnly() const { return false; }
void AcApDocument::pushDbmod() { impl_->dbmodStack.push_back(impl_->modified()); }
// Restoring through setModified means that popping false also clears the database's own change
// tracking; popping an empty stack reports eNotApplicable.
Acad::ErrorStatus AcApDocument::popDbmod() {
    if (impl_->dbmodStack.empty()) return Acad::eNotApplicable;
    impl_->setModified(impl_->dbmodStack.back());
    impl_->dbmodStack.pop_back();
    return Acad::eOk;
}

namespace arxhost {

namespace {

// Gives an absolute path with "." and ".." resolved, falling back to the path as given when the
// error code is set, so paths can be compared.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

// Iterates over a list of document pointers fixed when it is created; document() returns null once
// the walk is past the end.
class Iterator : public AcApDocumentIterator {
  public:
    explicit Iterator(std::vector<AcApDocument*> docs) : docs_(std::move(docs)) {}
    bool done() const override { return pos_ >= docs_.size(); }
    void step() override { ++pos_; }
    AcApDocument* document() override { return done() ? nullptr : docs_[pos_]; }

  private:
    std::vector<AcApDocument*> docs_;
    std::size_t pos_ = 0;
};

}  // namespace

// --- DocumentImpl ------------------------------------------------------------------------

DocumentImpl::DocumentImpl(SessionImpl& session, std::unique_ptr<AcDbDatabase> db,
                           std::string untitled)
    : session_(session),
      facade_(this),
      db_(std::move(db)),
      untitled_(std::move(untitled)),
      lispHost_(*this),
      lisp_(std::make_unique<LispEnvironment>(lispHost_, &functions_)) {
    // functions_ and lispHost_ are declared before lisp_, so both are built before the
    // LispEnvironment that takes them; dialog functions are added to the registry the environment
    // already points at.
    arxhostDefineDialogLispFunctions(functions_);
    view = readActiveView(*db_);
}

DocumentImpl::~DocumentImpl() = default;

// A document counts as modified when it was explicitly marked so or when the database itself
// records a change.
bool DocumentImpl::modified() const { return markedModified_ || db_->impl().changed(); }

// Passing true only raises the flag, while passing false also resets the database's tracking, so
// modified() then reads false; for example after a save.
void DocumentImpl::setModified(bool changed) {
    markedModified_ = changed;
    if (!changed) db_->impl().markUnchanged();
}

std::string DocumentImpl::fileName() const { return titled() ? db_->filename() : untitled_; }

// Owners are keyed by the upper-case name, so "myfn" and "MYFN" share one entry and a redefinition
// replaces the owner.
void DocumentImpl::defineFunction(const std::string& name, const void* owner, ExternalFunction fn) {
    functions_.define(name, std::move(fn));
    owners_[upperAscii(name)] = owner;
}

// The owner entry is dropped even when the registry has no such function.
bool DocumentImpl::undefine(const std::string& name) {
    owners_.erase(upperAscii(name));
    return functions_.undefine(name);
}

const void* DocumentImpl::ownerOf(const std::string& name) const {
    auto it = owners_.find(upperAscii(name));
    return it == owners_.end() ? nullptr : it->second;
}

void DocumentImpl::followFile() {
    // An untitled drawing has no file to lock.
    if (!titled()) return;
    std::string path = absolutePath(db_->filename());
    // A save replaces the file, so the lock is taken again on the new one even when the
    // name stayed the same.
    std::string error;
    FileLock fresh;
    // If the new lock cannot be taken, the old lock stays held.
    if (fresh.acquire(path, error)) lock_ = std::move(fresh);
}

// --- DocManagerImpl ----------------------------------------------------------------------

DocManagerImpl::~DocManagerImpl() = default;

DocumentImpl* DocManagerImpl::find(const AcApDocument* doc) const {
    for (const auto& d : docs_)
        if (&d->facade() == doc) return d.get();
    return nullptr;
}

// Untitled documents are skipped; titled ones match on normalized absolute paths, so two spellings
// of the same file find the same document.
DocumentImpl* DocManagerImpl::findByPath(const std::string& path) const {
    std::string wanted = absolutePath(path);
    for (const auto& d : docs_)
        if (d->titled() && absolutePath(d->db().filename()) == wanted) return d.get();
    return nullptr;
}

DocumentImpl* DocManagerImpl::add(std::unique_ptr<AcDbDatabase> db, const std::string& untitled) {
    docs_.push_back(std::make_unique<DocumentImpl>(session_, std::move(db), untitled));
    DocumentImpl* doc = docs_.back().get();
    // Becoming current first means the module handlers and the startup LISP work against this
    // document.
    makeActive(doc);
    // Modules first, so that the startup LISP can call the functions they define.
    if (session_.modules) session_.modules->broadcast(AcRx::kLoadDwgMsg, &doc->facade());
    session_.loadStartupLisp(*doc);
    return doc;
}

DocumentImpl* DocManagerImpl::create(std::string&) {
    // The counter is never reset, so a name is not reused: after Drawing1.dwg is closed, the next
    // new drawing is Drawing2.dwg.
    std::string name = "Drawing" + std::to_string(++untitledCount_) + ".dwg";
    return add(std::make_unique<AcDbDatabase>(true), name);
}

DocumentImpl* DocManagerImpl::open(const std::string& path, std::string& error) {
    std::string full = absolutePath(path);
    // A file that is already open is only brought to the front; it is not read or locked a second
    // time.
    if (DocumentImpl* already = findByPath(full)) {
        makeActive(already);
        return already;
    }
    // The lock comes first so that no other process can start writing between the read
    // and the lock; the read then need not lock again.
    FileLock lock;
    if (!lock.acquire(full, error)) return nullptr;
    auto db = std::make_unique<AcDbDatabase>(false);
    if (db->readDwgFile(full.c_str(), _SH_DENYNO) != Acad::eOk) {
        error = db->lastErrorMessage();
        return nullptr;
    }
    // What reading repaired is told, as a CAD program's audit would.
    for (const std::string& line : db->auditLog()) acutPrintf("Repaired: %s\n", line.c_str());
    // An empty untitled name is enough because a read database has a filename, so titled() is
    // true.
    DocumentImpl* doc = add(std::move(db), {});
    // The local lock was held through add and the startup LISP, and only now passes to the
    // document.
    doc->fileLock() = std::move(lock);
    return doc;
}

void DocManagerImpl::close(DocumentImpl* doc) {
    auto it =
        std::find_if(docs_.begin(), docs_.end(), [&](const auto& d) { return d.get() == doc; });
    if (it == docs_.end()) return;
    // Queued strings for this document are dropped first, so none run against it after it has
    // gone.
    std::erase_if(pending, [&](const Pending& p) { return p.doc == doc; });
    if (doc->busy > 0) {
        // Its LISP or one of its commands is running: it goes when they return.
        doc->closing = true;
        if (active_ == doc) active_ = nullptr;
        return;
    }
    // Modules are told before the document is destroyed; keep holds it alive until the function
    // returns.
    if (session_.modules) session_.modules->broadcast(AcRx::kUnloadDwgMsg, &doc->facade());
    std::unique_ptr<DocumentImpl> keep = std::move(*it);
    docs_.erase(it);
    // The newest remaining document not closing becomes active; with A, B and C open, closing C
    // makes B active. A null active_, as left by a busy close, is filled the same way.
    if (active_ == doc || !active_) {
        active_ = nullptr;
        for (auto d = docs_.rbegin(); d != docs_.rend() && !active_; ++d)
            if (!(*d)->closing) active_ = d->get();
    }
    // Current follows the closed document only; if current_ was another document it stays.
    if (current_ == doc) current_ = active_;
}

void DocManagerImpl::closeFinished() {
    // The documents are collected first because close erases from docs_, which would break a loop
    // over it.
    std::vector<DocumentImpl*> done;
    for (const auto& d : docs_)
        if (d->closing && d->busy == 0) done.push_back(d.get());
    for (DocumentImpl* d : done) close(d);
}

void DocManagerImpl::closeAll() {
    while (!docs_.empty()) close(docs_.back().get());
}

// A document closed while its LISP still runs is gone for everyone else already.
int DocManagerImpl::documentCount() const {
    int n = 0;
    for (const auto& d : docs_) n += d->closing ? 0 : 1;
    return n;
}

// The iterator is allocated with new and holds a snapshot; this manager keeps no pointer to it.
AcApDocumentIterator* DocManagerImpl::newAcApDocumentIterator() {
    std::vector<AcApDocument*> list;
    for (const auto& d : docs_)
        if (!d->closing) list.push_back(&d->facade());
    return new Iterator(std::move(list));
}

AcApDocument* DocManagerImpl::curDocument() const {
    return current_ ? &current_->facade() : nullptr;
}
AcApDocument* DocManagerImpl::mdiActiveDocument() const {
    return active_ ? &active_->facade() : nullptr;
}
// It is the application context whenever the session is not running a document command.
bool DocManagerImpl::isApplicationContext() const { return !session_.inDocumentCommand(); }

AcApDocument* DocManagerImpl::document(const AcDbDatabase* db) const {
    for (const auto& d : docs_)
        if (&d->db() == db) return &d->facade();
    return nullptr;
}

Acad::ErrorStatus DocManagerImpl::appContextNewDocument(const char* templateName) {
    if (!isApplicationContext()) return Acad::eNotApplicable;
    std::string tmpl = templateName ? templateName : "";
    std::string error;
    // A null template, an empty one or "." gives a blank drawing.
    if (tmpl.empty() || tmpl == ".") return create(error) ? Acad::eOk : Acad::eNotApplicable;
    // A template is a drawing the new document starts as, untitled.
    auto db = std::make_unique<AcDbDatabase>(false);
    // The template is read without a file lock and without the share flag that open passes.
    if (db->readDwgFile(tmpl.c_str()) != Acad::eOk) return Acad::eFileNotFound;
    add(std::move(db), "Drawing" + std::to_string(++untitledCount_) + ".dwg");
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::appContextOpenDocument(const char* fileName) {
    if (!isApplicationContext()) return Acad::eNotApplicable;
    std::string error;
    if (!fileName || !open(fileName, error)) {
        // A null file name fails with no message, because error is still empty.
        if (!error.empty()) session_.print(error + "\n");
        return Acad::eFileAccessErr;
    }
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::appContextCloseDocument(AcApDocument* doc) {
    if (!isApplicationContext()) return Acad::eNotApplicable;
    return closeDocument(doc);
}

Acad::ErrorStatus DocManagerImpl::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                               const char*, const char*, bool) {
    DocumentImpl* d = find(doc);
    // lockCount counts nested locks, and lockMode keeps the mode given most recently.
    if (!d) return Acad::eInvalidInput;
    // A command running in another document holds its own document; locking a document
    // from inside a command of a different one would let two contexts write at once.
    if (session_.inDocumentCommand() && d != current_ && d->lockCount > 0)
        return Acad::eLockViolation;
    // What is written under the lock marks the drawing changed, not the lock itself.
    ++d->lockCount;
    d->lockMode = mode;
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::unlockDocument(AcApDocument* doc) {
    DocumentImpl* d = find(doc);
    if (!d) return Acad::eInvalidInput;
    if (d->lockCount == 0) return Acad::eNotApplicable;
    // The mode is cleared only when the count reaches zero; locking twice and unlocking once
    // leaves the document locked.
    if (--d->lockCount == 0) d->lockMode = AcAp::kNone;
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                                 bool activate) {
    DocumentImpl* d = find(doc);
    // A failed activation leaves current_ unchanged. Because current_ is set before locking, a
    // lock failure still leaves the document current.
    if (!d) return Acad::eInvalidInput;
    if (activate) {
        Acad::ErrorStatus es = activateDocument(doc, false);
        if (es != Acad::eOk) return es;
    }
    current_ = d;
    if (mode != AcAp::kNone) return lockDocument(doc, mode, nullptr, nullptr, true);
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::activateDocument(AcApDocument* doc, bool) {
    DocumentImpl* d = find(doc);
    if (!d) return Acad::eInvalidInput;
    // While activation is disabled, only the document that is already active can be activated.
    if (activationDisabled_ > 0 && d != active_) return Acad::eNotApplicable;
    makeActive(d);
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::sendStringToExecute(AcApDocument* doc, const char* text,
                                                      bool activate, bool, bool) {
    DocumentImpl* d = find(doc);
    if (!d || !text) return Acad::eInvalidInput;
    // The text is queued even when activation is disabled; it runs later, when pending is drained.
    pending.push_back({d, text});
    if (activate && activationDisabled_ == 0) makeActive(d);
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::closeDocument(AcApDocument* doc) {
    DocumentImpl* d = find(doc);
    if (!d) return Acad::eInvalidInput;
    close(d);
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::disableDocumentActivation() {
    // Disabling nests: two disables need two enables before activation works again.
    ++activationDisabled_;
    return Acad::eOk;
}

Acad::ErrorStatus DocManagerImpl::enableDocumentActivation() {
    if (activationDisabled_ == 0) return Acad::eNotApplicable;
    --activationDisabled_;
    return Acad::eOk;
}

// Null when there is no session or the session has no document manager.
DocumentImpl* currentDocument() {
    SessionImpl* s = currentSession();
    return s && s->docs ? s->docs->current() : nullptr;
}

}  // namespace arxhost

AcApDocManager* acDocManagerPtr() {
    arxhost::SessionImpl* s = arxhost::currentSession();
    return s ? s->docs.get() : nullptr;
}

// The working database is the current document's, not the active one's.
AcDbDatabase* acdbHostApplicationServicesWorkingDatabase() {
    arxhost::DocumentImpl* d = arxhost::currentDocument();
    return d ? &d->db() : nullptr;
}
