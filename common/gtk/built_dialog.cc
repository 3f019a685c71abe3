/*
 * Wraps a dialog taken from a GtkBuilder layout. The constructor makes it transient for the parent
 * and copies the parent's icon, and the destructor destroys the widget.
 */
#include "common/gtk/built_dialog.h"

#include <utility>

#include "common/gtk/builder_object.h"

namespace qb {

BuiltDialog::BuiltDialog(GObjectPtr<GtkBuilder> builder, const char* dialogId, GtkWindow* parent)
    : builder_(std::move(builder)), dialog_(GTK_DIALOG(BuilderObject(builder_.get(), dialogId))) {
  gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent);
  if (parent != nullptr) gtk_window_set_icon(GTK_WINDOW(dialog_), gtk_window_get_icon(parent));
}

BuiltDialog::~BuiltDialog() { gtk_widget_destroy(GTK_WIDGET(dialog_)); }

void BuiltDialog::Run() {
  gtk_dialog_run(dialog_);
  // Hidden rather than destroyed, so Run can be called again and Text can still read its labels.
  gtk_widget_hide(GTK_WIDGET(dialog_));
}

std::string BuiltDialog::Text(const char* labelId) const {
  return gtk_label_get_text(GTK_LABEL(BuilderObject(builder_.get(), labelId)));
}

}  // namespace qb
