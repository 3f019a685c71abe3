// The scan of a source folder into the project's file list, and the walk
// that collects the compiler's help files.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/entry_name.h"

namespace qb {

namespace {

// Folders already walked, by device and inode, so that links can never make
// the walk go round in a loop (or walk one folder twice).
using WalkedFolders = std::set<std::pair<dev_t, ino_t>>;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A folder is opened by its path from the nearest folder whose descriptor
// the walk holds (an anchor), so the walk holds one descriptor per
// kMaxPathFromAnchor bytes of depth, not one per level. A folder reached
// through a link becomes an anchor itself, so that no path from an anchor
// passes through more links than the system follows in one call.
constexpr size_t kMaxPathFromAnchor = 1024;

// Why a name cannot be an entry name, or null when it can: "\" separates
// folders in entry names, and names are UTF-8 in the book and in URLs.
const char* UnstorableBecause(const char* name) {
  if (std::strchr(name, '\\') != nullptr) return "\"\\\" in a name cannot be stored in a project";
  if (!g_utf8_validate(name, -1, nullptr)) return "the name is not UTF-8";
  return nullptr;
}

// name as it can be shown: bytes that are not UTF-8 written as \xNN.
std::string PrintableName(const std::string& name) {
  std::string shown;
  const char* at = name.c_str();
  const char* end = at + name.size();
  while (at < end) {
    const char* valid_end = nullptr;
    g_utf8_validate(at, end - at, &valid_end);
    shown.append(at, valid_end);
    if (valid_end == end) break;
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*valid_end));
    shown += escaped;
    at = valid_end + 1;
  }
  return shown;
}

// Where the entry name of the open folder dir leads, followed through every
// link: its real path, found without opening anything (the walk may be at
// its limit of open files). Empty when the system does not say.
std::string RealPathAt(int dir, const char* name) {
  std::string through_fd = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
  char* real = ::realpath(through_fd.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string path = real;
  std::free(real);
  return path;
}

// The folder a walk keeps to: links that lead out of it are not walked
// into (a folder) or are named to the author (a file). No root: links are
// followed anywhere.
struct WalkBounds {
  std::string root;     // real path of the source folder, "/" ended; empty: no bound
  size_t max_relative;  // longest relative name whose full path the system can open
};

bool Inside(const WalkBounds& bounds, const std::string& real) {
  return bounds.root.empty() ||
         (!real.empty() && (real + "/").compare(0, bounds.root.size(), bounds.root) == 0);
}

// An entry of a folder the walk has read.
struct FolderEntry {
  std::string name;
  bool folder;
  bool through_link;
  std::string outside;  // a file reached through a link: where it lies outside the root
};

// How the walk tells of what it left out (relative folder, name, why) and
// of files it takes from outside the root (relative name, real path).
struct WalkReports {
  std::function<void(const std::string&, const std::string&, const std::string&)> left_out;
  std::function<void(const std::string&, const std::string&)> outside;
};

// A folder being walked: its entries, read whole so that its descriptor is
// closed before the walk goes deeper.
struct WalkLevel {
  std::vector<FolderEntry> entries;
  size_t next = 0;
  size_t relative_length = 0;  // the relative name of the folder, "\" ended
  int anchor_fd = -1;          // held while this folder is an anchor
  size_t anchor_level = 0;     // the level of the nearest anchor
  std::string from_anchor;     // the path from that anchor, "/" ended
};

// The regular files and folders in the open folder fd (which it closes),
// readable or not; hidden ones are left out, and names that cannot be entry
// names, and links to folders outside the bounds, are reported instead.
// False when the folder was walked before or cannot be read.
bool ReadFolder(int fd, const std::string& relative, const WalkBounds& bounds,
                WalkedFolders* walked, std::vector<FolderEntry>* entries,
                const WalkReports& report) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !walked->insert({st.st_dev, st.st_ino}).second) {
    ::close(fd);
    return false;
  }
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '\0' || name[0] == '.') continue;
    unsigned char type = entry->d_type;
    bool through_link = type == DT_LNK;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      if (::fstatat(dirfd(dir.get()), name, &st, 0) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_DIR && type != DT_REG) continue;
    const std::string shown = PrintableName(name) + (type == DT_DIR ? "/" : "");
    if (const char* why = UnstorableBecause(name)) {
      report.left_out(relative, shown, why);
      continue;
    }
    std::string outside;
    if (through_link && !bounds.root.empty()) {
      std::string real = RealPathAt(dirfd(dir.get()), name);
      if (!Inside(bounds, real)) {
        if (type == DT_DIR) {
          report.left_out(relative, shown, "a link to a folder outside the source folder");
          continue;
        }
        outside = real.empty() ? std::string("?") : real;
      }
    }
    if (relative.size() + std::strlen(name) + (type == DT_DIR ? 1 : 0) > bounds.max_relative) {
      report.left_out(relative, shown, "the path is longer than the system allows");
      continue;
    }
    entries->push_back({name, type == DT_DIR, through_link, std::move(outside)});
  }
  return true;
}

// Walks folder depth first in the order the file system lists it, skipping
// hidden entries (names starting with "."), and calls visit(relative, leaf)
// for every regular file, readable or not: relative is its name below the
// walk's top folder with "\" between folders, following prefix, leaf its own
// file name. Links are followed, within bounds. What is left out for a
// reason the author should hear of goes to report; a folder that cannot be
// listed for lack of permission, or has vanished, is left out without a
// word.
template <typename Visitor>
void WalkTree(const std::string& folder, const std::string& prefix, const WalkBounds& bounds,
              Visitor visit, const WalkReports& report) {
  if (folder.empty()) return;
  int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  WalkedFolders walked;
  std::string relative = prefix;
  std::vector<WalkLevel> levels(1);
  levels[0].relative_length = relative.size();
  levels[0].anchor_fd = top;
  int listing = ::dup(top);
  if (listing < 0 || !ReadFolder(listing, relative, bounds, &walked, &levels[0].entries, report)) {
    ::close(top);
    return;
  }
  while (!levels.empty()) {
    WalkLevel& level = levels.back();
    if (level.next == level.entries.size()) {
      if (level.anchor_fd >= 0) ::close(level.anchor_fd);
      levels.pop_back();
      if (!levels.empty()) relative.resize(levels.back().relative_length);
      continue;
    }
    const FolderEntry& entry = level.entries[level.next++];
    relative.resize(level.relative_length);
    relative.append(entry.name);
    if (!entry.folder) {
      if (!entry.outside.empty()) report.outside(relative, entry.outside);
      visit(relative, std::string_view(entry.name));
      continue;
    }
    const WalkLevel& anchor = levels[level.anchor_level];
    std::string path = level.from_anchor + entry.name;
    int fd = ::openat(anchor.anchor_fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      if (error != EACCES && error != EPERM && error != ENOENT && error != ENOTDIR) {
        report.left_out(relative.substr(0, level.relative_length), entry.name + "/",
                        std::strerror(error));
      }
      continue;
    }
    WalkLevel inner;
    relative.push_back('\\');
    inner.relative_length = relative.size();
    bool becomes_anchor = entry.through_link || path.size() + 1 > kMaxPathFromAnchor;
    if (becomes_anchor) {
      inner.anchor_fd = fd;
      inner.anchor_level = levels.size();
      fd = ::dup(fd);
      if (fd < 0) {
        report.left_out(relative.substr(0, level.relative_length), entry.name + "/",
                        std::strerror(errno));
        ::close(inner.anchor_fd);
        continue;
      }
    } else {
      inner.anchor_level = level.anchor_level;
      inner.from_anchor = path + "/";
    }
    if (!ReadFolder(fd, relative, bounds, &walked, &inner.entries, report)) {
      if (inner.anchor_fd >= 0) ::close(inner.anchor_fd);
      continue;
    }
    levels.push_back(std::move(inner));  // level and anchor may move: not used below
  }
}

// What the scan left out, for the author: the name as on disk below the
// source folder ("/" between folders; a folder ends in "/") and why.
struct LeftOut {
  std::string name;
  std::string reason;
};

std::string DiskName(std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

constexpr size_t kMaxLeftOutShown = 50;
constexpr char kLeftOutHeading[] = "Left out of the file list:";
constexpr char kOutsideHeading[] =
    "Links in the source folder bring these files from outside it into the book:";

// One list of the warning: its heading and at most kMaxLeftOutShown lines.
std::string ListText(const char* heading, const std::vector<std::string>& lines) {
  std::string text = heading;
  for (size_t i = 0; i < lines.size() && i < kMaxLeftOutShown; ++i) text += "\n" + lines[i];
  if (lines.size() > kMaxLeftOutShown) {
    text += "\nand " + std::to_string(lines.size() - kMaxLeftOutShown) + " more";
  }
  return text;
}

// The scan's one warning: what it left out, and what links bring into the
// book from outside the source folder. Empty when there is neither.
std::string ScanWarning(const std::vector<LeftOut>& left_out,
                        const std::vector<std::string>& outside) {
  std::vector<std::string> lines;
  for (const LeftOut& l : left_out) lines.push_back(l.name + " (" + l.reason + ")");
  std::string text = lines.empty() ? std::string() : ListText(kLeftOutHeading, lines);
  if (!outside.empty()) {
    if (!text.empty()) text += "\n\n";
    text += ListText(kOutsideHeading, outside);
  }
  return text;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The entry-name prefix of folder when it lies inside source ("sub\deeper\"),
// empty for the source folder itself or a folder outside it.
std::string PrefixInside(const std::string& source, const std::string& folder) {
  std::string top = WithoutTrailingSlashes(source);
  std::string inner = WithoutTrailingSlashes(folder);
  if (top.empty() || inner.size() <= top.size() || inner.compare(0, top.size(), top) != 0) {
    return std::string();
  }
  size_t start = top.size();
  if (top.back() != '/') {
    if (inner[start] != '/') return std::string();
    ++start;
  }
  std::string prefix = inner.substr(start);
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  return prefix + "\\";
}

// The bounds of a scan of source: its real path, and the longest relative
// name that still makes a path the system can open (source, "/", name).
WalkBounds BoundsOf(const std::string& source) {
  WalkBounds bounds;
  if (char* real = ::realpath(source.c_str(), nullptr)) {
    bounds.root = real;
    std::free(real);
    if (bounds.root.back() != '/') bounds.root += '/';
  }
  size_t base = source.size() + (!source.empty() && source.back() == '/' ? 0 : 1);
  bounds.max_relative = base + 1 < PATH_MAX ? PATH_MAX - 1 - base : 0;
  return bounds;
}

}  // namespace

bool EBookProject::IsPageExtension(const std::string& extension) const {
  return pageExtensions.find(extension) != std::string::npos;
}

bool EBookProject::IsSearchExtension(const std::string& extension) const {
  return searchExtensions.find(extension) != std::string::npos;
}

bool EBookProject::IsIgnoredExtension(const std::string& extension) const {
  return ignoredExtensions.find(extension) != std::string::npos;
}

void EBookProject::MakeHomePage(size_t index) {
  if (index >= files.size()) return;
  std::rotate(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(index),
              files.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

std::string EBookProject::WalkFolder(const std::string& folder) {
  // An index over the names, compared as LowerName does, keeps the walk
  // linear in the number of files. Its keys point into the entries' own
  // names, which stay put while the walk runs. The first of two entries that
  // differ only in case wins, as a search from the front would find it.
  std::unordered_map<std::string_view, CPieceElem*, NameHash, SameName> by_name;
  by_name.reserve(files.size());
  for (auto& piece : files) by_name.emplace(piece->name, piece.get());
  // An entry found on disk only in another case takes the first such
  // spelling once the walk is done; one found as it is spelled keeps it.
  std::unordered_set<const CPieceElem*> spelled_as_on_disk;
  std::unordered_map<CPieceElem*, std::string> spelled_otherwise;
  std::vector<LeftOut> left_out;
  std::vector<std::string> outside;
  WalkReports reports;
  reports.left_out = [&](const std::string& relative_folder, const std::string& name,
                         const std::string& why) {
    left_out.push_back({DiskName(relative_folder) + name, why});
  };
  reports.outside = [&](const std::string& relative, const std::string& real) {
    outside.push_back(DiskName(relative) + " -> " + PrintableName(real));
  };

  WalkTree(
      folder, PrefixInside(sourceFolder, folder), BoundsOf(sourceFolder),
      [&](const std::string& relative, std::string_view leaf) {
        auto known = by_name.find(relative);
        if (known != by_name.end()) {
          CPieceElem* piece = known->second;
          piece->seen = 1;
          if (piece->name == relative) {
            spelled_as_on_disk.insert(piece);
          } else {
            spelled_otherwise.emplace(piece, relative);
          }
          return;
        }
        std::string extension = LowerName(FileExtension(std::string(leaf)));
        if (IsIgnoredExtension(extension)) return;
        auto piece = std::make_unique<CPieceElem>(relative);
        piece->inSequence = IsPageExtension(extension) ? 1 : 0;
        piece->searchable = IsSearchExtension(extension) ? 1 : 0;
        piece->included = 1;
        piece->seen = 1;
        by_name.emplace(piece->name, piece.get());
        spelled_as_on_disk.insert(piece.get());
        files.push_back(std::move(piece));
      },
      reports);

  for (auto& [piece, spelling] : spelled_otherwise) {
    if (spelled_as_on_disk.count(piece) == 0) piece->name = spelling;
  }
  return ScanWarning(left_out, outside);
}

size_t EBookProject::ChooseHomePage() const {
  size_t first_page = files.size();
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->inSequence) continue;
    if (first_page == files.size()) first_page = i;
    std::string lower = LowerName(files[i]->name);
    for (const char* page_name : kDefaultPageNames) {
      if (lower == page_name) return i;
    }
  }
  return first_page;
}

bool EBookProject::ScanSourceFolder(const std::string& folder) {
  ScopedBusy busy(busyIndicator);
  sourceFolder = folder;
  for (auto& piece : files) piece->seen = 0;
  std::string warning = WalkFolder(folder);
  if (!warning.empty()) ShowMessage(warning, PromptIcon::kWarning);
  files.erase(
      std::remove_if(files.begin(), files.end(), [](const auto& piece) { return !piece->seen; }),
      files.end());
  size_t home = ChooseHomePage();
  if (home == files.size()) {
    ShowMessage(kNoFilesMessage, PromptIcon::kNone);
  } else {
    MakeHomePage(home);
  }
  if (compilerSettings != nullptr) compilerSettings->lastSourceFolder = sourceFolder;
  filesFromScan = 1;
  return true;
}

void EBookProject::CollectHelpFiles(bool leaveOutHelpPages, const std::string& folder) {
  helpFiles.clear();
  // The help folder is the compiler's own: nothing in it needs reporting.
  WalkReports quiet;
  quiet.left_out = [](const std::string&, const std::string&, const std::string&) {};
  quiet.outside = [](const std::string&, const std::string&) {};
  WalkTree(
      folder, std::string(), WalkBounds{std::string(), std::numeric_limits<size_t>::max()},
      [&](const std::string& relative, std::string_view leaf) {
        if (leaveOutHelpPages && std::find(std::begin(kHelpPageNames), std::end(kHelpPageNames),
                                           leaf) != std::end(kHelpPageNames)) {
          return;
        }
        auto piece = std::make_unique<CPieceElem>(relative);
        piece->inSequence = IsPageExtension(LowerName(FileExtension(std::string(leaf)))) ? 1 : 0;
        piece->searchable = 0;
        piece->included = 1;
        piece->seen = 1;
        helpFiles.push_back(std::move(piece));
      },
      quiet);
}

}  // namespace qb
