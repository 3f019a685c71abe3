// Key chords sent to a widget as if typed: the page view uses them to ask
// WebKit's own PDF viewer to zoom or to find text.
#pragma once

#include <gtk/gtk.h>

namespace qb {

// Sends Ctrl+keyval to widget as four events in this order: Ctrl down,
// keyval down, Ctrl up, keyval up. Nothing happens before the widget is
// realized.
void SendControlChord(GtkWidget* widget, guint keyval);

}  // namespace qb
