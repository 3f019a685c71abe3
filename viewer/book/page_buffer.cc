/*
 * Serves book entries to page requests. LoadEntry finds a path's record and unpacks its content.
 * For pages of the sequence it runs the replacement pairs through ApplyReplacements, whose bounds
 * on size and work can refuse the page. Read then hands the bytes out in pieces from a running
 * position.
 */
#include "viewer/book/page_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/payload/packed_block.h"

namespace qb {

std::optional<uint32_t> ApplyReplacements(std::vector<uint8_t>* buffer, uint32_t length,
                                          const std::vector<std::string>& findStrings,
                                          const std::vector<std::string>& replaceStrings) {
  const char* start = reinterpret_cast<const char*>(buffer->data());
  // strnlen stops at the first zero byte or at length, whichever comes first, so the text never
  // runs past the buffer.
  std::string text(start, strnlen(start, std::min<size_t>(length, buffer->size())));
  // The result and its terminator must fit the served length.
  const size_t limit = std::min<size_t>(std::max(kMaxReplacedPageSize, text.size()),
                                        std::numeric_limits<uint32_t>::max() - 1);
  const size_t workLimit = std::max(kMaxReplacementWork, text.size() * 4);
  size_t work = 0;
  size_t replaced = 0;
  size_t pairs = std::min(findStrings.size(), replaceStrings.size());
  for (size_t i = 0; i < pairs; ++i) {
    const std::string& find = findStrings[i];
    const std::string& replace = replaceStrings[i];
    if (find.empty()) continue;
    // Each pair scans the whole text and writes its result.
    if (work + text.size() > workLimit) return std::nullopt;
    work += text.size();
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
      if (result.size() + (at - from) + replace.size() > limit) return std::nullopt;
      // A hit costs far more than a byte scanned: it is counted as many.
      work += kReplacementHitWork;
      if (work > workLimit) return std::nullopt;
      result.append(text, from, at - from);
      result += replace;
      from = at + find.size();
      ++replaced;
    }
    // from stays 0 only when the pair found no hit, since a hit at 0 moves it to find.size(),
    // which is never 0 here; the text is then kept as it was.
    if (from == 0) continue;
    if (result.size() + (text.size() - from) > limit) return std::nullopt;
    result.append(text, from, std::string::npos);
    work += result.size();
    text = std::move(result);
  }
  if (replaced == 0) return length;
  // Text plus two zero bytes: the served length counts the text and one of them, so Data() still
  // shows a zero byte after Length() bytes.
  buffer->assign(text.size() + 2, 0);
  std::memcpy(buffer->data(), text.data(), text.size());
  return static_cast<uint32_t>(text.size() + 1);
}

std::string ReplacementsTooLarge(const std::string& name, uint32_t length) {
  return name + ": the replacement pairs make the page larger than " +
         std::to_string(std::max<size_t>(kMaxReplacedPageSize, length)) +
         " bytes, or take more work than " +
         std::to_string(std::max<size_t>(kMaxReplacementWork, size_t{length} * 4)) + " bytes";
}

bool PageBuffer::LoadEntry(const std::string& path) {
  error.clear();
  const PageRecord* record = pages.FindPage(path);
  if (record == nullptr) return false;
  entryName = record->name;
  // Entries in the temporary folder are read from their files: nothing to
  // load here.
  if (pages.ExtractFromMemory() && !IsHelpEntry(path)) return true;

  const CUpdateElem* entry = pages.ContentItem(*record);
  if (entry == nullptr) {
    error = entryName + ": the book holds no content for this entry";
    return false;
  }
  item = entry->Data();
  itemSize = entry->size;
  // Whatever happens next, the old bytes are gone: never serve them, or a
  // length that no longer matches them.
  length = 0;
  bool unpacked_ok = DecompressEntry(item, itemSize, &data);
  // The model is told of the item whether or not it unpacked.
  pages.Unpacked(*entry);
  if (!unpacked_ok) {
    error = entryName + ": the entry is damaged and cannot be unpacked";
    return false;
  }
  // The unpacked data carries one zero byte past the entry's own bytes.
  uint32_t unpacked = static_cast<uint32_t>(data.size() - 1);
  std::optional<uint32_t> served = unpacked;
  if (record->inSequence != 0) {
    served = ApplyReplacements(&data, unpacked, pages.FindStrings(), pages.ReplaceStrings());
  }
  if (!served) {
    error = ReplacementsTooLarge(entryName, unpacked) + "; it is not served";
    return false;
  }
  length = *served;
  return true;
}

uint32_t PageBuffer::Read(void* dst, uint32_t count) {
  // Once the position reaches length, every call returns 0, and a later LoadEntry does not move
  // the position back.
  if (readPos >= length) return 0;
  uint32_t n = std::min(count, length - readPos);
  std::memcpy(dst, data.data() + readPos, n);
  readPos += n;
  return n;
}

}  // namespace qb
