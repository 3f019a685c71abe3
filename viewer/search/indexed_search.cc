#include "viewer/search/indexed_search.h"

#include <memory>
#include <unordered_map>

#include "viewer/search/hit_summary.h"
#include "viewer/search/text_case.h"
#include "viewer/search/user_query_parser.h"

namespace qb {

namespace {

// Answers for one page of the index: whether the index lets each word be
// there.
class IndexEvent : public QueryEvent {
 public:
  explicit IndexEvent(const std::unordered_map<std::string, std::vector<bool>>& words)
      : words(words) {}
  bool Matches(const std::string& word) override {
    auto found = words.find(word);
    return found == words.end() || found->second[page];
  }
  size_t page = 0;

 private:
  const std::unordered_map<std::string, std::vector<bool>>& words;
};

}  // namespace

size_t NarrowByIndex(const TrigramIndex& index, const std::string& searchText,
                     const SearchOptions& options, std::vector<SearchablePage>* pages) {
  if (!index.IsOpen() || searchText.empty()) return 0;
  // The words as the run will look for them.
  const std::string query = options.matchCase ? searchText : LowerText(searchText);
  std::unique_ptr<QueryNode> root;
  try {
    root = UserQueryParser().Parse(query);
  } catch (const UserQueryParserException&) {
    return 0;
  }
  if (root == nullptr) return 0;

  // A word the index can answer for, by the pages that may hold it. The
  // index holds lowered text: a word that must match case occurs there
  // lowered.
  std::unordered_map<std::string, std::vector<bool>> mayHold;
  for (const std::string& word : QueryWords(root.get())) {
    std::vector<bool> pagesWithWord;
    std::string compared = options.matchCase ? LowerText(word) : word;
    if (!index.MayHold(compared, &pagesWithWord)) continue;
    mayHold.emplace(word, std::move(pagesWithWord));
  }
  if (mayHold.empty()) return 0;

  std::unordered_map<uint32_t, size_t> pageOf;
  for (size_t page = 0; page < index.Pages(); ++page) pageOf.emplace(index.EntryId(page), page);
  IndexEvent event(mayHold);
  size_t ruledOut = 0;
  for (SearchablePage& page : *pages) {
    if (!page.searchable || page.entryId == 0) continue;
    auto found = pageOf.find(page.entryId);
    if (found == pageOf.end()) continue;
    event.page = found->second;
    if (root->pullQuery(&event)) continue;
    page.searchable = false;
    ++ruledOut;
  }
  return ruledOut;
}

}  // namespace qb
