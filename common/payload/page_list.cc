#include "common/payload/page_list.h"

#include <cstring>

#include "common/payload/payload_format.h"

namespace qb {

namespace {

void AppendDword(uint32_t v, std::vector<uint8_t>* out) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t DwordAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void AppendPageRecord(const PageListRecord& record, std::vector<uint8_t>* list) {
  list->insert(list->end(), record.name.begin(), record.name.end());
  list->push_back(0);
  AppendDword(record.entryId, list);
  AppendDword(record.inSequence, list);
  AppendDword(record.reserved, list);
  AppendDword(record.searchable, list);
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
    if (left - name_length < kPageRecordFixedSize) break;
    const uint8_t* fields = start + name_length + 1;
    PageListRecord record;
    record.name.assign(reinterpret_cast<const char*>(start), name_length);
    record.entryId = DwordAt(fields);
    record.inSequence = DwordAt(fields + 4);
    record.reserved = DwordAt(fields + 8);
    record.searchable = DwordAt(fields + 12);
    records.push_back(std::move(record));
    offset += name_length + kPageRecordFixedSize;
  }
  if (complete != nullptr) *complete = offset >= size;
  return records;
}

}  // namespace qb
