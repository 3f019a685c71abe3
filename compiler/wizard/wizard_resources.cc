#include "compiler/wizard/wizard_resources.h"

// The generated header declares C functions.
extern "C" {
#include "compiler/wizard/wizard_ui_resources.h"
}

namespace qb {

namespace {

ProgramResources& Resources() {
  static ProgramResources resources(qb_wizard_ui_register_resource,
                                    "/org/quillbind/compiler/wizard.css");
  return resources;
}

}  // namespace

void EnsureWizardResources() { Resources().Ensure(); }

GObjectPtr<GtkBuilder> WizardBuilder(const char* path) { return Resources().Builder(path); }

GdkPixbuf* WizardIcon() {
  EnsureWizardResources();
  // The icon file holds a 16x16 and a 32x32 picture; GDK picks the larger.
  return gdk_pixbuf_new_from_resource("/org/quillbind/compiler/quillbind.ico", nullptr);
}

}  // namespace qb
