// PageBuffer: one requested entry, decompressed, with the position up to
// which it has been handed out. Owned by the request that loads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/book/page_model.h"

namespace qb {

// The most that the replacement pairs may make of a page (or the page's own
// size, when that is more): pairs that would grow a page past it fail the
// page instead of taking the program's memory.
inline constexpr size_t kMaxReplacedPageSize = size_t{64} << 20;

// The most bytes that the pairs of one page may scan and write in all, each
// replacement counted as kReplacementHitWork bytes (or four times the page,
// when that is more): many pairs over a page they have grown would
// otherwise keep the window's thread busy for minutes.
inline constexpr size_t kMaxReplacementWork = size_t{256} << 20;
// What one replacement counts for in that work, in bytes: a page full of
// hits costs far more per byte than one scanned without.
inline constexpr size_t kReplacementHitWork = 32;

// Applies the replacement pairs in order to the zero-terminated text in
// buffer (every occurrence, left to right, case-sensitive; an empty find
// string changes nothing). When nothing was replaced, returns length and
// leaves buffer alone. Otherwise buffer becomes the new text followed by two
// zero bytes, and the result is the new text's length + 1: the served page
// then ends in one zero byte. Nothing, with buffer left alone, when the text
// would grow past kMaxReplacedPageSize (and past its own length), or the
// pairs would take more work than kMaxReplacementWork.
std::optional<uint32_t> ApplyReplacements(std::vector<uint8_t>* buffer, uint32_t length,
                                          const std::vector<std::string>& findStrings,
                                          const std::vector<std::string>& replaceStrings);

// What the log says of a page that ApplyReplacements refused: its name and
// the bound it would pass.
std::string ReplacementsTooLarge(const std::string& name, uint32_t length);

class PageBuffer {
 public:
  explicit PageBuffer(const PageModel& pages) : pages(pages) {}
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Finds the entry for path (PageModel::FindPage) and, unless it lies in
  // the temporary folder, decompresses it (with the replacement pairs for
  // pages of the sequence). Loading again replaces the data but keeps the
  // read position.
  bool LoadEntry(const std::string& path);
  // Why the last load failed, for the log; empty after a success and when
  // the book simply has no such entry.
  const std::string& Error() const { return error; }
  // The name of the entry last found, as the book stores it (without the
  // query that the requested path may have had).
  const std::string& EntryName() const { return entryName; }
  uint32_t Length() const { return length; }
  // Copies up to count bytes from the read position on; 0 at the end.
  uint32_t Read(void* dst, uint32_t count);

  // The loaded bytes (Length() of them, then a zero byte); null before a
  // successful load.
  const uint8_t* Data() const { return data.empty() ? nullptr : data.data(); }

 private:
  const PageModel& pages;
  std::string error;
  std::string entryName;
  std::vector<uint8_t> data;
  const uint8_t* item = nullptr;
  uint32_t length = 0;
  uint32_t itemSize = 0;
  uint32_t readPos = 0;
};

}  // namespace qb
