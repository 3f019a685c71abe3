#include "viewer/book/page_model.h"

#include <glib.h>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/platform/prompt.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

std::string EBookUrl(const std::string& name) { return kEBookUrlPrefix + name; }

bool IsHelpEntry(const std::string& path) { return path.find("ebookhelp") != std::string::npos; }

namespace {

bool JoinsPageOrder(const PageRecord& record) {
  if (record.inSequence == 0) return false;
  const std::string& name = record.name;
  if (name.rfind(kHelpFolder, 0) != 0) return true;
  size_t dot = name.rfind('.');
  std::string type = dot == std::string::npos ? std::string() : LowerName(name.substr(dot + 1));
  return type == "html" || type == "htm";
}

}  // namespace

PageModel::PageModel(const CUpdateStore& store, const std::vector<std::string>& findStrings,
                     const std::vector<std::string>& replaceStrings)
    : store(store), findStrings(findStrings), replaceStrings(replaceStrings) {}

bool PageModel::BuildPageMap(bool extract, CTempFolder* tempFolder) {
  Clear();
  extractFromMemory = extract && tempFolder != nullptr;
  const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
  if (list == nullptr) return true;

  // A record that overruns the item ends the walk; the records before it
  // stay.
  for (PageListRecord& parsed : ParsePageList(list->Data(), list->size)) {
    records.push_back(std::make_unique<PageRecord>(std::move(parsed)));
    const PageRecord* record = records.back().get();
    const std::string& name = record->name;

    if (!extractFromMemory || IsHelpEntry(name)) {
      if (JoinsPageOrder(*record)) pageUrls.push_back(EBookUrl(name));
      pageMap[LowerName(name)] = record;
      continue;
    }

    // Temporary-folder mode. A name that could leave the folder is neither
    // written nor listed.
    if (!IsSafeEntryName(name)) continue;
    if (!tempFolder->CreateFolder()) return false;
    std::string url = tempFolder->FileUrl(name);
    if (JoinsPageOrder(*record)) pageUrls.push_back(url);
    const CUpdateElem* item = ContentItem(*record);
    std::vector<uint8_t> data;
    if (item == nullptr || !DecompressEntry(item->Data(), item->size, &data)) {
      CurrentPrompt().Ask("Error occured during uncompressing file", "ERROR", PromptButtons::kOk,
                          PromptIcon::kNone);
      continue;
    }
    if (!tempFolder->IsExtracted(name)) {
      tempFolder->MakeSubfolders(name);
      tempFolder->ExtractEntry(name, data.size() - 1, data.data());
    }
    pageMap[LowerName(url)] = record;
  }
  return true;
}

const PageRecord* PageModel::FindPage(const std::string& path) const {
  std::string key = LowerName(path);
  size_t query = key.find('?');
  std::lock_guard<std::mutex> lock(pageLock);
  auto found = pageMap.find(key);
  if (found == pageMap.end() && query != std::string::npos) {
    found = pageMap.find(key.substr(0, query));
  }
  return found == pageMap.end() ? nullptr : found->second;
}

void PageModel::Clear() {
  std::lock_guard<std::mutex> lock(pageLock);
  pageMap.clear();
  pageUrls.clear();
  records.clear();
}

size_t PageModel::MapSize() const {
  std::lock_guard<std::mutex> lock(pageLock);
  return pageMap.size();
}

const CUpdateElem* PageModel::ContentItem(const PageRecord& record) const {
  return store.Find(kContentGroup, static_cast<uint16_t>(record.entryId & 0xFFFFu));
}

}  // namespace qb
