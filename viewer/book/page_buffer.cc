#include "viewer/book/page_buffer.h"

#include <algorithm>
#include <cstring>

#include "common/payload/packed_block.h"

namespace qb {

uint32_t ApplyReplacements(std::vector<uint8_t>* buffer, uint32_t length,
                           const std::vector<std::string>& findStrings,
                           const std::vector<std::string>& replaceStrings) {
  const char* start = reinterpret_cast<const char*>(buffer->data());
  std::string text(start, strnlen(start, std::min<size_t>(length, buffer->size())));
  size_t replaced = 0;
  size_t pairs = std::min(findStrings.size(), replaceStrings.size());
  for (size_t i = 0; i < pairs; ++i) {
    const std::string& find = findStrings[i];
    const std::string& replace = replaceStrings[i];
    if (find.empty()) continue;
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
      result.append(text, from, at - from);
      result += replace;
      from = at + find.size();
      ++replaced;
    }
    if (from == 0) continue;
    result.append(text, from, std::string::npos);
    text = std::move(result);
  }
  if (replaced == 0) return length;
  buffer->assign(text.size() + 2, 0);
  std::memcpy(buffer->data(), text.data(), text.size());
  return static_cast<uint32_t>(text.size() + 1);
}

bool PageBuffer::LoadEntry(const std::string& path) {
  const PageRecord* record = pages.FindPage(path);
  if (record == nullptr) return false;
  // Entries in the temporary folder are read from their files: nothing to
  // load here.
  if (pages.ExtractFromMemory() && !IsHelpEntry(path)) return true;

  const CUpdateElem* entry = pages.ContentItem(*record);
  if (entry == nullptr) return false;
  item = entry->Data();
  itemSize = entry->size;
  // Whatever happens next, the old bytes are gone: never serve them, or a
  // length that no longer matches them.
  length = 0;
  if (!DecompressEntry(item, itemSize, &data)) return false;
  length = static_cast<uint32_t>(data.size() - 1);
  if (record->inSequence != 0) {
    length = ApplyReplacements(&data, length, pages.FindStrings(), pages.ReplaceStrings());
  }
  return true;
}

uint32_t PageBuffer::Read(void* dst, uint32_t count) {
  if (readPos >= length) return 0;
  uint32_t n = std::min(count, length - readPos);
  std::memcpy(dst, data.data() + readPos, n);
  readPos += n;
  return n;
}

}  // namespace qb
