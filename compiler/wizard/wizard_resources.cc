#include "compiler/wizard/wizard_resources.h"

#include "common/platform/glib_ptr.h"
// The generated header declares C functions.
extern "C" {
#include "compiler/wizard/wizard_ui_resources.h"
}

namespace qb {

void EnsureWizardResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  qb_wizard_ui_register_resource();
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_resource(css.get(), "/org/quillbind/compiler/wizard.css");
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkBuilder* WizardBuilder(const char* path) {
  EnsureWizardResources();
  GtkBuilder* builder = gtk_builder_new();
  GError* error = nullptr;
  if (gtk_builder_add_from_resource(builder, path, &error) == 0) {
    g_error("%s: %s", path, error->message);  // aborts
  }
  return builder;
}

GdkPixbuf* WizardIcon() {
  EnsureWizardResources();
  // The icon file holds a 16x16 and a 32x32 picture; GDK picks the larger.
  return gdk_pixbuf_new_from_resource("/org/quillbind/compiler/quillbind.ico", nullptr);
}

}  // namespace qb
