// The viewer's GResource (resources/viewer: windows, pictures, style sheet).
#pragma once

#include <gtk/gtk.h>

#include "common/gtk/builder_object.h"
#include "common/platform/glib_ptr.h"

namespace qb {

// Registers the viewer's resources and its style sheet for the default
// screen, once; every window of the viewer calls it before it is built.
void EnsureViewerResources();

// Builds the GtkBuilder file at path inside the viewer's resources. A file
// that cannot be built is a fault of the program itself: it aborts.
GObjectPtr<GtkBuilder> ViewerBuilder(const char* path);

}  // namespace qb
