#include "common/gtk/link_label.h"

#include "common/gtk/shell_open.h"
#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

constexpr guint kLeftButton = 1;

}  // namespace

CLinkLabel::CLinkLabel(const std::string& text, std::string target) : target(std::move(target)) {
  box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  label = GTK_LABEL(gtk_label_new(text.c_str()));
  gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  gtk_label_set_attributes(label, attributes);
  pango_attr_list_unref(attributes);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(label)), "link-label");
  gtk_container_add(GTK_CONTAINER(box), GTK_WIDGET(label));
  gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  // The address itself, for a link whose text says something else.
  if (!this->target.empty()) gtk_widget_set_tooltip_text(box, this->target.c_str());
  gtk_widget_show_all(box);
  g_signal_connect(box, "realize", G_CALLBACK(RealizeCb), this);
  g_signal_connect(box, "button-press-event", G_CALLBACK(ButtonPressCb), this);
  g_signal_connect(box, "button-release-event", G_CALLBACK(ButtonReleaseCb), this);
  g_signal_connect(box, "destroy", G_CALLBACK(DestroyCb), this);
}

CLinkLabel::~CLinkLabel() {
  if (box == nullptr) return;
  g_signal_handlers_disconnect_by_data(box, this);
  if (pressed) gtk_grab_remove(box);
}

void CLinkLabel::DestroyCb(GtkWidget* /*widget*/, CLinkLabel* self) {
  g_signal_handlers_disconnect_by_data(self->box, self);
  self->box = nullptr;
  self->label = nullptr;
}

void CLinkLabel::RealizeCb(GtkWidget* widget, CLinkLabel* self) {
  // The hand promises a click that does something; a link without a target
  // opens nothing.
  if (self->target.empty()) return;
  // An event box without a window of its own keeps its events on an input
  // window; the hand cursor goes there.
  GdkDisplay* display = gtk_widget_get_display(widget);
  GObjectPtr<GdkCursor> hand(gdk_cursor_new_from_name(display, "pointer"));
  GListPtr children(gdk_window_get_children_with_user_data(gtk_widget_get_window(widget), widget));
  for (GList* item = children.get(); item != nullptr; item = item->next) {
    gdk_window_set_cursor(GDK_WINDOW(item->data), hand.get());
  }
}

gboolean CLinkLabel::ButtonPressCb(GtkWidget* widget, GdkEventButton* event, CLinkLabel* self) {
  if (event->type != GDK_BUTTON_PRESS || event->button != kLeftButton) return FALSE;
  // Hold the mouse until the button comes up, wherever that is.
  self->pressed = true;
  gtk_grab_add(widget);
  return TRUE;
}

gboolean CLinkLabel::ButtonReleaseCb(GtkWidget* widget, GdkEventButton* event, CLinkLabel* self) {
  if (event->button != kLeftButton || !self->pressed) return FALSE;
  self->pressed = false;
  gtk_grab_remove(widget);
  if (!self->target.empty()) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    ShellOpen(self->target, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  }
  return TRUE;
}

}  // namespace qb
