/*
 * Shows a GTK file chooser for a FileDialogRequest and returns the chosen local path, or nothing
 * when it is cancelled. Choose builds the dialog with the action and accept label for the
 * request's kind and adds its filters. Preselect then places the dialog on the initial path, and
 * the dialog runs modally. A chosen file passes through WithDefaultExtension; a chosen folder is
 * returned as it is.
 */
#include "common/gtk/gtk_file_chooser.h"

#include <sys/stat.h>

#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  // False when stat fails, so a missing path counts as no folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

GtkFileChooserAction ActionFor(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kSave:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialogKind::kFolder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogKind::kOpen:
      break;
  }
  // kOpen, and any value outside the listed cases, gives an open dialog.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// Puts the dialog in the folder of path and, where the dialog allows it,
// on the file itself. A pattern ("*.bmp") or a name whose folder is gone
// leaves the dialog where GTK starts it.
void Preselect(::GtkFileChooser* chooser, const FileDialogRequest& request) {
  const std::string& path = request.initialPath;
  if (path.empty()) return;
  if (request.kind == FileDialogKind::kFolder) {
    if (IsDirectory(path)) gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  if (path.find('*') != std::string::npos) return;
  // Example: "/data/book.exe" splits into the folder "/data/" and the name "book.exe". A bare
  // "book.exe" has no folder, so only a save dialog uses it, as its suggested name.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!folder.empty() && IsDirectory(folder)) {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  if (request.kind == FileDialogKind::kSave) {
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else if (!name.empty() && !folder.empty()) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

}  // namespace

std::optional<std::string> GtkFileDialogs::Choose(const FileDialogRequest& request) {
  const char* accept = request.kind == FileDialogKind::kSave ? "_Save" : "_Open";
  // Folder dialogs replace the accept label chosen above.
  if (request.kind == FileDialogKind::kFolder) accept = "_Select";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.c_str(), parent_, ActionFor(request.kind), "_Cancel", GTK_RESPONSE_CANCEL,
      accept, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ::GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
  for (const FileFilter& filter : request.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns) {
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
  Preselect(chooser, request);

  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GCharPtr name(gtk_file_chooser_get_filename(chooser));
    // Null when GTK gives no local filename; chosen then stays empty, as on cancel.
    if (name != nullptr) {
      chosen = request.kind == FileDialogKind::kFolder
                   ? std::string(name.get())
                   : WithDefaultExtension(name.get(), request.defaultExtension);
    }
  }
  // Runs on every path, after the filename has been copied into chosen.
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace qb
