#include "viewer/ui/splash_window.h"

#include "viewer/ui/viewer_resources.h"

namespace qb {

CSplashWnd::CSplashWnd(const std::string& title) {
  GtkBuilder* builder = ViewerBuilder("/org/quillbind/viewer/splash_window.ui");
  window = GTK_WINDOW(BuilderObject(builder, "splash"));
  GtkWidget* events = GTK_WIDGET(BuilderObject(builder, "splash_events"));
  g_object_unref(builder);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_keep_above(window, TRUE);
  gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(events, "button-press-event", G_CALLBACK(ButtonPressCb), this);
  g_signal_connect(window, "destroy", G_CALLBACK(DestroyCb), this);
  gtk_widget_show(GTK_WIDGET(window));
  timer = g_timeout_add(kSplashMilliseconds, TimeoutCb, this);
}

CSplashWnd::~CSplashWnd() { Close(); }

void CSplashWnd::Close() {
  if (timer != 0) g_source_remove(timer);
  timer = 0;
  if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
}

gboolean CSplashWnd::TimeoutCb(gpointer self) {
  auto* splash = static_cast<CSplashWnd*>(self);
  splash->timer = 0;
  splash->Close();
  return G_SOURCE_REMOVE;
}

gboolean CSplashWnd::ButtonPressCb(GtkWidget* /*widget*/, GdkEventButton* event, CSplashWnd* self) {
  if (event->button != 1) return FALSE;
  self->Close();
  return TRUE;
}

void CSplashWnd::DestroyCb(GtkWidget* /*widget*/, CSplashWnd* self) {
  self->window = nullptr;
  if (self->timer != 0) g_source_remove(self->timer);
  self->timer = 0;
}

}  // namespace qb
