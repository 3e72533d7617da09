// What file paths a module is given mean, and what kind of file they name.
#pragma once

#include <string>

// The folder the host was started in. A relative path the user gives means a file there,
// whatever folder is current when a module comes to use it.
std::string arxhostStartFolder();
// The path made full against the start folder (an absolute path as given), with "." and
// ".." steps resolved. Empty for an empty path.
std::string arxhostFullPath(const std::string& path);
// Empty when the path names a regular file (after symbolic links), else why it is none:
// "no such file", "is a folder", "is not a regular file", or the system's reason. Looks
// at the directory entry only, so a named pipe or a device is never opened.
std::string arxhostRegularFileProblem(const std::string& path);
