/*
 * Decides what the view does with an e-book-scheme link to a PDF, Word document or program. Such a
 * link is never followed: the entry is extracted to the temporary folder, then opened as a file
 * (PDF) or launched (Word, program), or ignored when that cannot be done.
 */
#include "viewer/ui/document_links.h"

#include "viewer/documents/documents.h"
#include "viewer/protocol/ebook_protocol.h"
#include "viewer/tempfolder/extract_for_shell.h"

namespace qb {

namespace {

constexpr char kSchemePrefix[] = "e-book:";

std::string WithoutFragment(const std::string& uri) { return uri.substr(0, uri.find('#')); }

bool IsProgram(const std::string& uri) {
  size_t dot = uri.rfind('.');
  // The comparison is case-sensitive, so "run.exe" matches but "RUN.EXE" does not.
  return dot != std::string::npos && uri.compare(dot + 1, std::string::npos, "exe") == 0;
}

}  // namespace

bool IsShellDocument(const std::string& uri) {
  // rfind from position 0 only tests for the prefix.
  if (uri.rfind(kSchemePrefix, 0) != 0) return false;
  std::string target = WithoutFragment(uri);
  return IsPdfDocument(target) || IsWordDocument(target) || IsProgram(target);
}

LinkDecision DecideLink(const std::string& uri, const PageModel& pages, CTempFolder& folder) {
  LinkDecision decision;
  if (!IsShellDocument(uri)) return decision;
  std::string target = WithoutFragment(uri);
  bool word = IsWordDocument(target);
  // From here, any failing step leaves the link ignored instead of followed.
  decision.kind = LinkDecision::kIgnore;
  if (word && !CheckWordInstalled()) return decision;
  std::string path;
  if (Failed(UrlToPath(target, &path)) || !ExtractForShell(pages, folder, &path)) return decision;
  decision.kind = IsPdfDocument(target) ? LinkDecision::kOpenFile : LinkDecision::kLaunch;
  decision.target = path;
  return decision;
}

}  // namespace qb
