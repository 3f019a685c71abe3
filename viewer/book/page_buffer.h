// PageBuffer: one requested entry, decompressed, with the position up to
// which it has been handed out. Owned by the request that loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/book/page_model.h"

namespace qb {

// Applies the replacement pairs in order to the zero-terminated text in
// buffer (every occurrence, left to right, case-sensitive; an empty find
// string changes nothing). When nothing was replaced, returns length and
// leaves buffer alone. Otherwise buffer becomes the new text followed by two
// zero bytes, and the result is the new text's length + 1: the served page
// then ends in one zero byte.
uint32_t ApplyReplacements(std::vector<uint8_t>* buffer, uint32_t length,
                           const std::vector<std::string>& findStrings,
                           const std::vector<std::string>& replaceStrings);

class PageBuffer {
 public:
  explicit PageBuffer(const PageModel& pages) : pages(pages) {}
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Finds the entry for path and, unless it lies in the temporary folder,
  // decompresses it (with the replacement pairs for pages of the sequence).
  // Loading again replaces the data but keeps the read position.
  bool LoadEntry(const std::string& path);
  uint32_t Length() const { return length; }
  // Copies up to count bytes from the read position on; 0 at the end.
  uint32_t Read(void* dst, uint32_t count);

  // The loaded bytes (Length() of them, then a zero byte); null before a
  // successful load.
  const uint8_t* Data() const { return data.empty() ? nullptr : data.data(); }

 private:
  const PageModel& pages;
  std::vector<uint8_t> data;
  const uint8_t* item = nullptr;
  uint32_t length = 0;
  uint32_t itemSize = 0;
  uint32_t readPos = 0;
};

}  // namespace qb
