/*
 * Builds and reads the byte-trigram index of the book's pages. On the build side, PageTrigrams
 * lowers a page's text and Trigrams reduces it to its distinct 24-bit trigrams. AddPage appends
 * the page's number to each trigram's posting list as a LEB128 gap, and Finish lays the lists out
 * after the header, entry ids and sorted table, switching a list to a bitmap when that is shorter.
 * On the read side, Open checks and records where the table and postings area lie in the caller's
 * bytes, and MayHold starts with every page allowed, then ands in the list of each trigram of the
 * word, found by binary search.
 */
#include "viewer/search/trigram_index.h"

#include <algorithm>
#include <cstring>

#include "common/platform/coding.h"
#include "viewer/search/page_text.h"
#include "viewer/search/text_case.h"

namespace qb {

namespace {

// Answers the distinct trigrams of text in ascending order; a text of fewer than three bytes has
// none.
std::vector<uint32_t> Trigrams(std::string_view text) {
  std::vector<uint32_t> found;
  if (text.size() < 3) return found;
  // One bit for each of the 2^24 trigrams (2 MB per thread), so that each
  // is kept once without sorting the whole text's; only the bits set are
  // cleared again.
  thread_local std::vector<uint64_t> seen(size_t{1} << 18);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // The key starts with the first two bytes, and each step shifts in one more byte while the mask
  // drops the oldest: "abcd" yields the keys of "abc", then "bcd".
  uint32_t key = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
  for (size_t i = 2; i < text.size(); ++i) {
    key = (key << 8 | bytes[i]) & 0xFFFFFFu;
    uint64_t& word = seen[key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    if ((word & bit) != 0) continue;
    word |= bit;
    found.push_back(key);
  }
  // Zeroing each touched word whole returns the bitmap to all zero for the next call on this
  // thread, because every bit set in it came from a trigram in found.
  for (uint32_t trigram : found) seen[trigram >> 6] = 0;
  // Found is in order of first appearance, hence the sort for the ascending result.
  std::sort(found.begin(), found.end());
  return found;
}

// Seven bits per byte, lowest first, with the top bit set on every byte but the last: 300 is
// written as 0xAC 0x02, and gaps below 128 take one byte.
void AppendGap(std::vector<uint8_t>* out, uint32_t gap) {
  while (gap >= 0x80) {
    out->push_back(static_cast<uint8_t>(gap | 0x80));
    gap >>= 7;
  }
  out->push_back(static_cast<uint8_t>(gap));
}

}  // namespace

std::vector<uint32_t> PageTrigrams(std::string_view raw) {
  // An empty file's bytes may have no address at all.
  if (raw.empty()) return {};
  // Only the bytes before the first zero byte are indexed, so a zero at byte 10 leaves ten bytes
  // of page.
  const void* zero = std::memchr(raw.data(), 0, raw.size());
  if (zero != nullptr) raw = raw.substr(0, static_cast<const char*>(zero) - raw.data());
  return Trigrams(LowerText(ExtractPageText(raw)));
}

// The word is taken as given, not lowered, so its trigrams meet the page's only in the form the
// lowered page text is compared with.
std::vector<uint32_t> WordTrigrams(std::string_view word) { return Trigrams(word); }

// The returned reference points into postings and holds only until the next call, which may grow
// that vector. A slot stores the list's index plus one, so a zeroed block reads as no list yet.
TrigramIndexBuilder::Postings& TrigramIndexBuilder::ListOf(uint32_t trigram) {
  if (slots.empty()) slots.resize(size_t{1} << 16);
  std::unique_ptr<uint32_t[]>& block = slots[trigram >> 8];
  if (!block) block = std::make_unique<uint32_t[]>(256);  // zeroed
  uint32_t& slot = block[trigram & 0xFF];
  if (slot == 0) {
    postings.emplace_back();
    postings.back().trigram = trigram;
    slot = static_cast<uint32_t>(postings.size());
  }
  return postings[slot - 1];
}

// Pages are numbered in call order, so every gap after the first is positive. The trigrams must be
// distinct, as PageTrigrams gives them; a repeat would write a gap of 0, which AndPostings
// rejects.
void TrigramIndexBuilder::AddPage(uint32_t entryId, const std::vector<uint32_t>& trigrams) {
  const auto page = static_cast<uint32_t>(entryIds.size());
  entryIds.push_back(entryId);
  for (uint32_t trigram : trigrams) {
    Postings& list = ListOf(trigram);
    // Gaps from -1, so that page 0 is a gap of 1 and no gap is 0.
    AppendGap(&list.gaps, list.count == 0 ? page + 1 : page - list.last);
    list.last = page;
    ++list.count;
  }
}

std::vector<uint8_t> TrigramIndexBuilder::Finish() const {
  // The table in trigram order.
  std::vector<const Postings*> sorted;
  sorted.reserve(postings.size());
  for (const Postings& list : postings) sorted.push_back(&list);
  std::sort(sorted.begin(), sorted.end(),
            [](const Postings* a, const Postings* b) { return a->trigram < b->trigram; });
  // With 100 pages a bitmap takes 13 bytes, so a list whose gaps need more than 13 bytes becomes a
  // bitmap; at equal length the gaps are kept.
  const size_t bitmapSize = (entryIds.size() + 7) / 8;

  std::vector<uint8_t> out(kTrigramIndexMagic, kTrigramIndexMagic + 4);
  AppendDword(&out, static_cast<uint32_t>(entryIds.size()));
  AppendDword(&out, static_cast<uint32_t>(sorted.size()));
  for (uint32_t id : entryIds) AppendDword(&out, id);
  // The table's room is made now and filled inside the loop, because each entry's offset is known
  // only once the lists before it are placed in area, which goes after the table.
  const size_t tableAt = out.size();
  out.resize(out.size() + sorted.size() * kTrigramEntrySize);
  std::vector<uint8_t> area;
  for (size_t k = 0; k < sorted.size(); ++k) {
    const Postings& list = *sorted[k];
    // Offsets count from the start of the postings area, not from the start of the index.
    const auto offset = static_cast<uint32_t>(area.size());
    uint32_t length = 0;
    if (list.gaps.size() <= bitmapSize) {
      area.insert(area.end(), list.gaps.begin(), list.gaps.end());
      length = static_cast<uint32_t>(list.gaps.size());
    } else {
      // Common trigrams: one bit per page is shorter than the gaps.
      size_t at = area.size();
      area.resize(at + bitmapSize, 0);
      uint32_t page = 0;
      bool first = true;
      uint32_t gap = 0;
      int shift = 0;
      // The gaps are decoded back to page numbers the same way AndPostings reads them, and each
      // page sets its bit.
      for (uint8_t byte : list.gaps) {
        gap |= static_cast<uint32_t>(byte & 0x7F) << shift;
        shift += 7;
        if ((byte & 0x80) != 0) continue;
        page = first ? gap - 1 : page + gap;
        first = false;
        area[at + page / 8] |= static_cast<uint8_t>(1u << (page % 8));
        gap = 0;
        shift = 0;
      }
      // The top bit marks a bitmap, and the remaining bits hold its byte count.
      length = static_cast<uint32_t>(bitmapSize) | kBitmapPostings;
    }
    uint8_t* entry = out.data() + tableAt + k * kTrigramEntrySize;
    EncodeDword(entry, list.trigram);
    EncodeDword(entry + 4, offset);
    EncodeDword(entry + 8, length);
  }
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

bool TrigramIndex::Open(const uint8_t* bytes, size_t length) {
  data = nullptr;
  if (bytes == nullptr || length < kTrigramIndexHeaderSize ||
      std::memcmp(bytes, kTrigramIndexMagic, 4) != 0) {
    return false;
  }
  const uint64_t pageCount = DecodeDword(bytes + 4);
  const uint64_t trigramCount = DecodeDword(bytes + 8);
  // Summed in 64 bits: two 32-bit counts times 4 and 12 cannot overflow there. Only this fixed
  // part is checked here; each list's offset and length are checked when it is read.
  const uint64_t fixed = kTrigramIndexHeaderSize + pageCount * 4 + trigramCount * kTrigramEntrySize;
  if (fixed > length) return false;
  pages = static_cast<size_t>(pageCount);
  trigrams = static_cast<size_t>(trigramCount);
  table = bytes + kTrigramIndexHeaderSize + pages * 4;
  area = bytes + fixed;
  areaSize = length - static_cast<size_t>(fixed);
  size = length;
  data = bytes;
  return true;
}

uint32_t TrigramIndex::EntryId(size_t page) const {
  // A page outside the table answers 0.
  return page < pages ? DecodeDword(data + kTrigramIndexHeaderSize + page * 4) : 0;
}

// Binary search over the table, which is ascending by trigram; size_t(-1) serves as npos.
size_t TrigramIndex::FindTrigram(uint32_t trigram) const {
  size_t low = 0;
  size_t high = trigrams;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    uint32_t key = DecodeDword(table + middle * kTrigramEntrySize);
    if (key == trigram) return middle;
    if (key < trigram) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return static_cast<size_t>(-1);
}

// The list is first spread into listed, one flag per page, then every page not listed is cleared
// in *mayHold. Flags that are already false stay false.
bool TrigramIndex::AndPostings(size_t entry, std::vector<bool>* mayHold) const {
  const uint8_t* row = table + entry * kTrigramEntrySize;
  const uint64_t offset = DecodeDword(row + 4);
  const uint32_t field = DecodeDword(row + 8);
  const uint64_t length = field & ~kBitmapPostings;
  // Offset and length are 64-bit, so their sum cannot wrap before it is compared with the area's
  // size.
  if (offset + length > areaSize) return false;
  const uint8_t* bytes = area + offset;
  std::vector<bool> listed(pages, false);
  if ((field & kBitmapPostings) != 0) {
    if (length != (pages + 7) / 8) return false;
    for (size_t page = 0; page < pages; ++page) {
      listed[page] = (bytes[page / 8] >> (page % 8) & 1) != 0;
    }
  } else {
    uint64_t page = 0;
    bool first = true;
    uint64_t gap = 0;
    int shift = 0;
    for (size_t i = 0; i < length; ++i) {
      // A gap of more than five bytes is refused, which keeps the shifted bits within the 64-bit
      // gap.
      if (shift > 28) return false;
      gap |= static_cast<uint64_t>(bytes[i] & 0x7F) << shift;
      shift += 7;
      if ((bytes[i] & 0x80) != 0) continue;
      // The builder never writes a gap of 0, so one marks a damaged list.
      if (gap == 0) return false;
      page = first ? gap - 1 : page + gap;
      first = false;
      if (page >= pages) return false;
      listed[static_cast<size_t>(page)] = true;
      gap = 0;
      shift = 0;
    }
    if (shift != 0) return false;  // a gap cut off
  }
  for (size_t page = 0; page < pages; ++page) {
    if (!listed[page]) (*mayHold)[page] = false;
  }
  return true;
}

bool TrigramIndex::MayHold(std::string_view word, std::vector<bool>* mayHold) const {
  // When false comes after some lists were read, *mayHold has been narrowed by those lists only.
  if (!IsOpen() || word.size() < 3) return false;
  mayHold->assign(pages, true);
  for (uint32_t trigram : WordTrigrams(word)) {
    size_t entry = FindTrigram(trigram);
    if (entry == static_cast<size_t>(-1)) {
      // A trigram that no page has means that no page can hold the word: every flag is false, and
      // the answer is true because the index could tell.
      mayHold->assign(pages, false);
      return true;
    }
    if (!AndPostings(entry, mayHold)) return false;
  }
  return true;
}

}  // namespace qb
