// What the LISP interpreter of one document asks of the host: output, prompts, system
// variables, commands and the document's drawing.
#pragma once

#include "arxhost/lisp.h"

namespace arxhost {

// Forward declaration only; the host keeps a reference to the document and never a copy.
class DocumentImpl;

// An adapter between the interpreter and one DocumentImpl; it holds no state of its own beyond
// that document.
class DocLispHost : public LispHost {
  public:
    explicit DocLispHost(DocumentImpl& doc) : doc_(doc) {}

    void print(std::string_view text) override;
    HostStatus getVar(std::string_view name, RbPtr& value) override;
    HostStatus setVar(std::string_view name, const resbuf& value) override;
    HostStatus runCommand(const resbuf* args) override;
    HostStatus alert(std::string_view text) override;
    HostStatus getString(bool allowSpaces, std::string_view prompt, std::string& answer) override;
    HostStatus getFiled(std::string_view title, std::string_view defaultName,
                        std::string_view extension, int flags, std::string& answer) override;
    HostStatus findFile(std::string_view name, std::string& path) override;
    HostStatus entGet(const ads_name entity, const resbuf* applications, RbPtr& groups) override;
    HostStatus entMake(const resbuf* groups) override;
    HostStatus entMod(const resbuf* groups) override;
    HostStatus entDel(const ads_name entity) override;
    HostStatus entLast(ads_name entity) override;
    HostStatus tblSearch(std::string_view table, std::string_view name, bool setNext,
                         RbPtr& groups) override;

  private:
    // DocumentImpl owns this host as a member, so the reference lives exactly as long as the host
    // does.
    DocumentImpl& doc_;
};

}  // namespace arxhost
