// What the search dialog's tests need of GTK: a display check, a bounded
// main-loop pump, and the reader's clicks and key presses delivered through
// GTK's own event path.
#pragma once

#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/gtk/widget_tree.h"
#include "common/platform/glib_ptr.h"
#include "tests/support/main_loop.h"

namespace qb::test {

// Waits until the widget is on screen with a size of its own.
inline bool WaitUntilShown(GtkWidget* widget) {
  return WaitUntil([widget] {
    return gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_height(widget) > 1;
  });
}

// Every top-level window of the given type that is showing.
inline std::vector<GtkWindow*> ShownToplevels(GType type) {
  std::vector<GtkWindow*> found;
  GListPtr toplevels(gtk_window_list_toplevels());
  for (GList* item = toplevels.get(); item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_visible(widget)) {
      found.push_back(GTK_WINDOW(widget));
    }
  }
  return found;
}

// The first widget of the given type inside widget (itself included).
inline GtkWidget* FindDescendant(GtkWidget* widget, GType type) {
  return FindWidget(widget, [type](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type); });
}

// Clicks `clicks` times (2: a double-click) in the middle of a row of a
// shown tree view, as the pointer would.
inline void ClickRow(GtkTreeView* view, int row, int clicks) {
  // Rows just added are laid out when the loop is idle.
  PumpPending();
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell;
  gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
  gtk_tree_path_free(path);
  // The last click may close the dialog: the window is held until the
  // release has been sent (to nobody once the window is gone).
  GdkWindow* bin = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(view)));
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(bin)));
  guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  for (int i = 0; i < clicks; ++i) {
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      if (gdk_window_is_destroyed(bin)) break;
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(bin));
      event->button.send_event = TRUE;
      event->button.time = time += 20;
      event->button.x = cell.x + cell.width / 2.0;
      event->button.y = cell.y + cell.height / 2.0;
      event->button.button = GDK_BUTTON_PRIMARY;
      gdk_event_set_device(event, pointer);
      gdk_event_set_source_device(event, pointer);
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }
  g_object_unref(bin);
  PumpPending();
}

// Presses and releases a key (with the modifiers held) in window, which
// hands it to its accelerators and its focus widget.
inline void PressKey(GtkWindow* window, guint keyval,
                     GdkModifierType modifiers = static_cast<GdkModifierType>(0)) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_window_get_display(target);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  guint16 keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
  g_free(keys);
  // Without a window manager the X focus may not have reached the window
  // yet, and widgets ignore keys while their window lacks focus: tell the
  // window it has it, as the X server will.
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.window = GDK_WINDOW(g_object_ref(target));
  focus->focus_change.send_event = TRUE;
  focus->focus_change.in = TRUE;
  gdk_event_set_device(focus, keyboard);
  gtk_main_do_event(focus);
  gdk_event_free(focus);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    event->key.keyval = keyval;
    event->key.state = modifiers;
    event->key.hardware_keycode = keycode;
    gdk_event_set_device(event, keyboard);
    gdk_event_set_source_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  PumpPending();
}

}  // namespace qb::test
