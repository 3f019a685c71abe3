#include "viewer/ui/navigation_filter.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "common/platform/glib_ptr.h"
#include "common/platform/settings.h"
#include "viewer/book/extract_for_shell.h"
#include "viewer/book/page_buffer.h"
#include "viewer/book/viewer_log.h"
#include "viewer/documents/documents.h"
#include "viewer/protocol/ebook_protocol.h"
#include "viewer/ui/page_order.h"

namespace qb {

namespace {

constexpr char kEBookScheme[] = "e-book:";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The documents that the book hands on instead of serving them as pages.
bool IsShellKind(DocumentKind kind) { return kind != DocumentKind::kOther; }

// The entry path that an e-book: URL names, without its query or fragment;
// empty when there is none.
std::string EntryPath(const std::string& url) {
  std::string path;
  if (Failed(UrlToPath(url, &path))) return std::string();
  return path.substr(0, path.find_first_of("#?"));
}

}  // namespace

bool IsViewScheme(const std::string& url) {
  GCharPtr scheme(g_uri_parse_scheme(url.c_str()));
  if (scheme == nullptr) return true;  // no scheme: nothing for the desktop
  std::string lower(scheme.get());
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower == "e-book" || lower == "file" || lower == "about" || lower == "data" ||
         lower == "blob";
}

NavigationFilter::NavigationFilter(const PageModel& pages, CTempFolder& folder,
                                   std::string profileKey)
    : pages(pages), folder(folder), profileKey(std::move(profileKey)) {}

NavigationDecision NavigationFilter::BeforeNavigate(const std::string& url, bool byReader,
                                                    int* currentPage, DocumentFlags* flags) {
  NavigationDecision decision;
  std::string normalised = NormaliseUrl(url);
  DocumentKind kind = UrlKind(normalised);
  const bool inBook = IsViewScheme(url);

  // A program or Word document of the book opens on the desktop, which a
  // page's script may not make happen: nothing is written, nothing opens.
  if (inBook && !byReader && (kind == DocumentKind::kProgram || kind == DocumentKind::kWord)) {
    decision.kind = NavigationDecision::kCancel;
    return decision;
  }

  // Word and PDF preparation. WebKit shows PDF files itself, so the PDF
  // preparation (which has nothing to change here) never stops the filter;
  // a Word document of the book without an application for it is refused
  // with the same message as the page-order commands give. One on the web
  // is the desktop's business.
  if (inBook && kind == DocumentKind::kWord &&
      !PrepareWord(&flags->wordFlagsRemoved, &flags->wordFlagsValue)) {
    CheckWordInstalled();
    decision.kind = NavigationDecision::kCancel;
    return decision;
  }
  if (kind == DocumentKind::kPdf) {
    PreparePdf(&flags->pdfMimeSet5, &flags->pdfAboutSet5, &flags->pdfMimeSet6,
               &flags->pdfAboutSet6);
  }

  const std::vector<std::string>& pageUrls = pages.PageUrls();
  int found = FindPageIndex(pageUrls, MatchingKey(normalised));
  if (found >= 0) {
    *currentPage = found;
    const std::string& entry = pageUrls[static_cast<size_t>(found)];
    if (pages.ExtractFromMemory() && !StartsWith(entry, kHelpUrlPrefix)) {
      PrepareTemporaryFile(entry);
    }
  }

  // Documents inside the book (memory mode): written to the temporary
  // folder and opened from there.
  bool redirect = false;
  if (!pages.ExtractFromMemory() && IsShellKind(kind) && StartsWith(normalised, kEBookScheme)) {
    std::string path = EntryPath(url);
    if (!path.empty() && pages.FindPage(path) != nullptr) {
      // Not in the book: the view asks for it and the scheme says so.
      if (!ExtractForShell(pages, folder, &path)) {
        decision.kind = NavigationDecision::kCancel;  // the reader has been told
        return decision;
      }
      redirect = true;
      decision.target = path;
    }
  }

  Settings(profileKey).WriteInt(kViewerOptionsSection, kLastPageViewed, *currentPage);

  if (redirect) {
    decision.kind = kind == DocumentKind::kPdf ? NavigationDecision::kShowInstead
                                               : NavigationDecision::kHandToDesktop;
  } else if (!IsViewScheme(url)) {
    decision.kind = NavigationDecision::kHandToDesktop;
    decision.target = url;
  }
  return decision;
}

std::optional<std::string> NavigationFilter::FileForDesktop(const std::string& url) {
  if (g_str_has_prefix(url.c_str(), "file:")) return url;
  if (!StartsWith(NormaliseUrl(url), kEBookScheme)) return std::nullopt;
  std::string path = EntryPath(url);
  if (path.empty() || pages.FindPage(path) == nullptr || !ExtractForShell(pages, folder, &path)) {
    return std::nullopt;
  }
  return path;
}

void NavigationFilter::PrepareTemporaryFile(const std::string& fileUrl) {
  if (pages.FindStrings().empty() || !preparedFiles.insert(fileUrl).second) return;
  std::string file = TakeString(g_filename_from_uri(fileUrl.c_str(), nullptr, nullptr));
  if (file.empty()) return;

  std::vector<uint8_t> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;  // nothing to rewrite
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  uint32_t length = static_cast<uint32_t>(bytes.size());
  bytes.push_back(0);
  const std::vector<uint8_t> original = bytes;
  std::optional<uint32_t> result =
      ApplyReplacements(&bytes, length, pages.FindStrings(), pages.ReplaceStrings());
  if (!result) {
    // The file stays as the book holds it.
    LogWarning(ReplacementsTooLarge(fileUrl, length) + "; it is shown without them");
    return;
  }
  if (bytes == original) return;  // nothing was replaced
  // The result counts the closing zero, which a file does not need.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), *result - 1);
}

}  // namespace qb
