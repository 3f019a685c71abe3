/*
 * Finds the page record for a path, unpacks its content item, writes it to the temporary folder
 * unless it is there already, and swaps the path for the file's URL, which happens only on the
 * true return.
 */
#include "viewer/book/extract_for_shell.h"

#include "common/payload/packed_block.h"
#include "common/platform/prompt.h"

namespace qb {

bool ExtractForShell(const PageModel& pages, CTempFolder& folder, std::string* path) {
  const PageRecord* record = pages.FindPage(*path);
  if (record == nullptr) return false;
  // A name that could leave the folder is never written.
  if (!IsSafeEntryName(record->name)) return false;

  const CUpdateElem* item = pages.ContentItem(*record);
  std::vector<uint8_t> data;
  bool unpacked = item != nullptr && DecompressEntry(item->Data(), item->size, &data);
  if (item != nullptr) pages.Unpacked(*item);
  if (!unpacked) {
    CurrentPrompt().Ask("Error encountered during file decompression.", "ERROR", PromptButtons::kOk,
                        PromptIcon::kNone);
    return false;
  }
  if (!folder.IsExtracted(record->name)) {
    if (!folder.MakeSubfolders(record->name) ||
        !folder.ExtractEntry(record->name, data.size() - 1, data.data())) {
      return false;
    }
  }
  *path = folder.FileUrl(record->name);
  return true;
}

}  // namespace qb
