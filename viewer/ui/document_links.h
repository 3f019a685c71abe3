// Links from e-book pages to documents that the page view does not show
// from memory: PDF files go to the temporary folder and are shown from
// there; Word documents and programs go to the temporary folder and then to
// the desktop's application for them.
#pragma once

#include <string>

#include "viewer/payload/page_model.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

struct LinkDecision {
  enum Kind { kFollow, kOpenFile, kLaunch, kIgnore };
  Kind kind = kFollow;
  // The file URL for kOpenFile and kLaunch.
  std::string target;
};

// Whether an e-book URL names a document handed to the shell: an entry
// whose extension is exe, doc, rtf or pdf.
bool IsShellDocument(const std::string& uri);

// What the view does with a navigation to uri.
LinkDecision DecideLink(const std::string& uri, const PageModel& pages, CTempFolder& folder);

}  // namespace qb
