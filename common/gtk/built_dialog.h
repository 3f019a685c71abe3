// A modal dialog made from a GtkBuilder layout: it sits over its parent
// window with the parent's icon, runs until it is closed, and is destroyed
// with its owner. Both programs' About boxes are one.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "common/platform/glib_ptr.h"

namespace qb {

class BuiltDialog {
 public:
  // The dialog is the layout's object dialogId; parent may be null.
  BuiltDialog(GObjectPtr<GtkBuilder> builder, const char* dialogId, GtkWindow* parent);
  ~BuiltDialog();
  BuiltDialog(const BuiltDialog&) = delete;
  BuiltDialog& operator=(const BuiltDialog&) = delete;

  // Shows the dialog modally until it is closed, then hides it.
  void Run();

  GtkDialog* Dialog() const { return dialog_; }
  GtkBuilder* Builder() const { return builder_.get(); }
  // The text of the layout's label labelId.
  std::string Text(const char* labelId) const;

 private:
  GObjectPtr<GtkBuilder> builder_;
  GtkDialog* dialog_ = nullptr;
};

}  // namespace qb
