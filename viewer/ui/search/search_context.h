// What the search dialog needs from the running e-book: the searchable pages
// in page-list order, a way to read each one, the address that opens a
// result, the per-book settings for the history, and the state that outlives
// one dialog (the text cache and the last results).
//
// The viewer keeps one context for its whole run, so the text of every page
// read by one search is at hand for the next.
#pragma once

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/settings.h"
#include "viewer/search/hit_steps.h"
#include "viewer/search/page_search.h"
#include "viewer/search/trigram_index.h"

namespace qb {

class CEBookApp;

class SearchDialogContext {
 public:
  // app must outlive the context; its pages are read at each search, so the
  // context may be made before start-up has built them.
  explicit SearchDialogContext(const CEBookApp& app);
  ~SearchDialogContext();
  SearchDialogContext(const SearchDialogContext&) = delete;
  SearchDialogContext& operator=(const SearchDialogContext&) = delete;

  // One entry per key of the page map, in page-list order. The key is the
  // record's name, or in temporary-folder mode the file URL of its extracted
  // copy (help entries stay in memory and keep their name). Keys keep their
  // case: a file URL must name the file as it lies on disk.
  std::vector<SearchablePage> SearchablePages() const;
  // Reads a page as the page view would get it: an extracted page from its
  // file in the temporary folder, any other (a help entry, or every entry
  // in memory mode) through PageBuffer::LoadEntry, unpacked with the
  // replacement pairs applied. False when it cannot be read.
  bool LoadPage(const SearchablePage& page, std::vector<uint8_t>* raw) const;
  // The address that opens the page with this key: the file URL of an
  // extracted page as it is, anything else through the e-book: scheme.
  std::string PageUrl(const std::string& key) const;

  // The pages a search for text with these options reads: SearchablePages
  // less those the book's search index rules out (indexed_search.h). A
  // book without an index, or with one that cannot be read, gives them all.
  std::vector<SearchablePage> PagesToSearch(const std::string& text,
                                            const SearchOptions& options) const;
  // Whether the book carries a search index the search uses. Not when the
  // book has replacement pairs: the index was built from the files before
  // any pair was applied.
  bool HasIndex() const;

  // The book's per-user settings, where the history lives.
  Settings Profile() const;

  PageTextCache& TextCache() { return textCache; }

  // Fills the text cache ahead of the reader's first search: one searchable
  // page per turn of the main loop, at a priority below everything else
  // that waits (G_PRIORITY_LOW), so windows, pages and input go first. It
  // ends when every page is in the cache or the cache is full, or at
  // StopFill. Starting again while it runs does nothing.
  void StartFill();
  void StopFill();
  bool Filling() const { return fillSource != 0; }
  // The rows of the last search (titles and keys, in the same order); kept
  // after the dialog closes, emptied by the next search.
  SearchResults results;
  // The text of that search, as typed: stepping highlights it.
  std::string resultsText;
  // The result keys in the order the list shows them (page order, or by
  // hits), and where stepping through their hits stands.
  std::vector<std::string> listOrder;
  HitSteps steps;

 private:
  // Whether the entry was extracted and is served from its file.
  bool InTemporaryFolder(const std::string& name) const;

  static gboolean FillCb(gpointer self);
  // Opens the index where it lies in the mapped book, once.
  const TrigramIndex& Index() const;

  const CEBookApp& app;
  PageTextCache textCache;
  std::vector<SearchablePage> fillPages;
  size_t fillNext = 0;
  guint fillSource = 0;
  mutable TrigramIndex index;
  mutable bool indexLooked = false;
};

}  // namespace qb
