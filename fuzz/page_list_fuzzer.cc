// The page list and the settings record, as the viewer reads them from the
// info group: the first byte says which one the rest of the input is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/payload/ebook_settings.h"
#include "common/payload/page_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t rest_size = size - 1;
  if (data[0] & 1) {
    qb::EBookSettings settings = qb::EBookSettings::FromItem(rest, rest_size);
    // Every named field is read whole: encoding gives back the item's bytes
    // at the fields' offsets (zero beyond a short item), and zero in the
    // reserved ones, which a record of all ones shows.
    static const auto named = [] {
      std::array<uint8_t, qb::kSettingsSize> ones;
      ones.fill(0xFF);
      return qb::EBookSettings::FromItem(ones.data(), ones.size()).Encode();
    }();
    auto bytes = settings.Encode();
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint8_t expected = named[i] != 0 && i < rest_size ? rest[i] : 0;
      if (bytes[i] != expected) __builtin_trap();
    }
    return 0;
  }
  bool complete = false;
  std::vector<qb::PageListRecord> records = qb::ParsePageList(rest, rest_size, &complete);
  // What was read writes back to a prefix of the input.
  std::vector<uint8_t> written;
  for (const auto& record : records) qb::AppendPageRecord(record, &written);
  if (written.size() > rest_size) __builtin_trap();
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != rest[i]) __builtin_trap();
  }
  if (complete && written.size() != rest_size) __builtin_trap();
  return 0;
}
