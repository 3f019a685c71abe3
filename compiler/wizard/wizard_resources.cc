#include "compiler/wizard/wizard_resources.h"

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
  AddScreenStyleSheet("/org/quillbind/compiler/wizard.css");
}

GObjectPtr<GtkBuilder> WizardBuilder(const char* path) {
  EnsureWizardResources();
  return TakeObject(BuilderFromResource(path));
}

GdkPixbuf* WizardIcon() {
  EnsureWizardResources();
  // The icon file holds a 16x16 and a 32x32 picture; GDK picks the larger.
  return gdk_pixbuf_new_from_resource("/org/quillbind/compiler/quillbind.ico", nullptr);
}

}  // namespace qb
