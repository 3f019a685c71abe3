// The book's search index: for every searchable page, the set of byte
// trigrams of its lowered page text, stored as posting lists per trigram.
// The compiler builds it from the files it packs; the viewer reads it in
// place, where it lies in the mapped book, and asks it which pages may hold
// a word. A page the index rules out cannot match; every page it lets
// through is still read and matched as without the index, so a search
// lists the same pages either way.
//
// Bytes (little-endian):
//   magic "QBT1" | DWORD pages | DWORD trigrams
//   pages x DWORD entry id (the page's content item id), in page-list order
//   trigrams x { DWORD trigram, DWORD offset, DWORD length }, ascending by
//     trigram; a trigram is its three bytes b0 b1 b2 as b0<<16 | b1<<8 | b2;
//     offset and length place its postings in the postings area; the top
//     bit of length set means the postings are a bitmap
//   postings area: per trigram either the page numbers (0-based positions
//     in the page table) as LEB128 gaps, the first from -1, or a bitmap of
//     ceil(pages / 8) bytes, bit n (byte n / 8, bit n % 8) for page n,
//     whichever is shorter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

inline constexpr char kTrigramIndexMagic[] = "QBT1";
inline constexpr size_t kTrigramIndexHeaderSize = 12;
inline constexpr size_t kTrigramEntrySize = 12;
inline constexpr uint32_t kBitmapPostings = 0x80000000u;

// The distinct trigrams of the page, ascending: the raw page is cut at its
// first zero byte, turned into page text (ExtractPageText) and lowered
// (LowerText), exactly as a search without match case reads it.
std::vector<uint32_t> PageTrigrams(std::string_view raw);

// The distinct trigrams of a word as it will be compared, ascending; empty
// for a word shorter than three bytes.
std::vector<uint32_t> WordTrigrams(std::string_view word);

class TrigramIndexBuilder {
 public:
  // Adds the next searchable page, in page-list order.
  void AddPage(uint32_t entryId, const std::vector<uint32_t>& trigrams);
  size_t Pages() const { return entryIds.size(); }
  // The index's bytes.
  std::vector<uint8_t> Finish() const;

 private:
  struct Postings {
    uint32_t trigram = 0;
    uint32_t last = 0;
    uint32_t count = 0;
    std::vector<uint8_t> gaps;
  };
  // The postings of a trigram, made on first use. Found through a table
  // by the trigram's first two bytes, then its third: a page's thousands of
  // trigrams cost two array lookups each.
  Postings& ListOf(uint32_t trigram);

  std::vector<uint32_t> entryIds;
  std::vector<Postings> postings;
  std::vector<std::unique_ptr<uint32_t[]>> slots;  // 65536 blocks of 256; 0 = none yet
};

// Reads an index where its bytes lie; the bytes must outlive it.
class TrigramIndex {
 public:
  // False (and nothing held) when the bytes are not a whole index of this
  // kind: a book's index that cannot be read is not used.
  bool Open(const uint8_t* data, size_t size);
  bool IsOpen() const { return data != nullptr; }
  size_t Pages() const { return pages; }
  uint32_t EntryId(size_t page) const;

  // The pages that may hold word (as it will be compared with the lowered
  // page text) in *mayHold, one flag per page. False when the index cannot
  // tell: a word of fewer than three bytes, or postings that do not read
  // as they should.
  bool MayHold(std::string_view word, std::vector<bool>* mayHold) const;

 private:
  // Ands the postings of one table entry into *mayHold; false if damaged.
  bool AndPostings(size_t entry, std::vector<bool>* mayHold) const;
  // The table entry of a trigram, or npos.
  size_t FindTrigram(uint32_t trigram) const;

  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pages = 0;
  size_t trigrams = 0;
  const uint8_t* table = nullptr;
  const uint8_t* area = nullptr;
  size_t areaSize = 0;
};

}  // namespace qb
