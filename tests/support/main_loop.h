// Running the GTK main loop from a test: a display check, and running what
// the default main context has pending.
#pragma once

#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>

#include "tests/support/wait_until.h"

namespace qb::test {

// GTK needs a display: the test command runs the GUI tests under Xvfb.
// Without one the GUI tests are skipped; a display that is named but does
// not answer (a busy server) is asked again, and then the test aborts, so
// that a broken display never turns the GUI tests into silent skips.
inline bool HaveDisplay() {
  static const bool ok = [] {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (gtk_init_check(nullptr, nullptr)) return true;
      g_usleep(300 * 1000);
    }
    g_error("the display %s does not answer", display != nullptr ? display : "(wayland)");
    return false;
  }();
  return ok;
}

// The older name of WaitUntil, for the tests that still call it (the
// wizard's, the page-serving test).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  return WaitUntil(done, seconds);
}

// Has GTK draw widget again and waits until it has, and until the display
// has what it drew (it has answered a round trip); false when no drawing
// came (a widget that is not on the screen).
inline bool WaitUntilRedrawn(GtkWidget* widget) {
  int draws = 0;
  gulong handler = g_signal_connect_after(
      widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, int* count) -> gboolean {
        ++*count;
        return FALSE;
      }),
      &draws);
  gtk_widget_queue_draw(widget);
  bool drawn = WaitUntil([&] { return draws > 0; }, 10);
  g_signal_handler_disconnect(widget, handler);
  gdk_display_sync(gtk_widget_get_display(widget));
  return drawn;
}

// Handles what is pending without waiting.
inline void PumpPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace qb::test
