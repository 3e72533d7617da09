// Starting other programs for the person: a text file in the viewer, an address in
// the browser, a topic of a help file in the help viewer. Programs are started
// directly (never through a shell) with the path or address as their one argument.
#pragma once

#include <string>

namespace arxhost {

// The programs used; both default to xdg-open. An empty name restores the default.
void setViewerProgram(const std::string& program);
void setBrowserProgram(const std::string& program);
const std::string& viewerProgram();
const std::string& browserProgram();

// Each answers false with the reason ("cannot start xdg-open: No such file or
// directory") when the program could not be started.
bool openInViewer(const std::string& path, std::string& error);
bool openInBrowser(const std::string& address, std::string& error);

// Shows a help topic: "FILE::/TOPIC" (FILE a path, as in "/mods/Kestrovale.chm::/a/b.html").
// The help file is a folder of pages named like the file; the topic is opened in the
// browser. False, and nothing shown, when the help file or the topic does not exist.
bool showHelpTopic(const std::string& fileAndTopic, std::string& error);

}  // namespace arxhost
