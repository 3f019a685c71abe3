// The viewer's log: what a reader never sees but whoever looks into a
// failing book needs (a request that could not be served, an error caught
// at the edge of a WebKit callback). It goes through GLib's log, to standard
// error unless a handler for the domain takes it.
#pragma once

#include <string>

#include "common/platform/catch_at_edge.h"

namespace qb {

inline constexpr char kViewerLogDomain[] = "ebook";

void LogWarning(const std::string& text);

// Runs body where WebKit (or GLib) has called the viewer. An exception must
// not unwind into their C code: it ends here, in the log, named by where,
// and the callback answers fallback.
template <typename Result, typename Body>
Result CatchAtEdge(const char* where, Result fallback, Body&& body) noexcept {
  return RunCaught(fallback, body, [where](const std::string& what) {
    LogWarning(std::string(where) + ": " + what);
  });
}

template <typename Body>
void CatchAtEdge(const char* where, Body&& body) noexcept {
  CatchAtEdge(where, true, [&] {
    body();
    return true;
  });
}

}  // namespace qb
