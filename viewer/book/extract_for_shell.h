// ExtractForShell: writes one entry to the temporary folder so that a
// program other than the page view (the PDF viewer, a word processor, the
// desktop's file opener) can open it.
#pragma once

#include <string>

#include "viewer/book/page_model.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

// path is an entry path on the way in and its file URL on the way out; it is
// left alone when the call returns false. An entry already written is not
// written again.
bool ExtractForShell(const PageModel& pages, CTempFolder& folder, std::string* path);

}  // namespace qb
