// The book's search index, built while the compile packs its files: the
// pack pool's threads take each searchable file's trigrams from the bytes
// they have just read (so the text is extracted in parallel, once), and the
// compile adds the pages in page-list order as it writes their blocks. The
// result is the info item kInfoSearchIndex (viewer/search/trigram_index.h
// describes its bytes).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/search/trigram_index.h"

namespace qb {

class SearchIndexItem {
 public:
  // Before the pool starts: the file at path is a searchable page, listed
  // once more.
  void Expect(const std::string& path);
  // On a pack thread: the bytes just read from path. Ignored unless the
  // path was expected.
  void Read(const std::string& path, const std::vector<uint8_t>& bytes);
  // On the compile's thread, in page-list order, once path's file has been
  // taken from the pool: it is the page with that content item id.
  void Add(uint32_t entryId, const std::string& path);

  size_t Pages() const { return builder.Pages(); }
  // The item's bytes.
  std::vector<uint8_t> Finish() const { return builder.Finish(); }

 private:
  struct Pending {
    int expected = 0;
    std::vector<uint32_t> trigrams;
  };
  std::mutex lock;
  std::unordered_map<std::string, Pending> pending;
  TrigramIndexBuilder builder;
};

}  // namespace qb
