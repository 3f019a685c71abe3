/*
 * Lists an e-book's entries from its update store. The page list in the info group supplies the
 * records, and each record's entryId finds its content item, whose packed header gives the
 * unpacked size. The item's size is the packed size. Text output passes names through ForTerminal
 * and adds up totals; JSON output quotes through JsonStringLiteral. An entry with no content item
 * or an unreadable header is shown as missing and is left out of the sums.
 */
#include "compiler/cli/book_listing.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "compiler/cli/terminal_text.h"

namespace qb {

namespace {

// The listing for tools: sizes are numbers, an entry whose data is missing
// has null sizes and "missing": true.
void PrintJson(const CUpdateStore& store, const std::vector<PageListRecord>& records, bool complete,
               std::FILE* out) {
  std::fprintf(out, "{\n  \"title\": %s,\n  \"built\": %s,\n  \"complete\": %s,\n  \"entries\": [",
               JsonStringLiteral(store.InfoText(kInfoTitle)).c_str(),
               JsonStringLiteral(store.InfoText(kInfoBuildDate)).c_str(),
               complete ? "true" : "false");
  // The first element gets only a newline and each later one a comma first, which avoids a
  // trailing comma.
  const char* separator = "\n";
  for (const PageListRecord& record : records) {
    // The entry id is truncated to 16 bits for the lookup.
    const CUpdateElem* item = store.Find(kContentGroup, static_cast<uint16_t>(record.entryId));
    std::string sizes = "\"size\": null, \"packed\": null, \"missing\": true";
    std::optional<PackedHeader> header =
        item != nullptr ? ReadPackedHeader(item->Data(), item->size) : std::nullopt;
    if (header) {
      sizes = "\"size\": " + std::to_string(header->unpackedSize) +
              ", \"packed\": " + std::to_string(item->size);
    }
    std::fprintf(out, "%s    {\"name\": %s, %s, \"page\": %s, \"search\": %s}", separator,
                 JsonStringLiteral(record.name).c_str(), sizes.c_str(),
                 record.inSequence != 0 ? "true" : "false",
                 record.searchable != 0 ? "true" : "false");
    separator = ",\n";
  }
  // With no records the array prints as "[]"; otherwise the closing bracket goes on its own
  // indented line.
  std::fprintf(out, "%s]\n}\n", records.empty() ? "" : "\n  ");
}

}  // namespace

bool ListBook(const std::string& path, std::FILE* out, std::string* error, ListingFormat format) {
  CUpdateStore store;
  Status opened = store.Open(path, true);
  // I/O errors are checked first and reported with their reason; any other failed open counts as a
  // damaged payload.
  if (opened.IsIoError()) {
    *error = path + ": " + opened.reason();
    return false;
  }
  if (!opened.ok()) {
    *error = path + ": damaged payload: " + opened.message();
    return false;
  }
  // A file that opens but holds no payload is not an e-book.
  if (!store.HasPayload()) {
    *error = path + ": not an e-book (no payload)";
    return false;
  }
  const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
  bool complete = true;
  std::vector<PageListRecord> records;
  // Without a page list there are no records and complete stays true; ParsePageList gets complete
  // to report damage in.
  if (list != nullptr) records = ParsePageList(list->Data(), list->size, &complete);
  if (format == ListingFormat::kJson) {
    PrintJson(store, records, complete, out);
    return true;
  }

  std::fprintf(out, "Title: %s\n", ForTerminal(store.InfoText(kInfoTitle)).c_str());
  std::fprintf(out, "Built: %s\n", ForTerminal(store.InfoText(kInfoBuildDate)).c_str());
  std::fprintf(out, "%12s %12s  %-5s %s\n", "size", "packed", "flags", "name");
  uint64_t total_size = 0;
  uint64_t total_packed = 0;
  for (const PageListRecord& record : records) {
    const CUpdateElem* item = store.Find(kContentGroup, static_cast<uint16_t>(record.entryId));
    std::string flags;
    flags += record.inSequence != 0 ? 'P' : '-';
    flags += record.searchable != 0 ? 'S' : '-';
    std::optional<PackedHeader> header =
        item != nullptr ? ReadPackedHeader(item->Data(), item->size) : std::nullopt;
    // Missing entries print dashes and add nothing to the totals.
    if (!header) {
      std::fprintf(out, "%12s %12s  %-5s %s (missing)\n", "-", "-", flags.c_str(),
                   ForTerminal(record.name).c_str());
      continue;
    }
    uint32_t size = header->unpackedSize;
    total_size += size;
    total_packed += item->size;
    std::fprintf(out, "%12" PRIu32 " %12" PRIu32 "  %-5s %s\n", size, item->size, flags.c_str(),
                 ForTerminal(record.name).c_str());
  }
  // The entry count includes missing entries, so it can exceed the rows the totals cover.
  std::fprintf(out, "%12" PRIu64 " %12" PRIu64 "  %zu entries%s\n", total_size, total_packed,
               records.size(), complete ? "" : " (page list damaged)");
  return true;
}

}  // namespace qb
