// The program's own layouts and style sheets, carried in its resources.
#pragma once

#include <gtk/gtk.h>

namespace qb {

// Builds the GtkBuilder file at path inside the program's resources. The
// program's own layouts always build, so a failure is a fault of the
// program itself: it aborts with the reason.
GtkBuilder* BuilderFromResource(const char* path);

// The object named id in builder. The program's own layouts always hold
// the objects its code names, so a missing one is a fault of the program:
// it aborts with the name.
GObject* BuilderObject(GtkBuilder* builder, const char* id);

// Applies the style sheet at path inside the program's resources to every
// window of the default screen (nothing without a screen).
void AddScreenStyleSheet(const char* path);

}  // namespace qb
