// The payload at the end of an e-book: trailer, directory stream and the
// items of the info group, read the way both programs open a book.
#include <cstdint>
#include <string>
#include <vector>

#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "common/platform/archive.h"
#include "common/platform/file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qb::fuzz::InputFile input("book");
  const std::string& path = input.Write(data, size, qb::fuzz::StubPrefix());
  qb::CUpdateStore store;
  if (!store.Open(path, true).ok() || !store.HasPayload()) return 0;
  // Every item the tree holds must be readable to its last byte.
  uint64_t sum = 0;
  for (const auto& group : store.Root().children) {
    const auto* dir = dynamic_cast<const qb::CUpdateDir*>(group.get());
    if (dir == nullptr) continue;
    for (const auto& item : dir->children) {
      for (uint32_t i = 0; i < item->size; ++i) sum += item->Data()[i];
      // Lookups answer from the first group and first item of an id.
      if (store.Root().FindChild(dir->id) == dir) {
        const qb::CUpdateElem* found = store.Find(dir->id, item->id);
        if (found == nullptr || found->id != item->id) __builtin_trap();
      }
    }
  }
  for (uint16_t id = qb::kInfoTitle; id <= qb::kInfoAboutText; ++id)
    sum += store.InfoText(id).size();
  qb::EBookSettings settings = store.InfoSettings();
  std::vector<std::string> find, replace;
  store.InfoReplacementPairs(&find, &replace);
  if (find.size() != replace.size()) __builtin_trap();
  return static_cast<int>((sum + settings.stubCrc) & 0);
}
