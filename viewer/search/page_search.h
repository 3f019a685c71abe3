// The search run: every searchable page is turned into plain text, tested
// against the query with the chosen matcher, and listed by its title. Pages
// come in through a loader, so the run needs no window and no payload.
//
// Results follow the order of the page list given, one per key. The plain
// text of every page read is kept in a PageTextCache, up to its memory
// limit, so that later searches neither unpack nor strip the page again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/search/hit_summary.h"

namespace qb {

// Shown by the search dialog when a run lists nothing.
inline constexpr char kSearchNotFound[] = "The search item was not found.";
// The title of a result whose page has neither a title nor a name.
inline constexpr char kUnknownTitle[] = "Unknown title";

// One page of the page list.
struct SearchablePage {
  std::string key;         // the page-map key; a result opens this page
  std::string name;        // the record's name: listed when the page has no title
  bool searchable = true;  // pages without the flag are passed over
  uint32_t entryId = 0;    // its content item id (the book's index names pages so); 0 unknown
};

// Fills *raw with the page's bytes as served (unpacked, replacements
// applied) or as read from its file. Answers false when the page cannot be
// read: it then counts as an empty page. The run stops the page at its
// first zero byte.
using PageLoader = std::function<bool(const SearchablePage& page, std::vector<uint8_t>* raw)>;

struct SearchOptions {
  bool matchCase = false;
  bool wholeWords = false;
};

// Parallel lists, in the order of the rows to show: each page's title, key,
// number of hits and the context line around its first hit.
struct SearchResults {
  std::vector<std::string> titles;
  std::vector<std::string> keys;
  std::vector<size_t> hits;
  std::vector<std::vector<SnippetPart>> snippets;

  void Clear();
};

// The plain text of pages already read, by key, with the title found in the
// raw page; the lowered text is added the first time a search without match
// case needs it. Once the limit would be passed, further pages are read and
// stripped anew at every search. A book does not change while it is open,
// so entries are never stale.
class PageTextCache {
 public:
  static constexpr size_t kDefaultLimit = size_t{256} << 20;

  explicit PageTextCache(size_t limit = kDefaultLimit) : limit(limit) {}
  PageTextCache(const PageTextCache&) = delete;
  PageTextCache& operator=(const PageTextCache&) = delete;

  size_t Limit() const { return limit; }
  size_t Bytes() const { return bytes; }
  size_t Pages() const { return entries.size(); }
  void Clear();

 private:
  friend class PageTextSource;

  struct Entry {
    std::string text;
    std::string lowered;  // empty unless hasLowered and it differs from text
    bool hasLowered = false;
    bool loweredIsText = false;  // lowering changed nothing: text serves both forms
    std::optional<std::string> title;
  };

  // The room an entry takes, counted against the limit.
  static size_t Cost(const std::string& key, const Entry& entry);
  bool Fits(size_t cost) const { return cost <= limit - bytes; }

  size_t limit;
  size_t bytes = 0;
  std::unordered_map<std::string, Entry> entries;
};

// Reads one page into the cache ahead of any search, in the form a search
// without match case (the dialog's default) uses: its text, lowered text and
// title. A page that is cached already, not searchable, or unreadable is
// left alone. Answers false once the cache has no room for the page: a fill
// stops there, as the cache keeps no more.
bool FillPageText(const SearchablePage& page, const PageLoader& load, PageTextCache* cache);

// Runs the search for searchText over pages. An empty searchText does
// nothing and answers false, leaving *results alone. Otherwise *results is
// emptied, filled with the matching pages in page order and true answered;
// a query that does not parse matches no page. cache may be null: every
// page is then read and stripped anew.
bool RunSearch(const std::string& searchText, const SearchOptions& options,
               const std::vector<SearchablePage>& pages, const PageLoader& load,
               PageTextCache* cache, SearchResults* results);

}  // namespace qb
