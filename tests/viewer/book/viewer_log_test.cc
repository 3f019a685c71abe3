// The edge of the viewer's callbacks: an exception ends in the log and the
// callback's fallback answer, never in WebKit's or GLib's C code.
#include "viewer/book/viewer_log.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>

#include "tests/viewer/recording_log.h"

namespace qb {
namespace {

TEST(CatchAtEdgeTest, AnExceptionEndsInTheLogAndTheFallback) {
  test::RecordingLog log;
  EXPECT_EQ(CatchAtEdge("e-book:///a.html", std::optional<int>(),
                        []() -> std::optional<int> { throw std::bad_alloc(); }),
            std::nullopt);
  EXPECT_EQ(CatchAtEdge("banner", 7, []() -> int { throw std::runtime_error("no banner"); }), 7);
  bool ran = false;
  CatchAtEdge("page view", [&] {
    ran = true;
    throw 42;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(CatchAtEdge("quiet", 0, [] { return 5; }), 5);
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"e-book:///a.html: std::bad_alloc", "banner: no banner",
                                      "page view: unknown error"}));
}

}  // namespace
}  // namespace qb
