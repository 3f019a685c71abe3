// The book's search index as the viewer reads it, from bytes that may be
// anything: opened in place, asked about words, and used to narrow a page
// list. Whatever the bytes, a page the index does not hold is never ruled
// out, and an answer always covers every page of the index.
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/search/indexed_search.h"
#include "viewer/search/trigram_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qb::TrigramIndex index;
  if (!index.Open(data, size)) return 0;
  std::vector<bool> pages;
  for (const char* word : {"the", "lantern", "caf\xC3\xA9", "ab", "zzzz"}) {
    if (index.MayHold(word, &pages) && pages.size() != index.Pages()) __builtin_trap();
  }
  std::vector<qb::SearchablePage> list;
  for (size_t page = 0; page < index.Pages() && page < 64; ++page) {
    list.push_back({"p" + std::to_string(page), "", true, index.EntryId(page)});
  }
  list.push_back({"unknown", "", true, 0});
  for (const char* query : {"the or lantern", "(ab lantern) or zzzz", "caf\xC3\xA9"}) {
    std::vector<qb::SearchablePage> narrowed = list;
    qb::NarrowByIndex(index, query, {}, &narrowed);
    if (!narrowed.back().searchable) __builtin_trap();
  }
  return 0;
}
