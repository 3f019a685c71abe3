// The GTK side of FileChooser: each request is a modal GtkFileChooserDialog
// over the program's main window (when it has one).
#pragma once

#include <gtk/gtk.h>

#include "common/platform/file_chooser.h"

namespace qb {

class GtkFileDialogs : public FileChooser {
 public:
  GtkFileDialogs() = default;
  GtkFileDialogs(const GtkFileDialogs&) = delete;
  GtkFileDialogs& operator=(const GtkFileDialogs&) = delete;

  std::optional<std::string> Choose(const FileDialogRequest& request) override;

  // The window that dialogs are modal to; null for none. Not owned: the
  // caller clears it before the window goes away.
  void SetParent(GtkWindow* parent) { parent_ = parent; }

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace qb
