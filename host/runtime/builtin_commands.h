// The host's own commands: NEW, OPEN, SAVE, SAVEAS, CLOSE, ZOOM, ARXLOAD, ARXUNLOAD, QUIT.
#pragma once

#include <string>

namespace arxhost {

class CommandStackImpl;
class DocumentImpl;
class SessionImpl;

void registerBuiltinCommands(CommandStackImpl& stack);
// Saves a document's drawing under a path (AC1027 DXF) and names the document after it.
bool saveDocument(SessionImpl& session, DocumentImpl& doc, const std::string& path);

}  // namespace arxhost
