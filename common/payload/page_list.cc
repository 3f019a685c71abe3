/*
 * Writes and reads the page-list bytes: AppendPageRecord emits the name, a zero byte and four
 * DWORDs, in the order that ParsePageList reads them back. Parsing keeps every whole record it
 * finds and stops at the first one that cannot fit.
 */
#include "common/payload/page_list.h"

#include <cstring>

#include "common/payload/payload_format.h"
#include "common/platform/coding.h"

namespace qb {

void AppendPageRecord(const PageListRecord& record, std::vector<uint8_t>* list) {
  list->insert(list->end(), record.name.begin(), record.name.end());
  list->push_back(0);
  AppendDword(list, record.entryId);
  AppendDword(list, record.inSequence);
  AppendDword(list, record.reserved);
  AppendDword(list, record.searchable);
}

std::vector<PageListRecord> ParsePageList(const uint8_t* data, size_t size, bool* complete) {
  std::vector<PageListRecord> records;
  size_t offset = 0;
  while (offset < size) {
    const uint8_t* start = data + offset;
    size_t left = size - offset;
    const void* nul = std::memchr(start, 0, left);
    if (nul == nullptr) break;
    size_t name_length = static_cast<const uint8_t*>(nul) - start;
    // left - name_length counts the NUL and the fields, so it must be at least 17; a name "ab"
    // with 18 bytes left gives 16 and stops the walk.
    if (left - name_length < kPageRecordFixedSize) break;
    const uint8_t* fields = start + name_length + 1;
    PageListRecord record;
    record.name.assign(reinterpret_cast<const char*>(start), name_length);
    record.entryId = DecodeDword(fields);
    record.inSequence = DecodeDword(fields + 4);
    record.reserved = DecodeDword(fields + 8);
    record.searchable = DecodeDword(fields + 12);
    records.push_back(std::move(record));
    offset += name_length + kPageRecordFixedSize;
  }
  // An empty list counts as complete; a partial record at the end leaves offset short of size, so
  // complete is false.
  if (complete != nullptr) *complete = offset >= size;
  return records;
}

}  // namespace qb
