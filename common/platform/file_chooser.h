// FileChooser: the one way both programs ask the user for a file or folder
// name. The GTK implementation shows a GtkFileChooserDialog; tests install a
// ScriptedFileChooser that records each request and answers from a queue.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/installed.h"

namespace qb {

enum class FileDialogKind { kOpen, kSave, kFolder };

struct FileFilter {
  std::string name;                   // "Icon Files (*.ico)"
  std::vector<std::string> patterns;  // "*.ico"
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  std::string title;
  // The file (or, for kFolder, the folder) preselected when the dialog
  // opens; a bare pattern such as "*.bmp" preselects nothing.
  std::string initialPath;
  // Added to a typed name that has no extension ("ebp" gives "x.ebp").
  std::string defaultExtension;
  std::vector<FileFilter> filters;
  // Save dialogs: ask before an existing file is chosen.
  bool overwritePrompt = false;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> Choose(const FileDialogRequest& request) = 0;
};

// The chooser that code asking for names uses. Never null: until a program
// installs its own, every request is answered with Cancel.
FileChooser& CurrentFileChooser();
// Installs chooser (not owned) and returns the previous one; nullptr
// restores the one that cancels.
FileChooser* SetCurrentFileChooser(FileChooser* chooser);

// A typed name without an extension gets the default one; a name that has
// one, or a request without a default, stays as it is.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// Records every request and answers from a queue (Cancel once it is empty).
class ScriptedFileChooser : public FileChooser {
 public:
  std::optional<std::string> Choose(const FileDialogRequest& request) override;

  std::vector<FileDialogRequest> requests;
  std::deque<std::optional<std::string>> answers;
};

// Installs a chooser for the life of a scope.
using ScopedFileChooser = ScopedInstall<FileChooser>;

}  // namespace qb
