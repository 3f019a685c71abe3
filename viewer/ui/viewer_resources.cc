#include "viewer/ui/viewer_resources.h"

#include "common/platform/glib_ptr.h"

// The generated header declares C functions without saying so.
extern "C" {
#include "viewer/ui/viewer_ui_resources.h"
}

namespace qb {

void EnsureViewerResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  qb_viewer_ui_register_resource();
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_resource(css.get(), "/org/quillbind/viewer/viewer.css");
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkBuilder* ViewerBuilder(const char* path) {
  EnsureViewerResources();
  GtkBuilder* builder = gtk_builder_new();
  GError* error = nullptr;
  if (gtk_builder_add_from_resource(builder, path, &error) == 0) {
    g_error("%s: %s", path, error->message);  // aborts
  }
  return builder;
}

}  // namespace qb
