// Documents and the document manager.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/dbdatabase.h"
#include "arxhost/docman.h"
#include "arxhost/lisp.h"
#include "runtime/doc_lisp_host.h"
#include "runtime/file_lock.h"
#include "runtime/view.h"

namespace arxhost {

class SessionImpl;

class DocumentImpl {
  public:
    DocumentImpl(SessionImpl& session, std::unique_ptr<AcDbDatabase> db, std::string untitled);
    ~DocumentImpl();
    DocumentImpl(const DocumentImpl&) = delete;
    DocumentImpl& operator=(const DocumentImpl&) = delete;

    AcApDocument& facade() { return facade_; }
    AcDbDatabase& db() const { return *db_; }
    LispEnvironment& lisp() { return *lisp_; }
    LispFunctionRegistry& functions() { return functions_; }
    // Plug-in functions of this document and the module each came from.
    void defineFunction(const std::string& name, const void* owner, ExternalFunction fn);
    bool undefine(const std::string& name);
    const void* ownerOf(const std::string& name) const;
    SessionImpl& session() const { return session_; }

    // The drawing's full path once it has one, else its untitled name.
    std::string fileName() const;
    bool titled() const { return *db_->filename() != '\0'; }
    // Keeps the advisory lock on the file the database was last read from or saved to.
    void followFile();
    FileLock& fileLock() { return lock_; }

    // The modified state (DBMOD): the drawing changed since it was read, saved or declared
    // unchanged, or it was declared changed.
    bool modified() const;
    void setModified(bool changed);
    int busy = 0;          // evaluations and commands running in it
    bool closing = false;  // closed while busy
    std::vector<bool> dbmodStack;
    int lockCount = 0;
    AcAp::DocLockMode lockMode = AcAp::kNone;
    View view;
    // Drawing-scope system variables the drawing file does not keep.
    std::map<std::string, RbPtr, std::less<>> vars;
    mutable std::string nameBuffer, titleBuffer;

  private:
    SessionImpl& session_;
    AcApDocument facade_;
    std::unique_ptr<AcDbDatabase> db_;
    std::string untitled_;
    bool markedModified_ = false;
    FileLock lock_;
    LispFunctionRegistry functions_;
    std::map<std::string, const void*> owners_;  // upper-case name -> module
    DocLispHost lispHost_;
    std::unique_ptr<LispEnvironment> lisp_;
};

class DocManagerImpl : public AcApDocManager {
  public:
    explicit DocManagerImpl(SessionImpl& session) : session_(session) {}
    ~DocManagerImpl() override;

    int documentCount() const override;
    AcApDocumentIterator* newAcApDocumentIterator() override;
    AcApDocument* curDocument() const override;
    AcApDocument* mdiActiveDocument() const override;
    bool isApplicationContext() const override;
    AcApDocument* document(const AcDbDatabase* db) const override;
    Acad::ErrorStatus appContextNewDocument(const char* templateName) override;
    Acad::ErrorStatus appContextOpenDocument(const char* fileName) override;
    Acad::ErrorStatus appContextCloseDocument(AcApDocument* doc) override;
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                   const char* globalCmdName, const char* localCmdName,
                                   bool prompt) override;
    Acad::ErrorStatus unlockDocument(AcApDocument* doc) override;
    Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                     bool activate) override;
    Acad::ErrorStatus activateDocument(AcApDocument* doc, bool passScript) override;
    Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const char* text, bool activate,
                                          bool wrapUpInactiveDoc, bool echoString) override;
    Acad::ErrorStatus closeDocument(AcApDocument* doc) override;
    Acad::ErrorStatus disableDocumentActivation() override;
    Acad::ErrorStatus enableDocumentActivation() override;
    bool isDocumentActivationEnabled() const override { return activationDisabled_ == 0; }

    // The work behind the calls above, for the host's own commands too.
    DocumentImpl* create(std::string& error);
    DocumentImpl* open(const std::string& path, std::string& error);
    void close(DocumentImpl* doc);
    void closeAll();
    // Closes the documents that were closed while busy and no longer are.
    void closeFinished();
    DocumentImpl* current() const { return current_; }
    DocumentImpl* active() const { return active_; }
    void makeCurrent(DocumentImpl* doc) { current_ = doc; }
    void makeActive(DocumentImpl* doc) { active_ = current_ = doc; }
    DocumentImpl* find(const AcApDocument* doc) const;
    DocumentImpl* findByPath(const std::string& path) const;
    const std::vector<std::unique_ptr<DocumentImpl>>& all() const { return docs_; }

    struct Pending {
        DocumentImpl* doc;
        std::string text;
    };
    std::deque<Pending> pending;

  private:
    DocumentImpl* add(std::unique_ptr<AcDbDatabase> db, const std::string& untitled);
    SessionImpl& session_;
    std::vector<std::unique_ptr<DocumentImpl>> docs_;
    DocumentImpl* current_ = nullptr;
    DocumentImpl* active_ = nullptr;
    int activationDisabled_ = 0;
    int untitledCount_ = 0;
};

DocumentImpl* currentDocument();

}  // namespace arxhost
