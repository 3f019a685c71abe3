// The page order without a window: help pages, Next and Previous, the start
// page, and URL matching.
#include "viewer/ui/page_order.h"

#include <gtest/gtest.h>

#include <optional>

namespace qb {
namespace {

// A page list with help pages in the middle and at the end, as a book with
// its own help folder and the compiler's help pages has it.
const std::vector<std::string> kPages = {
    "e-book:///index.html",                      // 0
    "e-book:///ebookhelp/faq.html",              // 1
    "e-book:///ebookhelp/support.html",          // 2
    "e-book:///chapter1.html",                   // 3
    "e-book:///chapter2.html",                   // 4
    "e-book:///ebookhelp/ad1.html",              // 5
    "e-book:///ebookhelp/troubleshooting.html",  // 6
};

TEST(HelpPageTest, EveryEntryOfTheHelpFolder) {
  for (const char* url : {"e-book:///ebookhelp/faq.html", "e-book:///ebookhelp/ad2.html",
                          "e-book:///ebookhelp/help.css", "e-book:///ebookhelp/notes.html",
                          "e-book:///ebookhelp/faq.html#top"}) {
    EXPECT_TRUE(IsHelpPage(url)) << url;
  }
  for (const char* url : {"e-book:///index.html", "e-book:///docs/ebookhelp/x.html",
                          "file:///tmp/ebookhelp/faq.html", "e-book:///ebookhelp.html"}) {
    EXPECT_FALSE(IsHelpPage(url)) << url;
  }
}

TEST(StepTest, NextAndPreviousSkipHelpPages) {
  struct Case {
    bool next;
    int from;
    std::optional<int> opened;
    int indexAfter;
  } cases[] = {
      {true, 0, 3, 3},  // over two help pages in the middle
      {true, 3, 4, 4},
      {true, 4, std::nullopt, 6},  // only help pages follow: nothing opens
      {true, 6, std::nullopt, 6},  // at the end
      {false, 4, 3, 3},
      {false, 3, 0, 0},  // back over the help pages
      {false, 0, std::nullopt, 0},
      {false, 6, 4, 4},  // from a help page at the end
  };
  for (const Case& c : cases) {
    int index = c.from;
    std::optional<int> opened = c.next ? StepNext(kPages, &index) : StepPrevious(kPages, &index);
    EXPECT_EQ(opened, c.opened) << (c.next ? "next from " : "previous from ") << c.from;
    EXPECT_EQ(index, c.indexAfter) << (c.next ? "next from " : "previous from ") << c.from;
  }
}

TEST(StepTest, PreviousRunningIntoHelpPagesAtTheStartOpensNothing) {
  const std::vector<std::string> pages = {"e-book:///ebookhelp/faq.html", "e-book:///a.html"};
  int index = 1;
  EXPECT_EQ(StepPrevious(pages, &index), std::nullopt);
  EXPECT_EQ(index, 0);
  std::vector<std::string> none;
  index = 0;
  EXPECT_EQ(StepNext(none, &index), std::nullopt);
}

TEST(StartPageTest, LastPageViewedOnlyInsideTheList) {
  struct Case {
    size_t count;
    bool onLast;
    int stored;
    std::optional<int> start;
  } cases[] = {
      {5, false, 3, 0},
      {5, true, 3, 3},
      {5, true, 0, 0},
      {5, true, 4, 4},
      {5, true, 5, std::nullopt},  // equal to the count
      {5, true, -1, std::nullopt},
      {0, false, 0, std::nullopt},
      {0, true, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartPageIndex(c.count, c.onLast, c.stored), c.start)
        << c.count << " pages, onLast " << c.onLast << ", stored " << c.stored;
  }
}

TEST(UrlMatchTest, NormalisingAndMatching) {
  EXPECT_EQ(NormaliseUrl("E-BOOK:///My%20Page.HTML/"), "e-book:///my page.html");
  EXPECT_EQ(NormaliseUrl("e-book:///a%2520b"), "e-book:///a%20b");  // decoded once
  EXPECT_EQ(NormaliseUrl("file:///tmp/a//"), "file:///tmp/a/");     // one '/' only
  EXPECT_EQ(NormaliseUrl("e-book:///a//"), "e-book:///a");          // the entry path
  EXPECT_EQ(NormaliseUrl("e-book:///Caf%C3%89\\..\\Th%C3%A9.html"), "e-book:///th\xC3\xA9.html");
  EXPECT_EQ(MatchingKey("e-book:///a\\b.html"), "file:///e-book:///a/b.html");
  EXPECT_EQ(MatchingKey("file:///tmp/a\\b.html"), "file:///tmp/a\\b.html");
  EXPECT_EQ(MatchingKey("e-book:///ebookhelp/faq.html"), "e-book:///ebookhelp/faq.html");

  const std::vector<std::string> pages = {"e-book:///index.htm",
                                          "e-book:///my page.html",
                                          "e-book:///index.html",
                                          "file:///tmp/Folder/docs/a%20b.html",
                                          "e-book:///ebookhelp/faq.html",
                                          "e-book:///caf\xC3\xA9.html",
                                          "file:///tmp/Folder/na%C3%AFve.html",
                                          "e-book:///100%.html",
                                          "e-book:///sub/page.html"};
  struct Case {
    const char* url;
    int index;
  } cases[] = {
      {"e-book:///index.html", 2},  // not the shorter "index.htm" before it
      {"e-book:///index.htm", 0},
      {"e-book:///index.html#part", 2},
      {"e-book:///index.html?x=1", 2},
      {"e-book:///my%20page.html", 1},  // "%20" meets the space
      {"E-Book:///MY%20PAGE.HTML", 1},
      {"file:///tmp/Folder/docs/a%20b.html", 3},  // a file URL meets its escaped self
      {"e-book:///ebookhelp/faq.html", 4},
      {"e-book:///chapter/index.html", -1},
      {"e-book:///caf%C3%A9.html", 5},  // escaped as WebKit reports it
      {"e-book:///CAF%C3%89.html", 5},
      {"file:///tmp/Folder/na%C3%AFve.html", 6},
      {"e-book:///100%25.html", 7},
      {"e-book:///sub%5Cpage.html", 8},  // '\' between folders
      {"e-book:///other/../sub/page.html", 8},
      {"https://example.com/index.html", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindPageIndex(pages, MatchingKey(NormaliseUrl(c.url))), c.index) << c.url;
  }
}

TEST(UrlMatchTest, KindComesFromTheTextAfterTheLastDotOfThePath) {
  EXPECT_EQ(UrlKind("e-book:///docs/manual.pdf"), DocumentKind::kPdf);
  EXPECT_EQ(UrlKind("e-book:///docs/manual.pdf#page=2"), DocumentKind::kPdf);
  EXPECT_EQ(UrlKind("e-book:///docs/manual.pdf?x=a.b"), DocumentKind::kPdf);
  EXPECT_EQ(UrlKind("e-book:///docs.v2/manual"), DocumentKind::kOther);
  EXPECT_EQ(UrlKind("e-book:///readme"), DocumentKind::kOther);
}

}  // namespace
}  // namespace qb
