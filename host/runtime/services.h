// Host services shared by the C interface, the LISP host and the host's commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arxhost/lisp.h"

class AcDbDatabase;

namespace arxhost {

class DocumentImpl;
class SessionImpl;

// Shows a message the user has to acknowledge (at the console: printed, and in an
// interactive session waited for).
void showAlert(SessionImpl& session, std::string_view text);
// Resolves a file name: absolute as given; else the current folder, the drawing's
// folder, then the support path. Names are matched without regard to case, as on the
// file system drawings come from. false when it is nowhere.
bool findSupportFile(DocumentImpl* doc, std::string_view name, std::string& path);
// The same for a drawing that is not a document: `drawingPath` (may be empty) gives the
// drawing's folder.
bool findSupportFileFor(std::string_view drawingPath, std::string_view name, std::string& path);
// The support path: the setting SupportPath of Software\Arxhost, else $ARXHOST_SUPPORT;
// then the host's own support folder.
std::vector<std::string> supportPath();
// The support folder installed with the host (shape files it ships): beside the host
// library as share/arxhost/support, in the build tree as in an installed layout.
std::string defaultSupportFolder();
// The folder `libraryPath` implies for the support folder (for tests of the layout).
std::string supportFolderBeside(std::string_view libraryPath);
// `name` (one or more path parts) below `folder`, each part matched without regard to
// case when it is not there as written; empty when there is no such file.
std::string fileIgnoringCase(const std::string& folder, std::string_view name);
// tblsearch's view of a symbol-table record: its groups without name, handle and owners.
bool tableRecordGroups(AcDbDatabase& db, std::string_view table, std::string_view name,
                       RbPtr& groups);

}  // namespace arxhost
