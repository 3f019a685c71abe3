/*
 * Shows a fixed image inside an event box, because a plain image cannot receive clicks. When the
 * target address is not empty, the image gets a hand cursor and opens that address on a left
 * click. The object and its widget live separately: the widget dies with its container, so
 * DestroyCb drops the pointer and the destructor disconnects only while the widget still exists.
 */
#include "compiler/wizard/side_picture.h"

#include "common/gtk/shell_open.h"
#include "common/platform/glib_ptr.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_resources.h"

namespace qb {

CSidePicture::CSidePicture(std::string makerAddress) : target_(std::move(makerAddress)) {
  EnsureWizardResources();
  box_ = gtk_event_box_new();
  gtk_widget_set_name(box_, "side_picture");
  gtk_style_context_add_class(gtk_widget_get_style_context(box_), "side-picture");
  GtkWidget* image = gtk_image_new_from_resource("/org/quillbind/compiler/side_picture.png");
  gtk_container_add(GTK_CONTAINER(box_), image);
  // The event box must ask for release events, or ButtonReleaseCb is never called.
  gtk_widget_add_events(box_, GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(box_, "realize", WizardCallback<&RealizeCb>(), this);
  g_signal_connect(box_, "button-release-event", WizardCallback<&ButtonReleaseCb>(), this);
  g_signal_connect(box_, "destroy", WizardCallback<&DestroyCb>(), this);
  gtk_widget_show_all(box_);
}

CSidePicture::~CSidePicture() {
  if (box_ != nullptr) g_signal_handlers_disconnect_by_data(box_, this);
}

void CSidePicture::RealizeCb(GtkWidget* widget, CSidePicture* self) {
  if (self->target_.empty()) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GObjectPtr<GdkCursor> hand(gdk_cursor_new_from_name(display, "pointer"));
  // The cursor is set on realize because the widget's GDK window does not exist before that.
  gdk_window_set_cursor(gtk_widget_get_window(widget), hand.get());
}

gboolean CSidePicture::ButtonReleaseCb(GtkWidget* widget, GdkEventButton* event,
                                       CSidePicture* self) {
  // Returning TRUE after opening the address stops further handlers; other buttons, or an empty
  // target, pass the event on.
  if (event->button != 1 || self->target_.empty()) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  // Before the box is packed into a window, its toplevel is not a GtkWindow, so the open call gets
  // no parent.
  ShellOpen(self->target_, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  return TRUE;
}

void CSidePicture::DestroyCb(GtkWidget* widget, CSidePicture* self) {
  g_signal_handlers_disconnect_by_data(widget, self);
  // Clearing box_ keeps the destructor from disconnecting handlers on a widget that no longer
  // exists.
  self->box_ = nullptr;
}

}  // namespace qb
