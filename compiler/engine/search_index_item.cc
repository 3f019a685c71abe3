#include "compiler/engine/search_index_item.h"

#include <string_view>

namespace qb {

void SearchIndexItem::Expect(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock);
  ++pending[path].expected;
}

void SearchIndexItem::Read(const std::string& path, const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::mutex> hold(lock);
    if (pending.count(path) == 0) return;
  }
  std::vector<uint32_t> trigrams =
      PageTrigrams(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::lock_guard<std::mutex> hold(lock);
  pending[path].trigrams = std::move(trigrams);
}

void SearchIndexItem::Add(uint32_t entryId, const std::string& path) {
  std::vector<uint32_t> trigrams;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = pending.find(path);
    if (found == pending.end()) return;
    // A file listed twice is read twice, with the same bytes: its set
    // stays until its last listing has been added.
    if (--found->second.expected <= 0) {
      trigrams = std::move(found->second.trigrams);
      pending.erase(found);
    } else {
      trigrams = found->second.trigrams;
    }
  }
  builder.AddPage(entryId, trigrams);
}

}  // namespace qb
