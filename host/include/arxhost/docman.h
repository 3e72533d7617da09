// Documents: each open drawing with its database, LISP namespace and command line, and
// the manager that creates, switches, locks and closes them.
//
// The current document is the one that host calls (acedGetVar, acedGetSym, ...) work on;
// the MDI-active document is the one the user sees. They differ only while a command
// running in the application's context has made another document current; when a
// command ends the current document is the active one again.
//
// A drawing opened from a file is held with an exclusive advisory lock (flock) for as
// long as its document is open, so other processes cannot read it half-written.
#pragma once

#include "arxhost/acadstatus.h"

class AcDbDatabase;

namespace AcAp {
enum DocLockMode {
    kNone = 0x00,
    kAutoWrite = 0x01,
    kNotLocked = 0x02,
    kWrite = 0x04,
    kProtectedAutoWrite = 0x14,
    kRead = 0x20,
    kXWrite = 0x40,
};
}  // namespace AcAp

// A further status of document calls: the document is locked by a command running in it.
namespace Acad {
inline constexpr ErrorStatus eLockViolation = static_cast<ErrorStatus>(176);
inline constexpr ErrorStatus eNotCurrentDocument = static_cast<ErrorStatus>(301);
}  // namespace Acad

namespace arxhost {
class DocumentImpl;
}

class AcApDocument {
  public:
    AcDbDatabase* database() const;
    // The drawing's full path, or its name ("Drawing1.dwg") before it was first saved.
    const char* fileName() const;
    // The file name without its folder.
    const char* docTitle() const;
    AcAp::DocLockMode myLockMode() const;
    bool isReadOnly() const;
    // The modified state (system variable DBMOD) saved and given back, so that work
    // between the two does not mark the drawing as changed.
    void pushDbmod();
    Acad::ErrorStatus popDbmod();

    arxhost::DocumentImpl& impl() const { return *impl_; }

  private:
    friend class arxhost::DocumentImpl;
    explicit AcApDocument(arxhost::DocumentImpl* impl) : impl_(impl) {}
    arxhost::DocumentImpl* impl_;
};

class AcApDocumentIterator {
  public:
    virtual ~AcApDocumentIterator() = default;
    virtual bool done() const = 0;
    virtual void step() = 0;
    virtual AcApDocument* document() = 0;
};

class AcApDocManager {
  public:
    virtual ~AcApDocManager() = default;

    virtual int documentCount() const = 0;
    // The caller deletes the iterator.
    virtual AcApDocumentIterator* newAcApDocumentIterator() = 0;
    virtual AcApDocument* curDocument() const = 0;
    virtual AcApDocument* mdiActiveDocument() const = 0;
    // True outside every document command: at the command line and in ACRX_CMD_SESSION
    // commands.
    virtual bool isApplicationContext() const = 0;
    virtual AcApDocument* document(const AcDbDatabase* db) const = 0;

    // Only from the application's context. A template name of "." (or null, or "")
    // gives an empty drawing; the new document becomes current and active.
    virtual Acad::ErrorStatus appContextNewDocument(const char* templateName) = 0;
    virtual Acad::ErrorStatus appContextOpenDocument(const char* fileName) = 0;
    virtual Acad::ErrorStatus appContextCloseDocument(AcApDocument* doc) = 0;

    // Locks nest; each lock needs its unlock. eLockViolation when a command of another
    // document holds it for writing.
    virtual Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                           const char* globalCmdName = nullptr,
                                           const char* localCmdName = nullptr,
                                           bool prompt = true) = 0;
    virtual Acad::ErrorStatus unlockDocument(AcApDocument* doc) = 0;

    virtual Acad::ErrorStatus setCurDocument(AcApDocument* doc,
                                             AcAp::DocLockMode mode = AcAp::kNone,
                                             bool activate = false) = 0;
    virtual Acad::ErrorStatus activateDocument(AcApDocument* doc, bool passScript = false) = 0;
    // Queues command-line text (commands and LISP, lines ended by "\n") for the document;
    // it runs after the command now running ends, in the order sent.
    virtual Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const char* text,
                                                  bool activate = true,
                                                  bool wrapUpInactiveDoc = false,
                                                  bool echoString = true) = 0;
    // Closes without saving.
    virtual Acad::ErrorStatus closeDocument(AcApDocument* doc) = 0;

    // While disabled, activateDocument refuses and the user cannot switch documents.
    virtual Acad::ErrorStatus disableDocumentActivation() = 0;
    virtual Acad::ErrorStatus enableDocumentActivation() = 0;
    virtual bool isDocumentActivationEnabled() const = 0;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
// The current document's database.
AcDbDatabase* acdbHostApplicationServicesWorkingDatabase();
