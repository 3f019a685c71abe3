#include "compiler/cli/book_listing.h"

#include <cinttypes>
#include <optional>

#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"

namespace qb {

bool ListBook(const std::string& path, std::FILE* out, std::string* error) {
  CUpdateStore store;
  try {
    if (!store.Open(path, true)) {
      *error = path + ": not an e-book (no payload)";
      return false;
    }
  } catch (const FileException& e) {
    *error = path + ": " + e.description();
    return false;
  } catch (const ArchiveException& e) {
    *error = path + ": damaged payload: " + e.what();
    return false;
  }
  const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
  bool complete = true;
  std::vector<PageListRecord> records;
  if (list != nullptr) records = ParsePageList(list->Data(), list->size, &complete);

  std::fprintf(out, "Title: %s\n", store.InfoText(kInfoTitle).c_str());
  std::fprintf(out, "Built: %s\n", store.InfoText(kInfoBuildDate).c_str());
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
    if (!header) {
      std::fprintf(out, "%12s %12s  %-5s %s (missing)\n", "-", "-", flags.c_str(),
                   record.name.c_str());
      continue;
    }
    uint32_t size = header->unpackedSize;
    total_size += size;
    total_packed += item->size;
    std::fprintf(out, "%12" PRIu32 " %12" PRIu32 "  %-5s %s\n", size, item->size, flags.c_str(),
                 record.name.c_str());
  }
  std::fprintf(out, "%12" PRIu64 " %12" PRIu64 "  %zu entries%s\n", total_size, total_packed,
               records.size(), complete ? "" : " (page list damaged)");
  return true;
}

}  // namespace qb
