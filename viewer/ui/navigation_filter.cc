#include "viewer/ui/navigation_filter.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/platform/document_kind.h"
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
  std::optional<std::string> path = UrlToPath(url);
  if (!path) return std::string();
  return path->substr(0, path->find_first_of("#?"));
}

// What the desktop would run rather than show: executables and scripts.
constexpr const char* kProgramTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-java-archive",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-ruby",
    "application/x-appimage",
    "application/vnd.appimage",
    "application/x-bat",
};

// A program by its name alone, whatever the first bytes say.
constexpr const char* kProgramExtensions[] = {"exe",     "com",  "bat", "cmd",     "msi", "scr",
                                              "sh",      "bash", "py",  "pl",      "rb",  "jar",
                                              "desktop", "run",  "bin", "appimage"};

bool IsProgramFile(const std::string& path) {
  if (KindOfDocument(path) == DocumentKind::kProgram) return true;
  std::string leaf = TakeString(g_path_get_basename(path.c_str()));
  size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    std::string extension = leaf.substr(dot + 1);
    for (char& c : extension) c = g_ascii_tolower(c);
    for (const char* known : kProgramExtensions) {
      if (extension == known) return true;
    }
  }
  char head[4096];
  size_t length = 0;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    length = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  // What every system runs, whether or not its type database is at hand:
  // a script's "#!", an ELF program, a Windows program.
  const std::string start(head, std::min<size_t>(length, 4));
  if (start.rfind("#!", 0) == 0 ||
      start ==
          "\x7F"
          "ELF" ||
      start.rfind("MZ", 0) == 0) {
    return true;
  }
  GCharPtr type(
      g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head), length, nullptr));
  for (const char* program : kProgramTypes) {
    if (g_content_type_is_a(type.get(), program)) return true;
  }
  return false;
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

std::string PageEndedText(bool memoryLimit) {
  return memoryLimit ? "This page was ended because it used too much memory."
                     : "This page was ended because its process stopped.";
}

std::string PageEndedHtml(bool memoryLimit) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Page ended</title></head>"
         "<body><p>" +
         PageEndedText(memoryLimit) + "</p></body></html>";
}

std::string StartProgramQuestion(const std::string& name) {
  return "Start the program \"" + name +
         "\" that comes with this book?\nA program can change anything your account can.";
}

std::string LocalFileRules(const std::string& allowed, bool documentsOnly) {
  std::string quoted;
  for (char c : allowed) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return std::string(
             "[{\"trigger\":{\"url-filter\":\"^file:\"},\"action\":{\"type\":\"block\"}},"
             "{\"trigger\":{\"url-filter\":\"") +
         quoted + "\"" + (documentsOnly ? ",\"resource-type\":[\"document\"]" : "") +
         "},\"action\":{\"type\":\"ignore-previous-rules\"}}]";
}

std::string LiteralPattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::strchr(".*+?^${}()|[]\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern;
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

std::optional<std::string> NavigationFilter::ProgramToStart(const std::string& url) const {
  if (!g_str_has_prefix(url.c_str(), "file:")) return std::nullopt;
  std::string path = TakeString(g_filename_from_uri(url.c_str(), nullptr, nullptr));
  if (path.empty() || !IsProgramFile(path)) return std::nullopt;
  const std::string& inFolder = folder.FolderPath();
  if (!inFolder.empty() && path.size() > inFolder.size() && path.rfind(inFolder, 0) == 0) {
    return path.substr(inFolder.size());
  }
  return TakeString(g_path_get_basename(path.c_str()));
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
