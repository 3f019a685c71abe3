#include "compiler/engine/home_page_title.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>

#include "compiler/engine/ebook_project.h"
#include "viewer/search/page_text.h"

namespace qb {

namespace {

// Up to limit bytes from the start of the regular file at path.
std::optional<std::string> ReadStart(const std::string& path, size_t limit) {
  // O_NONBLOCK: a FIFO named like a page must not hang the wizard.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(limit, '\0');
  size_t filled = 0;
  while (filled < limit) {
    ssize_t got = ::read(fd, bytes.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

std::string CollapsedWhiteSpace(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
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
  if (path.back() != '/') path += '/';
  std::optional<std::string> page = ReadStart(path + name, kTitleSearchBytes);
  if (!page) return std::nullopt;
  std::optional<std::string> title = ExtractPageTitle(*page);
  if (!title) return std::nullopt;
  std::string shown = CollapsedWhiteSpace(*title);
  if (shown.empty() || !g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) {
    return std::nullopt;
  }
  return shown;
}

}  // namespace qb
