/*
 * Fakes a typed Ctrl chord by building GDK key events and handing each straight to one widget. For
 * every event, SendKey takes the first keycode and group that the display's keymap gives for the
 * keyval, sets the keyboard device, delivers the event and frees it.
 */
#include "viewer/ui/key_chord.h"

namespace qb {

namespace {

void SendKey(GtkWidget* widget, GdkEventType type, guint keyval, GdkModifierType state) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkEvent* event = gdk_event_new(type);
  // Freeing the event drops a reference to its window, so one is taken here.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // A keyval missing from the keymap leaves keycode and group as gdk_event_new made them.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (GdkDevice* keyboard = seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr) {
    gdk_event_set_device(event, keyboard);
  }
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

}  // namespace

void SendControlChord(GtkWidget* widget, guint keyval) {
  // An unrealized widget has no GdkWindow to put in the events.
  if (!gtk_widget_get_realized(widget)) return;
  SendKey(widget, GDK_KEY_PRESS, GDK_KEY_Control_L, static_cast<GdkModifierType>(0));
  SendKey(widget, GDK_KEY_PRESS, keyval, GDK_CONTROL_MASK);
  // Each event's state holds the modifiers down before it, so Ctrl appears on the key press and on
  // Ctrl's own release.
  SendKey(widget, GDK_KEY_RELEASE, GDK_KEY_Control_L, GDK_CONTROL_MASK);
  SendKey(widget, GDK_KEY_RELEASE, keyval, static_cast<GdkModifierType>(0));
}

}  // namespace qb
