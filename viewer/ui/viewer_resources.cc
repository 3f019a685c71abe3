#include "viewer/ui/viewer_resources.h"

// The generated header declares C functions without saying so.
extern "C" {
#include "viewer/ui/viewer_ui_resources.h"
}

namespace qb {

namespace {

ProgramResources& Resources() {
  static ProgramResources resources(
      qb_viewer_ui_register_resource, "/org/quillbind/viewer/viewer.css", [] {
        // The toolbar's own pictures (the page-order
        // buttons), found by name like the theme's.
        gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(),
                                         "/org/quillbind/viewer/icons");
      });
  return resources;
}

}  // namespace

void EnsureViewerResources() { Resources().Ensure(); }

GObjectPtr<GtkBuilder> ViewerBuilder(const char* path) { return Resources().Builder(path); }

}  // namespace qb
