/*
 * Loads the program's layouts and style sheets from its GResource bundle.
 * ProgramResources::Builder runs Ensure before every build, so the bundle is registered and its
 * style sheet applied before the first layout is read. A layout that fails to build, or lacks an
 * object the code names, ends the program through g_error rather than returning null.
 */
#include "common/gtk/builder_object.h"

#include "common/platform/glib_ptr.h"

namespace qb {

GtkBuilder* BuilderFromResource(const char* path) {
  GtkBuilder* builder = gtk_builder_new();
  GError* error = nullptr;
  if (gtk_builder_add_from_resource(builder, path, &error) == 0) {
    g_error("%s: %s", path, error->message);  // aborts
  }
  return builder;
}

GObject* BuilderObject(GtkBuilder* builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder, id);
  if (object == nullptr) g_error("the program's layouts have no object \"%s\"", id);
  return object;
}

void ProgramResources::Ensure() {
  if (registered_) return;
  // Set before the callbacks run, so they run at most once even if one of them calls Ensure again.
  registered_ = true;
  registerBundle_();
  AddScreenStyleSheet(styleSheet_);
  if (more_ != nullptr) more_();
}

GObjectPtr<GtkBuilder> ProgramResources::Builder(const char* path) {
  Ensure();
  return TakeObject(BuilderFromResource(path));
}

void AddScreenStyleSheet(const char* path) {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_resource(css.get(), path);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace qb
