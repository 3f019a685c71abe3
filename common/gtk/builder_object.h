// Looking up the objects of a GtkBuilder file that the program carries in
// its resources.
#pragma once

#include <gtk/gtk.h>

namespace qb {

// The object named id in builder. The program's own layouts always hold
// the objects its code names, so a missing one is a fault of the program:
// it aborts with the name.
GObject* BuilderObject(GtkBuilder* builder, const char* id);

}  // namespace qb
