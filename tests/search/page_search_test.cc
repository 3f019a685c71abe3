/*
 * Runs RunSearch over a small fake book and checks which pages it lists, in which order and under
 * which titles. It also checks how a PageTextCache changes page reads without changing results.
 * FakeBook hands out a PageLoader closure that counts every read by key, so a test can tell source
 * reads from cache hits. PageSearchTest::Search wraps RunSearch and checks that titles and keys
 * stay in step. FillPageText is tested as a way to fill the cache before the first search.
 */
#include "viewer/search/page_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qb {
namespace {

// A small book held as raw pages by key; counts how often each is read.
class FakeBook {
 public:
  // Stores both the list entry and the markup; with searchable false the page stays in the list,
  // but the tests expect it never to be read.
  void Add(const std::string& key, const std::string& name, const std::string& html,
           bool searchable = true) {
    pages.push_back({key, name, searchable});
    html_[key] = html;
  }
  // Lists the page but stores no markup, so every read of it fails.
  void AddUnreadable(const std::string& key, const std::string& name) {
    pages.push_back({key, name, true});
  }

  PageLoader Loader() {
    // The closure captures this, so the FakeBook must outlive every search that uses the loader.
    // The count goes up before the lookup, so failed reads of unreadable pages are counted too.
    return [this](const SearchablePage& page, std::vector<uint8_t>* raw) {
      ++loads[page.key];
      auto found = html_.find(page.key);
      if (found == html_.end()) return false;
      raw->assign(found->second.begin(), found->second.end());
      return true;
    };
  }

  // Sum of all reads over all keys, failed reads included.
  int TotalLoads() const {
    int total = 0;
    for (const auto& entry : loads) total += entry.second;
    return total;
  }

  std::vector<SearchablePage> pages;
  std::map<std::string, int> loads;

 private:
  std::map<std::string, std::string> html_;
};

class PageSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book.Add("zoo/cats.html", "zoo/cats.html",
             "<html><head><TITLE>All about Cats</TITLE></head><body>The cat. A Dog too.</body>");
    book.Add("a/dogs.html", "a/dogs.html", "<title>Dogs</title><p>dog_house and dogs</p>");
    book.Add("m/bird.html", "m/bird.html", "<title>Birds</title>A bird sat by the cat_flap.");
    book.Add("notitle.html", "notitle.html", "<p>cat and dog and bird</p>");
    book.Add("hidden.html", "hidden.html", "<title>Hidden</title>cat dog bird", false);
    book.Add("open.html", "open.html", "<title>Never closed cat");
    // The explicit length of 27 keeps the zero byte and the " cat" after it. The tests expect the
    // page to end at that byte, so "cat" is never found in this page.
    book.Add("nul.html", "nul.html", std::string("<title>Nul</title>fish\0 cat", 27));
    book.AddUnreadable("gone.html", "gone.html");
  }

  SearchResults Search(const std::string& text, bool matchCase = false, bool wholeWords = false,
                       PageTextCache* cache = nullptr) {
    // EXPECT_TRUE records a failure without returning early, so the results are still handed back
    // and compared.
    SearchResults results;
    EXPECT_TRUE(RunSearch(text, SearchOptions{matchCase, wholeWords}, book.pages, book.Loader(),
                          cache, &results));
    // Titles and keys are parallel rows: titles[i] and keys[i] describe the same page.
    EXPECT_EQ(results.titles.size(), results.keys.size());
    return results;
  }

  FakeBook book;
};

TEST_F(PageSearchTest, ResultsFollowThePageListWithTitlesOrNames) {
  // Expected titles follow the page-list order. A page with no usable title falls back to its
  // name, as "notitle.html" does, and so does "open.html", whose title tag is never closed.
  struct Case {
    std::string text;
    bool matchCase;
    bool wholeWords;
    std::vector<std::string> titles;
  } cases[] = {
      {"cat", false, false, {"All about Cats", "Birds", "notitle.html", "open.html"}},
      {"CAT", false, false, {"All about Cats", "Birds", "notitle.html", "open.html"}},
      {"CAT", true, false, {}},
      {"Cat", true, false, {"All about Cats"}},
      {"cat", false, true, {"All about Cats", "notitle.html", "open.html"}},
      {"dog", false, true, {"All about Cats", "notitle.html"}},
      {"cat dog", false, false, {"All about Cats", "notitle.html"}},
      {"cat or dog",
       false,
       false,
       {"All about Cats", "Dogs", "Birds", "notitle.html", "open.html"}},
      {"(cat or dog) bird", false, false, {"Birds", "notitle.html"}},
      {"fish", false, false, {"Nul"}},
      // The page ends at its first zero byte.
      {"fish cat", false, false, {}},
      {"cat)", false, false, {}},
      {"(cat", false, false, {}},
      // No word: every readable or unreadable searchable page matches.
      {"   ",
       false,
       false,
       {"All about Cats", "Dogs", "Birds", "notitle.html", "open.html", "Nul", "gone.html"}},
  };
  // With whole words, "cat" drops "Birds" because its only cat is in "cat_flap". Likewise "dog"
  // drops "Dogs", which has only "dogs" and "dog_house".
  for (const Case& c : cases) {
    SearchResults results = Search(c.text, c.matchCase, c.wholeWords);
    EXPECT_EQ(results.titles, c.titles)
        << "'" << c.text << "' case " << c.matchCase << " whole " << c.wholeWords;
  }
}

TEST_F(PageSearchTest, KeysMatchTheRowsAndHiddenPagesAreNeverRead) {
  // Keys come in the same order as the titles.
  SearchResults results = Search("cat or dog");
  EXPECT_EQ(results.keys, (std::vector<std::string>{"zoo/cats.html", "a/dogs.html", "m/bird.html",
                                                    "notitle.html", "open.html"}));
  // The loader adds an entry on its first call for a key, so a count of zero means the page was
  // never asked for.
  EXPECT_EQ(book.loads.count("hidden.html"), 0u);
}

TEST_F(PageSearchTest, EmptyTextDoesNothing) {
  SearchResults results;
  results.titles = {"kept"};
  results.keys = {"kept.html"};
  // Empty text returns false, leaves the earlier results as they were and reads nothing. Text of
  // only spaces instead succeeds and lists every searchable page.
  EXPECT_FALSE(RunSearch("", SearchOptions{}, book.pages, book.Loader(), nullptr, &results));
  EXPECT_EQ(results.titles, std::vector<std::string>{"kept"});
  EXPECT_EQ(book.TotalLoads(), 0);
}

TEST_F(PageSearchTest, PageWithoutNameOrTitleIsUnknown) {
  FakeBook nameless;
  nameless.Add("x.html", "", "cat");
  SearchResults results;
  ASSERT_TRUE(
      RunSearch("cat", SearchOptions{}, nameless.pages, nameless.Loader(), nullptr, &results));
  // A page with neither a name nor a title gets the same text as kUnknownTitle.
  EXPECT_EQ(results.titles, std::vector<std::string>{"Unknown title"});
}

TEST_F(PageSearchTest, EachKeyIsListedOnce) {
  // The first page now appears twice in the list, but its key may appear in the results only once.
  book.pages.push_back(book.pages.front());
  EXPECT_EQ(Search("cat", false, true).keys,
            (std::vector<std::string>{"zoo/cats.html", "notitle.html", "open.html"}));
}

TEST_F(PageSearchTest, CacheGivesTheSameResultsWithoutReadingPagesAgain) {
  // Every query runs with each option pair, both with the cache and without it, over two rounds.
  // Even the unbalanced "cat)" must give the same answer both ways.
  const char* queries[] = {"cat",  "CAT", "Cat",  "cat dog",   "cat or dog", "(cat or dog) bird",
                           "fish", "   ", "cat)", "dog_house", "the"};
  PageTextCache cache;
  for (int round = 0; round < 2; ++round) {
    for (const char* query : queries) {
      for (bool matchCase : {false, true}) {
        for (bool wholeWords : {false, true}) {
          SearchResults cached = Search(query, matchCase, wholeWords, &cache);
          SearchResults plain = Search(query, matchCase, wholeWords, nullptr);
          EXPECT_EQ(cached.titles, plain.titles) << query;
          EXPECT_EQ(cached.keys, plain.keys) << query;
        }
      }
    }
  }
  // Every readable searchable page was read once for the cache; the
  // unreadable one is tried again each time.
  book.loads.clear();
  Search("cat or dog", false, false, &cache);
  Search("Cat", true, true, &cache);
  // Once the cache is filled, only gone.html is read, once per search. The six readable searchable
  // pages (seven searchable minus gone.html) stay cached.
  EXPECT_EQ(book.loads, (std::map<std::string, int>{{"gone.html", 2}}));
  EXPECT_EQ(cache.Pages(), 6u);
  EXPECT_GT(cache.Bytes(), 0u);
  EXPECT_LE(cache.Bytes(), cache.Limit());
}

// A cache filled ahead of time, page by page, serves the first search as a
// repeated one: the same results as a search without a cache, and no page
// read again but the one that cannot be read.
TEST_F(PageSearchTest, FilledCacheServesTheFirstSearch) {
  PageTextCache cache;
  for (const SearchablePage& page : book.pages) {
    // Each page in the list returns true, including the hidden one, which is not read, and the
    // unreadable one, which is not stored. A false result marks a full cache, as the next test
    // shows.
    EXPECT_TRUE(FillPageText(page, book.Loader(), &cache)) << page.key;
  }
  EXPECT_EQ(cache.Pages(), 6u);
  EXPECT_EQ(book.loads.count("hidden.html"), 0u);
  const char* queries[] = {"cat", "CAT", "cat dog", "(cat or dog) bird", "fish", "   ", "the"};
  for (const char* query : queries) {
    for (bool matchCase : {false, true}) {
      for (bool wholeWords : {false, true}) {
        SCOPED_TRACE(std::string(query) + (matchCase ? " case" : "") +
                     (wholeWords ? " whole" : ""));
        book.loads.clear();
        SearchResults warm = Search(query, matchCase, wholeWords, &cache);
        // With the warm cache, each search reads only the unreadable page, and only once.
        EXPECT_EQ(book.loads, (std::map<std::string, int>{{"gone.html", 1}}));
        SearchResults cold = Search(query, matchCase, wholeWords, nullptr);
        EXPECT_EQ(warm.titles, cold.titles);
        EXPECT_EQ(warm.keys, cold.keys);
      }
    }
  }
  EXPECT_LE(cache.Bytes(), cache.Limit());
}

// The fill stops where the cache is full; what it kept stays within the
// limit and searches still find every page.
TEST_F(PageSearchTest, FillStopsWhenTheCacheIsFull) {
  // A 400-byte limit is too small for all six pages, so some fill call must return false.
  PageTextCache cache(400);
  bool stopped = false;
  for (const SearchablePage& page : book.pages) {
    if (!FillPageText(page, book.Loader(), &cache)) {
      stopped = true;
      break;
    }
  }
  EXPECT_TRUE(stopped);
  EXPECT_LT(cache.Pages(), 6u);
  EXPECT_LE(cache.Bytes(), cache.Limit());
  // Pages that did not fit are read again, so the results match a search without a cache.
  EXPECT_EQ(Search("cat or dog", false, false, &cache).titles, Search("cat or dog").titles);
}

TEST_F(PageSearchTest, FullCacheFallsBackToReadingAgain) {
  // Room for roughly one page: the rest are read and stripped every time.
  PageTextCache cache(400);
  SearchResults first = Search("cat or dog", false, false, &cache);
  size_t cachedPages = cache.Pages();
  EXPECT_LT(cachedPages, 6u);
  EXPECT_LE(cache.Bytes(), cache.Limit());
  EXPECT_EQ(first.titles, Search("cat or dog").titles);
  book.loads.clear();
  SearchResults again = Search("cat or dog", false, false, &cache);
  EXPECT_EQ(again.titles, first.titles);
  // Each of the seven searchable pages not held in the cache is read once. For example, with one
  // page cached there are six reads, gone.html among them.
  EXPECT_EQ(book.TotalLoads(), 7 - static_cast<int>(cachedPages));
  // A repeated search neither adds pages to a full cache nor drops any from it.
  EXPECT_EQ(cache.Pages(), cachedPages);
  EXPECT_LE(cache.Bytes(), cache.Limit());
}

TEST_F(PageSearchTest, CacheClearForgetsEveryPage) {
  PageTextCache cache;
  Search("cat", false, false, &cache);
  cache.Clear();
  EXPECT_EQ(cache.Pages(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
  book.loads.clear();
  Search("cat", false, false, &cache);
  // After Clear, all seven searchable pages are read again.
  EXPECT_EQ(book.TotalLoads(), 7);
}

TEST(PageSearchTextsTest, MessagesAreTheSystemsOwn) {
  // These strings are shown to the user, so their exact text is pinned here.
  EXPECT_STREQ(kSearchNotFound, "The search item was not found.");
  EXPECT_STREQ(kUnknownTitle, "Unknown title");
}

}  // namespace
}  // namespace qb
