// Choosing the source folder of a new project: the folder browser that the
// Start Project page and the content page share.
#pragma once

#include <string>

namespace qb {

class CCompilerApp;

constexpr char kSourceFolderTitle[] = "Please select a source files folder for your EBook";
constexpr char kInvalidFolderMessage[] = "Invalid folder has been selected. Please try again.";

// Asks for a folder, starting at the last source folder. On OK the
// project's entries are destroyed, the folder is scanned into it and the
// project counts as having a source; returns true. Cancel changes nothing
// and returns false, as does a choice that is not a folder (after saying
// so). fromContentPage tells which page asks.
bool ChooseSourceFolder(CCompilerApp& app, bool fromContentPage);

// The path names a regular file that this process can open for reading.
// Directories and devices do not count: they are not files to read.
bool CanOpenForReading(const std::string& path);

// The path names an existing directory.
bool IsExistingDirectory(const std::string& path);

}  // namespace qb
