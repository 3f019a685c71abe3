#include "viewer/search/page_search.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "viewer/search/matchers.h"
#include "viewer/search/page_text.h"
#include "viewer/search/text_case.h"
#include "viewer/search/user_query_parser.h"

namespace qb {

void SearchResults::Clear() {
  titles.clear();
  keys.clear();
  hits.clear();
  snippets.clear();
}

void PageTextCache::Clear() {
  entries.clear();
  bytes = 0;
}

size_t PageTextCache::Cost(const std::string& key, const Entry& entry) {
  // The strings' bytes plus a rough allowance for the map node and headers.
  constexpr size_t kEntryOverhead = sizeof(Entry) + 64;
  return key.size() + entry.text.size() + entry.lowered.size() +
         (entry.title ? entry.title->size() : 0) + kEntryOverhead;
}

// Hands out one page at a time: its text in the case form the search needs,
// then, for a match, its title. Serves from the cache when it can, fills the
// cache while it has room, and otherwise reads and strips the page itself.
class PageTextSource {
 public:
  PageTextSource(PageTextCache* cache, const PageLoader& load, bool matchCase)
      : cache(cache), load(load), matchCase(matchCase) {}

  // The page's text, lowered unless case is to match. Valid until the next
  // call.
  std::string_view Text(const SearchablePage& page) {
    entry = nullptr;
    if (cache != nullptr) {
      auto found = cache->entries.find(page.key);
      if (found != cache->entries.end()) {
        PageTextCache::Entry* cached = &found->second;
        entry = cached;
        return CachedText(cached);
      }
    }
    raw.clear();
    if (!load(page, &raw)) raw.clear();
    // The page ends at its first zero byte.
    const void* zero = raw.empty() ? nullptr : std::memchr(raw.data(), 0, raw.size());
    size_t length = zero != nullptr ? static_cast<const uint8_t*>(zero) - raw.data() : raw.size();
    rawPage = std::string_view(reinterpret_cast<const char*>(raw.data()), length);
    original = ExtractPageText(rawPage);
    if (cache != nullptr && !raw.empty()) {
      PageTextCache::Entry fresh;
      fresh.title = ExtractPageTitle(rawPage);
      fresh.text = std::move(original);
      if (!matchCase) SetLowered(&fresh, LowerText(fresh.text));
      size_t cost = PageTextCache::Cost(page.key, fresh);
      if (cache->Fits(cost)) {
        cache->bytes += cost;
        PageTextCache::Entry* cached =
            &cache->entries.emplace(page.key, std::move(fresh)).first->second;
        entry = cached;
        return CachedText(cached);
      }
      original = std::move(fresh.text);
    }
    if (matchCase) return original;
    transient = LowerText(original);
    return transient;
  }

  // The text of the page last given to Text, as the page shows it (not
  // lowered).
  std::string_view OriginalText() const {
    return entry != nullptr ? std::string_view(entry->text) : std::string_view(original);
  }

  // Puts the page into the cache as Text does; false when it was read but
  // the cache had no room for it.
  bool Fill(const SearchablePage& page) {
    Text(page);
    return entry != nullptr || raw.empty();
  }

  // The title of the page last given to Text.
  std::string Title(const SearchablePage& page) const {
    std::optional<std::string> title = entry != nullptr ? entry->title : ExtractPageTitle(rawPage);
    if (title) return *title;
    return page.name.empty() ? kUnknownTitle : page.name;
  }

 private:
  static void SetLowered(PageTextCache::Entry* target, std::string lowered) {
    target->hasLowered = true;
    target->loweredIsText = lowered == target->text;
    if (!target->loweredIsText) target->lowered = std::move(lowered);
  }

  std::string_view CachedText(PageTextCache::Entry* cached) {
    if (matchCase) return cached->text;
    if (!cached->hasLowered) {
      std::string lowered = LowerText(cached->text);
      if (lowered == cached->text) {
        SetLowered(cached, std::move(lowered));
      } else if (cache->Fits(lowered.size())) {
        cache->bytes += lowered.size();
        SetLowered(cached, std::move(lowered));
      } else {
        transient = std::move(lowered);
        return transient;
      }
    }
    return cached->loweredIsText ? cached->text : cached->lowered;
  }

  PageTextCache* cache;
  const PageLoader& load;
  bool matchCase;

  const PageTextCache::Entry* entry = nullptr;
  std::vector<uint8_t> raw;
  std::string_view rawPage;
  std::string original;
  std::string transient;
};

namespace {

bool PageMatches(const QueryNode* root, std::string_view text, bool wholeWords) {
  // A text without words matches every page.
  if (root == nullptr) return true;
  try {
    if (wholeWords) {
      WholeWordMatcher matcher(text);
      return root->pullQuery(&matcher);
    }
    SubstringMatcher matcher(text);
    return root->pullQuery(&matcher);
  } catch (const UserQueryParserException&) {
    return false;
  }
}

}  // namespace

bool FillPageText(const SearchablePage& page, const PageLoader& load, PageTextCache* cache) {
  if (cache == nullptr || !page.searchable) return true;
  PageTextSource source(cache, load, /*matchCase=*/false);
  return source.Fill(page);
}

bool RunSearch(const std::string& searchText, const SearchOptions& options,
               const std::vector<SearchablePage>& pages, const PageLoader& load,
               PageTextCache* cache, SearchResults* results) {
  if (searchText.empty()) return false;
  results->Clear();

  // One parse serves every page: the tree depends on the text alone, and a
  // text that does not parse matches no page.
  const std::string query = options.matchCase ? searchText : LowerText(searchText);
  std::unique_ptr<QueryNode> root;
  try {
    root = UserQueryParser().Parse(query);
  } catch (const UserQueryParserException&) {
    return true;
  }

  PageTextSource source(cache, load, options.matchCase);
  const std::vector<std::string> words = QueryWords(root.get());
  // The page map holds each key once, so each key is listed once.
  std::unordered_set<std::string> seen;
  for (const SearchablePage& page : pages) {
    if (!page.searchable || !seen.insert(page.key).second) continue;
    std::string_view text = source.Text(page);
    if (!PageMatches(root.get(), text, options.wholeWords)) continue;
    HitSummary summary =
        SummariseHits(source.OriginalText(), text, !options.matchCase, words, options.wholeWords);
    results->titles.push_back(source.Title(page));
    results->keys.push_back(page.key);
    results->hits.push_back(summary.hits);
    results->snippets.push_back(std::move(summary.snippet));
  }
  return true;
}

}  // namespace qb
