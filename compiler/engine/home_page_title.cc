/*
 * Reads the start of the home page from the source folder, extracts its title and collapses its
 * white space into the form shown as the book's title.
 */
#include "compiler/engine/home_page_title.h"

#include <glib.h>

#include "common/platform/file.h"
#include "compiler/engine/ebook_project.h"
#include "viewer/search/page_text.h"

namespace qb {

namespace {

std::string CollapsedWhiteSpace(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // blank is set only after some text has been kept, so leading white space is dropped.
      // Trailing white space is never followed by a character, so it is dropped too: "  A \n B  "
      // becomes "A B".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> HomePageTitle(const EBookProject& project) {
  if (project.files.empty() || project.sourceFolder.empty()) return std::nullopt;
  std::string name = project.files[0]->name;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string path = project.sourceFolder;
  // sourceFolder was checked non-empty above, so back() is valid here.
  if (path.back() != '/') path += '/';
  std::optional<std::string> title =
      ExtractPageTitle(ReadFileStart(path + name, kTitleSearchBytes));
  if (!title) return std::nullopt;
  std::string shown = CollapsedWhiteSpace(*title);
  if (shown.empty() || !g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) {
    return std::nullopt;
  }
  return shown;
}

}  // namespace qb
