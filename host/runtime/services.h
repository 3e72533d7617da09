// Host services shared by the C interface, the LISP host and the host's commands.
#pragma once

#include <string>
#include <string_view>

#include "arxhost/lisp.h"

class AcDbDatabase;

namespace arxhost {

class DocumentImpl;
class SessionImpl;

// Shows a message the user has to acknowledge (at the console: printed, and in an
// interactive session waited for).
void showAlert(SessionImpl& session, std::string_view text);
// Resolves a file name: absolute as given; else the current folder, the drawing's
// folder, then the support path. false when it is nowhere.
bool findSupportFile(DocumentImpl* doc, std::string_view name, std::string& path);
// The support path: the setting SupportPath of Software\Arxhost, else $ARXHOST_SUPPORT.
std::vector<std::string> supportPath();
// tblsearch's view of a symbol-table record: its groups without name, handle and owners.
bool tableRecordGroups(AcDbDatabase& db, std::string_view table, std::string_view name,
                       RbPtr& groups);

}  // namespace arxhost
