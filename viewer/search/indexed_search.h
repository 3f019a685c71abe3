// A search with the book's index: the index names the pages that may hold
// each word of the query, the query is worked out over those answers page
// by page, and the pages it rules out are passed over by the search run.
// The run still reads and matches every page left, with the same matcher,
// so the results are those of a search without the index.
#pragma once

#include <string>
#include <vector>

#include "viewer/search/page_search.h"
#include "viewer/search/trigram_index.h"

namespace qb {

// Marks not searchable every page of *pages that cannot match searchText:
// one that the index holds, for which the query is false when each word
// counts as present wherever the index says it may be. Words of fewer than
// three bytes count as present everywhere; pages the index does not hold,
// and every page when the index is not open or cannot be read, are left
// as they are. A text that does not parse, or holds no word, leaves every
// page: the run decides those as it always does. Answers how many pages
// were ruled out.
size_t NarrowByIndex(const TrigramIndex& index, const std::string& searchText,
                     const SearchOptions& options, std::vector<SearchablePage>* pages);

}  // namespace qb
