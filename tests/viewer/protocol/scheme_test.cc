/*
 * Checks that GuessMimeType chooses a type from the file extension and, for a name without one,
 * from the content's leading bytes.
 */
#include "viewer/protocol/ebook_scheme.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

// WebKit does not sniff custom schemes: the type must come from the name
// and the content.
TEST(GuessMimeTypeTest, Table) {
  // "picture" has no extension, so image/png can only come from these leading bytes. The zeros pad
  // the content past them.
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  struct Case {
    std::string name;
    std::string content;
    std::string mime;
  } cases[] = {
      {"index.html", "<html><body>x</body></html>", "text/html"},
      {"chapter1/intro.htm", "<p>x</p>", "text/html"},
      {"style.css", "body { color: red; }", "text/css"},
      {"images/pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"docs/manual.pdf", "%PDF-1.4\n", "application/pdf"},
      {"picture", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), "image/png"},
      {"readme.txt", "plain words", "text/plain"},
  };
  // Each case gives its name in the failure message. An unknown ".txt" is expected to fall to
  // text/plain.
  for (const Case& c : cases) {
    EXPECT_EQ(
        GuessMimeType(c.name, reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size()),
        c.mime)
        << c.name;
  }
}

}  // namespace
}  // namespace qb
