/*
 * Parses an .ico directory into IcoEntry records and hands out each entry's image bytes, bounded
 * by the file's end rather than by the entry's own size field.
 */
#include "common/resources/ico_file.h"

#include "common/resources/resource_format.h"

namespace qb {

std::optional<std::vector<IcoEntry>> ReadIcoDirectory(const ByteReader& ico) {
  auto count = ico.Word(4);
  // Checking the whole directory up front lets every field read below be dereferenced unchecked.
  if (!count || !ico.Contains(kIcoDirSize, size_t{*count} * kIcoEntrySize)) return std::nullopt;
  std::vector<IcoEntry> entries;
  for (size_t i = 0; i < *count; ++i) {
    ByteReader e = ico.Slice(kIcoDirSize + i * kIcoEntrySize, kIcoEntrySize);
    entries.push_back(
        {*e.Byte(0), *e.Byte(1), *e.Byte(2), *e.Word(4), *e.Word(6), *e.Dword(8), *e.Dword(12)});
  }
  return entries;
}

ByteReader IcoImageBytes(const ByteReader& ico, const IcoEntry& entry) {
  if (entry.imageOffset > ico.size()) return ByteReader();
  return ico.Slice(entry.imageOffset, ico.size() - entry.imageOffset);
}

}  // namespace qb
