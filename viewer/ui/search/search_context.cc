#include "viewer/ui/search/search_context.h"

#include <glib.h>

#include "common/payload/payload_format.h"
#include "common/platform/glib_ptr.h"
#include "viewer/book/ebook_app.h"
#include "viewer/book/page_buffer.h"
#include "viewer/search/indexed_search.h"

namespace qb {

namespace {

// The whole file behind a file URL; false when it cannot be read.
bool ReadFileUrl(const std::string& url, std::vector<uint8_t>* raw) {
  GCharPtr path(g_filename_from_uri(url.c_str(), nullptr, nullptr));
  if (!path) return false;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.get(), &contents, &length, nullptr)) return false;
  GCharPtr owned(contents);
  raw->assign(contents, contents + length);
  return true;
}

}  // namespace

SearchDialogContext::SearchDialogContext(const CEBookApp& app) : app(app) {}

SearchDialogContext::~SearchDialogContext() { StopFill(); }

void SearchDialogContext::StartFill() {
  if (fillSource != 0) return;
  fillPages = SearchablePages();
  fillNext = 0;
  fillSource = g_idle_add_full(G_PRIORITY_LOW, FillCb, this, nullptr);
}

void SearchDialogContext::StopFill() {
  if (fillSource != 0) g_source_remove(fillSource);
  fillSource = 0;
  fillPages.clear();
}

gboolean SearchDialogContext::FillCb(gpointer self) {
  auto* context = static_cast<SearchDialogContext*>(self);
  PageLoader load = [context](const SearchablePage& page, std::vector<uint8_t>* raw) {
    return context->LoadPage(page, raw);
  };
  bool more = context->fillNext < context->fillPages.size() &&
              FillPageText(context->fillPages[context->fillNext++], load, &context->textCache) &&
              context->fillNext < context->fillPages.size();
  if (more) return G_SOURCE_CONTINUE;
  context->fillSource = 0;
  context->fillPages.clear();
  return G_SOURCE_REMOVE;
}

std::vector<SearchablePage> SearchDialogContext::SearchablePages() const {
  const PageModel& model = app.pages;
  std::vector<SearchablePage> pages;
  pages.reserve(model.Records().size());
  for (const std::unique_ptr<PageRecord>& record : model.Records()) {
    const std::string& name = record->name;
    SearchablePage page;
    if (InTemporaryFolder(name)) {
      // Unsafe names were never written to the folder nor mapped.
      if (!IsSafeEntryName(name)) continue;
      page.key = app.tempFolder.FileUrl(name);
    } else {
      page.key = name;
    }
    // Only the record that the map holds for the key: a name listed twice
    // is one entry, and a file that could not be extracted is none.
    if (model.FindPage(page.key) != record.get()) continue;
    page.name = name;
    page.searchable = record->searchable != 0;
    page.entryId = record->entryId & 0xFFFF;  // content ids are 16-bit
    pages.push_back(std::move(page));
  }
  return pages;
}

bool SearchDialogContext::InTemporaryFolder(const std::string& name) const {
  return app.pages.ExtractFromMemory() && !IsHelpEntry(name);
}

bool SearchDialogContext::LoadPage(const SearchablePage& page, std::vector<uint8_t>* raw) const {
  // Decided by the record, never by how its name reads: a name spelled
  // like a file URL must not make the viewer read a file of the reader's.
  if (InTemporaryFolder(page.name)) return ReadFileUrl(page.key, raw);
  PageBuffer buffer(app.pages);
  if (!buffer.LoadEntry(page.key) || buffer.Data() == nullptr) return false;
  raw->assign(buffer.Data(), buffer.Data() + buffer.Length());
  return true;
}

std::string SearchDialogContext::PageUrl(const std::string& key) const {
  const PageRecord* record = app.pages.FindPage(key);
  if (record != nullptr && InTemporaryFolder(record->name)) return key;
  return EBookUrl(key);
}

Settings SearchDialogContext::Profile() const { return app.Profile(); }

const TrigramIndex& SearchDialogContext::Index() const {
  if (!indexLooked) {
    indexLooked = true;
    const CUpdateElem* item = app.store.Find(kInfoGroup, kInfoSearchIndex);
    if (item != nullptr && app.findStrings.empty()) index.Open(item->Data(), item->size);
  }
  return index;
}

bool SearchDialogContext::HasIndex() const { return Index().IsOpen(); }

std::vector<SearchablePage> SearchDialogContext::PagesToSearch(const std::string& text,
                                                               const SearchOptions& options) const {
  std::vector<SearchablePage> pages = SearchablePages();
  NarrowByIndex(Index(), text, options, &pages);
  return pages;
}

}  // namespace qb
