// Searches with the book's trigram index list exactly the pages that a
// search without it lists, for a table of queries over a generated tree of
// pages and over the sample book; the index rules out pages along the way,
// and one that cannot be read is not used.
#include "viewer/search/indexed_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/search/trigram_index.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

struct Book {
  std::vector<SearchablePage> pages;
  std::map<std::string, std::string> html;

  void Add(const std::string& key, std::string content, bool searchable = true) {
    SearchablePage page;
    page.key = key;
    page.name = key;
    page.searchable = searchable;
    page.entryId = static_cast<uint32_t>(pages.size() + 1);
    pages.push_back(page);
    html[key] = std::move(content);
  }
  PageLoader Loader() const {
    return [this](const SearchablePage& page, std::vector<uint8_t>* raw) {
      const std::string& bytes = html.at(page.key);
      raw->assign(bytes.begin(), bytes.end());
      return true;
    };
  }
  // The index the compiler writes: every searchable page, in page order.
  std::vector<uint8_t> Index() const {
    TrigramIndexBuilder builder;
    for (const SearchablePage& page : pages) {
      if (page.searchable) builder.AddPage(page.entryId, PageTrigrams(html.at(page.key)));
    }
    return builder.Finish();
  }
};

// A tree of pages in the manner of a book: mixed case, words joined by
// "_" and digits, non-ASCII words written as UTF-8 and as character
// references, short words, comments, attributes, a page cut by a zero
// byte and one that is not searchable.
Book GeneratedTree() {
  const std::vector<std::string> words = {
      "cat",
      "Cat",
      "CAT",
      "cats",
      "dog",
      "Dog",
      "bird",
      "fish",
      "a",
      "an",
      "to",
      "of",
      "I",
      "cat_food",
      "dog2",
      "caf\xC3\xA9",
      "CAF\xC3\x89",
      "caf&eacute;",
      "caf&#233;",
      "Stra\xC3\x9F"
      "e",
      "&Eacute;cole",
      "\xC3\xA9"
      "cole",
      "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1",
      "&alpha;&lambda;",
      "AT&amp;T",
      "&lt;tag&gt;",
      "x",
      "lantern",
      "Lantern",
      "tide",
      "harbour",
  };
  std::mt19937 random(22);
  std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> roll(0, 99);
  Book book;
  for (int p = 0; p < 120; ++p) {
    std::string html = "<html><head><title>Page " + std::to_string(p) + "</title></head><body>";
    int count = 5 + roll(random) % 40;
    for (int w = 0; w < count; ++w) {
      int r = roll(random);
      if (r < 5) html += "<!-- " + words[pick(random)] + " -->";
      if (r >= 5 && r < 10) html += "<a title=\"" + words[pick(random)] + "\">";
      html += words[pick(random)];
      html += r % 7 == 0 ? "<br>" : (r % 5 == 0 ? ". " : " ");
    }
    html += "</body></html>";
    if (p == 17) html += std::string(1, '\0') + " dog harbour";
    book.Add("tree/page" + std::to_string(p) + ".html", html, p != 33);
  }
  return book;
}

Book SampleBook() {
  Book book;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(QB_SAMPLE_BOOK_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    book.Add(fs::relative(file, QB_SAMPLE_BOOK_DIR).generic_string(), bytes.str());
  }
  return book;
}

const char* const kQueries[] = {
    "cat",
    "CAT",
    "cat dog",
    "cat or dog",
    "(cat or fish) bird",
    "bird and (fish or lantern)",
    "cat_food or dog2",
    "a",
    "an",
    "x or harbour",
    "caf\xC3\xA9",
    "CAF\xC3\x89",
    "\xC3\xA9"
    "cole",
    "stra\xC3\x9F"
    "e",
    "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1",
    "at&t",
    "<tag>",
    "&eacute;cole",
    "caf&eacute;",
    "lantern tide",
    "keeper",
    "light or lamp",
    "the",
    "xyzzy",
    "   ",
    "cat)",
};

struct Outcome {
  size_t queries = 0;
  size_t found = 0;     // queries that listed at least one page
  size_t ruledOut = 0;  // pages the index took away in all
};

// Every query of the table, with whole words and match case on and off:
// the index's results equal the full scan's.
Outcome CompareWithScan(const Book& book) {
  std::vector<uint8_t> bytes = book.Index();
  TrigramIndex index;
  EXPECT_TRUE(index.Open(bytes.data(), bytes.size()));
  Outcome outcome;
  for (const char* query : kQueries) {
    for (bool wholeWords : {false, true}) {
      for (bool matchCase : {false, true}) {
        SCOPED_TRACE(std::string(query) + (wholeWords ? " whole words" : "") +
                     (matchCase ? " match case" : ""));
        SearchOptions options{matchCase, wholeWords};
        SearchResults scanned;
        RunSearch(query, options, book.pages, book.Loader(), nullptr, &scanned);
        std::vector<SearchablePage> narrowed = book.pages;
        outcome.ruledOut += NarrowByIndex(index, query, options, &narrowed);
        SearchResults indexed;
        RunSearch(query, options, narrowed, book.Loader(), nullptr, &indexed);
        EXPECT_EQ(indexed.keys, scanned.keys);
        EXPECT_EQ(indexed.titles, scanned.titles);
        EXPECT_EQ(indexed.hits, scanned.hits);
        ++outcome.queries;
        if (!scanned.keys.empty()) ++outcome.found;
      }
    }
  }
  return outcome;
}

TEST(IndexedSearchTest, ResultsEqualTheFullScanOnAGeneratedTree) {
  Outcome outcome = CompareWithScan(GeneratedTree());
  EXPECT_EQ(outcome.queries, std::size(kQueries) * 4);
  // The table means something: most queries find pages, and the index
  // does rule pages out.
  EXPECT_GT(outcome.found, outcome.queries / 2);
  EXPECT_GT(outcome.ruledOut, 1000u);
}

TEST(IndexedSearchTest, ResultsEqualTheFullScanOnTheSampleBook) {
  Outcome outcome = CompareWithScan(SampleBook());
  EXPECT_GT(outcome.found, 20u);
  EXPECT_GT(outcome.ruledOut, 100u);
}

// Short words and a query the index cannot answer leave every page to the
// scan; a word absent from the book rules out every page the index holds,
// but never one it does not hold.
TEST(IndexedSearchTest, NarrowsOnlyWhereTheIndexCanTell) {
  Book book = GeneratedTree();
  std::vector<uint8_t> bytes = book.Index();
  TrigramIndex index;
  ASSERT_TRUE(index.Open(bytes.data(), bytes.size()));
  EXPECT_EQ(index.Pages(), 119u);
  struct Case {
    const char* query;
    size_t ruledOut;
  } cases[] = {{"an", 0}, {"a or x", 0}, {"cat)", 0}, {"()", 0}, {"xyzzy", 119}, {"an xyzzy", 119}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<SearchablePage> pages = book.pages;
    pages.back().entryId = 0;  // a page the index does not know
    EXPECT_EQ(NarrowByIndex(index, c.query, {}, &pages), c.ruledOut == 0 ? 0 : c.ruledOut - 1);
    EXPECT_TRUE(pages.back().searchable);
  }
}

// A page's trigrams are those of its lowered text up to its first zero
// byte; an empty file (whose bytes may have no address) has none.
TEST(IndexedSearchTest, PageTrigramsOfShortAndEmptyPages) {
  EXPECT_TRUE(PageTrigrams(std::string_view()).empty());
  EXPECT_TRUE(PageTrigrams("<b>Ab</b>").empty());
  EXPECT_EQ(PageTrigrams("<b>ABC</b>"), (std::vector<uint32_t>{0x616263}));
  EXPECT_EQ(PageTrigrams(std::string_view("abcd\0xyz", 8)),
            (std::vector<uint32_t>{0x616263, 0x626364}));
}

// An index whose bytes are cut or changed is not used, or answers "cannot
// tell"; it never takes away a page that matches.
TEST(IndexedSearchTest, DamagedIndexIsNotTrusted) {
  Book book = GeneratedTree();
  std::vector<uint8_t> bytes = book.Index();
  TrigramIndex index;
  EXPECT_FALSE(index.Open(bytes.data(), 11));
  std::vector<uint8_t> badMagic = bytes;
  badMagic[0] = 'X';
  EXPECT_FALSE(index.Open(badMagic.data(), badMagic.size()));
  std::vector<uint8_t> tooManyPages = bytes;
  tooManyPages[7] = 0x7F;
  EXPECT_FALSE(index.Open(tooManyPages.data(), tooManyPages.size()));
  // Postings cut off at the end: words whose postings lie there cannot be
  // answered for, and no search loses a page.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 40);
  ASSERT_TRUE(index.Open(cut.data(), cut.size()));
  SearchResults scanned, indexed;
  for (const char* query : {"cat", "lantern", "harbour", "dog"}) {
    RunSearch(query, {}, book.pages, book.Loader(), nullptr, &scanned);
    std::vector<SearchablePage> narrowed = book.pages;
    NarrowByIndex(index, query, {}, &narrowed);
    RunSearch(query, {}, narrowed, book.Loader(), nullptr, &indexed);
    EXPECT_EQ(indexed.keys, scanned.keys) << query;
  }
}

}  // namespace
}  // namespace qb
