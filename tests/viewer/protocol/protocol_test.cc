/*
 * Tests the path-based serving layer. UrlToPath turns an e-book URL into a book-relative path, or
 * nullopt when the URL has no colon. Serve looks that path up in a PageModel and returns a
 * ServedEntry that carries either bytes or a packed stream source, along with size, type, stored
 * name and error text. ServeTest only queues entries in SetUp, so a test can add entries or set
 * find/replace pairs first and must then call Build once to write the store and build the page
 * map.
 */
#include "viewer/protocol/ebook_protocol.h"

#include <gtest/gtest.h>

#include "common/payload/block_unpacker.h"
#include "tests/viewer/book_builder.h"
#include "viewer/book/page_buffer.h"

namespace qb {
namespace {

// Escapes are decoded only when two hex digits follow the '%', so "100%" and "%2" stay as they
// are. The query and fragment are kept. ".." above the root is dropped, so "../../up.html" becomes
// "up.html". A "%2F" is decoded before "." and ".." are resolved, but resolution stops at the
// query: "a/..%2Fb.html?x=../y" becomes "b.html?x=../y".
TEST(UrlToPathTest, Table) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"e-book:///chapter1/intro.html", "chapter1/intro.html"},
      {"e-book://chapter1/intro.html", "chapter1/intro.html"},
      {"e-book:chapter1/intro.html/", "chapter1/intro.html"},
      {"e-book:///my%20page.html", "my page.html"},
      {"e-book:///%C3%BCber.html",
       "\xC3\xBC"
       "ber.html"},
      {"e-book:///100%.html", "100%.html"},  // not an escape
      {"e-book:///a%2", "a%2"},
      {"e-book:///page.html?x=1", "page.html?x=1"},
      {"e-book:///page.html#top", "page.html#top"},
      // '\' separates folders, escaped or not; "." and ".." are resolved.
      {"e-book:///img\\a.gif", "img/a.gif"},
      {"e-book:///img%5Ca.gif", "img/a.gif"},
      {"e-book:///chapter/..\\img\\a.gif", "img/a.gif"},
      {"e-book:///a/./b/../c.html", "a/c.html"},
      {"e-book:///../../up.html", "up.html"},
      {"e-book:///a/..%2Fb.html?x=../y", "b.html?x=../y"},
      {"e-book://", ""},
      {"e-book:", ""},
      {"no-colon-here", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlToPath(c.url), c.path) << c.url;
  }
}

// A served entry's bytes as text.
std::string Text(const ServedEntry& served) {
  gsize size = 0;
  // An empty GBytes may give a null data pointer, so the guard keeps std::string from being built
  // from null.
  const char* data = static_cast<const char*>(g_bytes_get_data(served.bytes.get(), &size));
  return std::string(data == nullptr ? "" : data, size);
}

class ServeTest : public ::testing::Test {
 protected:
  // Nothing is written here, so tests can still change the book or the pairs before Build.
  void SetUp() override {
    builder_.Add("index.html", "<p>Hello, reader</p>");
    builder_.Add("empty.html", "");
    builder_.Add("docs/letter.doc", "not served");
  }
  void Build() {
    builder_.WriteTo(&store_);
    ASSERT_TRUE(pages_.BuildPageMap(false, nullptr));
  }

  test::BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  // Declared after store_, find_ and replace_ so that those members exist when pages_ is
  // constructed from them.
  PageModel pages_{store_, find_, replace_};
};

TEST_F(ServeTest, ServesThePageWithItsType) {
  Build();
  // "Index.html" finds "index.html", and the stored spelling is what comes back as name. The size
  // 20 is the byte length of "<p>Hello, reader</p>": 3 + 13 + 4.
  ServedEntry served = Serve(pages_, *UrlToPath("e-book:///Index.html"));
  ASSERT_TRUE(served.ok) << served.error;
  EXPECT_EQ(Text(served), "<p>Hello, reader</p>");
  EXPECT_EQ(served.size, 20u);
  EXPECT_EQ(served.mime, "text/html");
  EXPECT_EQ(served.name, "index.html");
  EXPECT_EQ(served.streamFrom, nullptr);
}

TEST_F(ServeTest, ZeroBytePageAndWordDocumentAreServedEmpty) {
  Build();
  // A ".doc" entry is served with no bytes even though it holds text, and a query and fragment on
  // its path do not stop the lookup.
  for (const char* path : {"empty.html", "docs/letter.doc", "docs/letter.doc?x#y"}) {
    ServedEntry served = Serve(pages_, path);
    ASSERT_TRUE(served.ok) << path;
    ASSERT_NE(served.bytes, nullptr) << path;
    EXPECT_EQ(g_bytes_get_size(served.bytes.get()), 0u) << path;
    EXPECT_EQ(served.size, 0u) << path;
  }
}

TEST_F(ServeTest, MissingEntryFailsWithoutALogLine) {
  Build();
  // The empty path fails the same way as an unknown name, and the error stays empty in both cases.
  for (const char* path : {"nothere.html", ""}) {
    ServedEntry served = Serve(pages_, path);
    EXPECT_FALSE(served.ok) << path;
    EXPECT_EQ(served.bytes, nullptr) << path;
    EXPECT_EQ(served.error, "") << path;
  }
}

TEST_F(ServeTest, EntryThatCannotBeServedSaysWhy) {
  // Each 'a' becomes 1000 'b's, so the 100000-byte page would grow to 100,000,000 bytes, and Serve
  // refuses it with the size message.
  find_ = {"a"};
  replace_ = {std::string(1000, 'b')};
  builder_.Add("grows.html", std::string(100000, 'a'));
  Build();
  ServedEntry served = Serve(pages_, "grows.html");
  EXPECT_FALSE(served.ok);
  EXPECT_EQ(served.error, ReplacementsTooLarge("grows.html", 100000) + "; it is not served");
}

// A large entry is left packed, to be unpacked as WebKit reads it, unless
// the replacement pairs must see the page whole.
TEST_F(ServeTest, LargeEntryIsStreamedUnlessPairsWorkOnIt) {
  // The entry is one byte over kStreamedEntrySize, so size alone would make it streamed. "zzz"
  // never matches, yet its presence still forces the ".html" page to be read whole.
  std::string large(kStreamedEntrySize + 1, 'x');
  large.replace(0, 6, "<html>");
  builder_.Add("large.html", large);
  builder_.Add("large.bin", large, /*inSequence=*/false);
  find_ = {"zzz"};
  replace_ = {"y"};
  Build();

  ServedEntry stored = Serve(pages_, "large.bin");
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_EQ(stored.bytes, nullptr);
  ASSERT_NE(stored.streamFrom, nullptr);
  EXPECT_EQ(stored.size, large.size());
  EXPECT_EQ(stored.name, "large.bin");
  // streamFrom holds the entry still packed; unpacking its header must give back the original
  // length.
  BlockUnpacker unpacker(stored.streamFrom->Data(), stored.streamFrom->size);
  EXPECT_EQ(unpacker.Size(), large.size());

  ServedEntry page = Serve(pages_, "large.html");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.streamFrom, nullptr);
  EXPECT_EQ(page.mime, "text/html");
  EXPECT_EQ(Text(page), large);
}

}  // namespace
}  // namespace qb
