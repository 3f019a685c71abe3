/*
 * Passes viewer warnings to GLib's log under the viewer's domain.
 */
#include "viewer/book/viewer_log.h"

#include <glib.h>

namespace qb {

void LogWarning(const std::string& text) {
  // Passing the text through "%s" keeps any '%' in it from being read as a format directive.
  g_log(kViewerLogDomain, G_LOG_LEVEL_WARNING, "%s", text.c_str());
}

}  // namespace qb
