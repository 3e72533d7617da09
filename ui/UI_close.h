// Temporary-file clean-up: the job directories registered during the run and the
// deletion of their files, at once or when the module unloads, as AutoDelFile says.
#pragma once

#include <deque>
#include <string>

// The job directories (each ending with "/") whose files the clean-up may delete, the
// one registered last first. AddTempDir (UI_commands.h) puts one at the head.
std::deque<std::string>& TempDirList();

// Whether the folder is one a compare job made: a full path ending with ".CMP/" (neither
// the root nor the home folder) that holds the README.TXT the job writes. Nothing else is
// registered for the clean-up or has a file deleted by it.
bool IsJobDirectory(const std::string& directory);

// Whether a folder holds a drawing (a file named *.dwg or *.dxf, in any case).
bool HoldsDrawing(const std::string& directory);
