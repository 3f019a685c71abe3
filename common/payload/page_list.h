// The page list (info item 2): one record per compiled file, back to back,
// without count or terminator:
//
//   name bytes | 00 | entryId DWORD | inSequence DWORD | reserved DWORD |
//   searchable DWORD
//
// A record takes strlen(name) + 17 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qb {

struct PageListRecord {
  std::string name;
  uint32_t entryId = 0;
  uint32_t inSequence = 0;
  uint32_t reserved = 0;
  uint32_t searchable = 0;
};

void AppendPageRecord(const PageListRecord& record, std::vector<uint8_t>* list);

// Walks the records of a page list. A record that does not fit in the rest
// of the list (no terminating zero, or fewer than 16 bytes after it) ends
// the walk; *complete tells whether the whole list was read.
std::vector<PageListRecord> ParsePageList(const uint8_t* data, size_t size,
                                          bool* complete = nullptr);

}  // namespace qb
