// Waiting in a test for something to happen, instead of for a while.
#pragma once

#include <glib.h>

namespace qb::test {

// Waits until done() holds, for up to `seconds`; whether it came true.
// Meanwhile it runs what the default main context has ready (windows,
// WebKit's answers, the program's timers), so that a test with windows lets
// them work while it waits, and sleeps a millisecond whenever nothing is
// ready (a test without a main loop just polls).
template <typename Done>
bool WaitUntil(Done&& done, int seconds = 30) {
  gint64 deadline = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace qb::test
