// Takes the viewer's log for the life of a scope: every message is
// recorded instead of written to standard error.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "viewer/book/viewer_log.h"

namespace qb::test {

class RecordingLog {
 public:
  RecordingLog()
      : handler_(g_log_set_handler(kViewerLogDomain, G_LOG_LEVEL_MASK, MessageCb, this)) {}
  ~RecordingLog() { g_log_remove_handler(kViewerLogDomain, handler_); }
  RecordingLog(const RecordingLog&) = delete;
  RecordingLog& operator=(const RecordingLog&) = delete;

  std::vector<std::string> messages;

 private:
  static void MessageCb(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
    static_cast<RecordingLog*>(self)->messages.push_back(message);
  }
  guint handler_;
};

}  // namespace qb::test
