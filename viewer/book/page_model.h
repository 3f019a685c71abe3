// The viewer's page model: the page records read from the page list, the
// page map that finds a record for a requested path, and the page URL list
// that gives the book's page order.
//
// In memory mode every entry is served through the e-book: scheme and the
// map is keyed by entry name. In temporary-folder mode every entry except
// the help entries is written to the temporary folder at start-up and keyed
// by its file URL; help entries stay in memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/payload/page_list.h"
#include "common/payload/update_store.h"
#include "common/platform/lower_name.h"

namespace qb {

class CTempFolder;

// One record of the page list: name, entryId (its low 16 bits are the
// content item's id), inSequence, reserved, searchable.
using PageRecord = PageListRecord;

// Every e-book URL is this prefix followed by the entry's path: with three
// slashes WebKit resolves relative links inside the book's own tree instead
// of taking the first folder for a host.
inline constexpr char kEBookUrlPrefix[] = "e-book:///";
std::string EBookUrl(const std::string& name);

// Help entries ("ebookhelp" anywhere in the name, case-sensitive) are always
// served from memory.
bool IsHelpEntry(const std::string& path);

// The compiler puts its help folder into every book under this name. Of its
// entries only the HTML pages join the page URL list: the style sheet (and
// whatever else the folder holds) serves those pages but is no page of the
// book's order.
inline constexpr char kHelpFolder[] = "ebookhelp/";

class PageModel {
 public:
  // The model reads items from store and the replacement pairs from the two
  // arrays, all owned by the application object and outliving the model.
  PageModel(const CUpdateStore& store, const std::vector<std::string>& findStrings,
            const std::vector<std::string>& replaceStrings);
  PageModel(const PageModel&) = delete;
  PageModel& operator=(const PageModel&) = delete;

  // Reads the page list once at start-up. With extractFromMemory every
  // non-help entry is also written to tempFolder, by worker threads (one
  // per core), every entry that is not an HTML page first; an entry joins
  // the map once it is on disk. Returns false
  // only when the temporary folder cannot be created (it has said so
  // already).
  //
  // Without inBackground the call returns once every entry is written.
  // With it, the call returns at once and the extraction finishes on the
  // main loop (GLib's default context): the window can be built meanwhile,
  // and WhenExtracted tells when the pages are there.
  bool BuildPageMap(bool extractFromMemory, CTempFolder* tempFolder, bool inBackground = false);
  // Whether a background extraction is still running.
  bool Extracting() const { return extraction_ != nullptr; }
  // Whether the page at url can be shown: always, but while an extraction
  // runs, a file URL into the folder only once its entry and every entry
  // that is not an HTML page (what pages load: style sheets and what they
  // import, scripts, pictures, fonts) are written.
  bool ReadyToShow(const std::string& url) const;
  // Runs done on the main loop once the extraction has finished (its
  // entries in the map, its failures reported), or at once when none runs.
  void WhenExtracted(std::function<void()> done);
  // Waits for a running extraction and finishes it, as the main loop would.
  void FinishExtraction();
  // Ends a running extraction without finishing it (exit): the workers stop
  // after the file each is writing, none of its entries joins the map and
  // the WhenExtracted calls are dropped.
  void StopExtraction();
  // The record for a path or URL, compared case-insensitively; when no
  // entry has the whole path, the record for the path without its query
  // (from the first '?' on), as pages link files with a query to defeat
  // caches ("style.css?v=2"). Null when the book has neither. Holds the page
  // lock for the lookup.
  const PageRecord* FindPage(const std::string& path) const;
  // Stops any extraction, then drops every record, the map and the URL
  // list (exit).
  void Clear();
  ~PageModel();

  // The content item (349, low 16 bits of entryId), or null.
  const CUpdateElem* ContentItem(const PageRecord& record) const;
  // Called once an item has been unpacked: its packed bytes need not stay
  // resident (CUpdateStore::ReleaseItemPages).
  void Unpacked(const CUpdateElem& item) const { store.ReleaseItemPages(item); }
  // The same for the first upTo packed bytes of an item being unpacked
  // piece by piece.
  void Unpacked(const CUpdateElem& item, size_t upTo) const { store.ReleaseItemPages(item, upTo); }

  bool ExtractFromMemory() const { return extractFromMemory; }
  const std::vector<std::string>& PageUrls() const { return pageUrls; }
  const std::vector<std::unique_ptr<PageRecord>>& Records() const { return records; }
  size_t MapSize() const;
  const std::vector<std::string>& FindStrings() const { return findStrings; }
  const std::vector<std::string>& ReplaceStrings() const { return replaceStrings; }

 private:
  const CUpdateStore& store;
  const std::vector<std::string>& findStrings;
  const std::vector<std::string>& replaceStrings;
  bool extractFromMemory = false;

  std::vector<std::unique_ptr<PageRecord>> records;
  std::unordered_map<std::string, const PageRecord*> pageMap;
  std::vector<std::string> pageUrls;
  mutable std::mutex pageLock;

  struct Extraction;
  void RunExtraction(Extraction* run);
  static int FinishedCb(void* self);
  std::unique_ptr<Extraction> extraction_;
};

}  // namespace qb
