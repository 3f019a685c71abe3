// The page view's navigation filter: what happens before the view opens a
// URL. It records where the reader is in the book's page order (and stores
// it as "LastPageViewed"), prepares pages of the temporary folder, and sends
// documents the view does not show from the book (PDF files, Word documents,
// programs) to the temporary folder first. Web and mail links go to the
// desktop. Only the reader hands anything to the desktop: a page's own
// script may show the book's pages and PDF documents, but cannot start a
// program or open a document with another application.
//
// No GTK here: the view turns the decision into WebKit calls.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "viewer/book/page_model.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

// The per-user value that remembers the page last opened, in section
// "Options" of the book's key.
inline constexpr char kViewerOptionsSection[] = "Options";
inline constexpr char kLastPageViewed[] = "LastPageViewed";

// What the view knows about the document it shows, and what the Word and
// PDF preparation changed (viewer/documents/documents.h).
struct DocumentFlags {
  bool wordShown = false;
  bool pdfShown = false;
  bool wordFlagsRemoved = false;
  uint32_t wordFlagsValue = 0;
  bool pdfMimeSet5 = false;
  bool pdfAboutSet5 = false;
  bool pdfMimeSet6 = false;
  bool pdfAboutSet6 = false;
};

struct NavigationDecision {
  enum Kind {
    kProceed,        // the view opens the URL
    kShowInstead,    // the view opens target (a file URL) in its place, without a history entry
    kHandToDesktop,  // the desktop's application for it opens target
    kCancel,         // nothing opens
  };
  Kind kind = kProceed;
  std::string target;
};

// Schemes whose pages the view shows itself; any other URL (http, https,
// mailto, ...) is the desktop's business.
bool IsViewScheme(const std::string& url);

// What the page view says, in the page's place, when a page's web process
// has ended: past the memory limit, or for another reason.
std::string PageEndedText(bool memoryLimit);
std::string PageEndedHtml(bool memoryLimit);

// The question the reader answers before the desktop starts a program of
// the book, naming it.
std::string StartProgramQuestion(const std::string& name);

// WebKit content rules (JSON) that keep a page of the book from loading
// anything from file: URLs, stylesheets, scripts, pictures and frames alike,
// except from under allowed: a regular expression of the URLs that stay
// open, to every kind of load, or to documents (the view's own pages and
// frames) only.
std::string LocalFileRules(const std::string& allowed, bool documentsOnly);
// text as a regular expression that matches it literally.
std::string LiteralPattern(const std::string& text);

class NavigationFilter {
 public:
  // pages and folder belong to the application and outlive the filter;
  // profileKey is the book's per-user settings key.
  NavigationFilter(const PageModel& pages, CTempFolder& folder, std::string profileKey);
  NavigationFilter(const NavigationFilter&) = delete;
  NavigationFilter& operator=(const NavigationFilter&) = delete;

  // Runs before the view opens url. byReader tells whether the reader asked
  // for it (a click, a command, the start page) rather than a page's script.
  // Sets *currentPage to the page URL list entry that url opens, when it
  // opens one; flags carries what the Word and PDF preparation changed.
  NavigationDecision BeforeNavigate(const std::string& url, bool byReader, int* currentPage,
                                    DocumentFlags* flags);

  // The file URL under which the desktop opens url, a file that the view
  // was given but cannot show: an entry of the book (e-book: URL) is written
  // to the temporary folder first; a file URL stays as it is. Nothing for
  // other URLs, or for an entry the book does not have.
  std::optional<std::string> FileForDesktop(const std::string& url);

  // When url is a file URL of a program (an executable or a script, by its
  // name or its first bytes), the name to ask the reader about before the
  // desktop starts it: its path in the temporary folder, else its file
  // name. Nothing for documents and for other URLs.
  std::optional<std::string> ProgramToStart(const std::string& url) const;

 private:
  // Temporary-folder mode: the page's file gets the book's replacement
  // pairs (once per run, so that a page opened twice is not replaced twice).
  void PrepareTemporaryFile(const std::string& fileUrl);

  const PageModel& pages;
  CTempFolder& folder;
  std::string profileKey;
  std::set<std::string> preparedFiles;
};

}  // namespace qb
