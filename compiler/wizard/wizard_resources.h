// The wizard's GResource (resources/compiler: the window, its pages and
// dialogs, the side picture and the application icon).
#pragma once

#include <gtk/gtk.h>

#include "common/gtk/builder_object.h"
#include "common/platform/glib_ptr.h"

namespace qb {

// Registers the wizard's resources and its style sheet, once; every window
// of the wizard calls it before it is built.
void EnsureWizardResources();

// Builds the GtkBuilder file at path inside the wizard's resources. A file
// that cannot be built is a fault of the program itself: it aborts.
GObjectPtr<GtkBuilder> WizardBuilder(const char* path);

// The application icon (the same picture as an e-book's window icon), or
// null when the picture cannot be decoded here.
GdkPixbuf* WizardIcon();

}  // namespace qb
