// The scan of a source folder into the project's file list, and the walk
// that collects the compiler's help files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// A name the walk can store: "\" separates folders in entry names.
bool IsStorableName(const char* name) { return std::strchr(name, '\\') == nullptr; }

// An entry of a folder the walk has read.
struct FolderEntry {
  std::string name;
  bool folder;
  bool through_link;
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
// readable or not; hidden ones are left out, and names holding "\" are
// reported instead. False when the folder was walked before or cannot be
// read.
template <typename Reporter>
bool ReadFolder(int fd, const std::string& relative, WalkedFolders* walked,
                std::vector<FolderEntry>* entries, Reporter& report) {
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
    if (!IsStorableName(name)) {
      report(relative, std::string(name) + (type == DT_DIR ? "/" : ""),
             "\"\\\" in a name cannot be stored in a project");
      continue;
    }
    entries->push_back({name, type == DT_DIR, through_link});
  }
  return true;
}

// Walks folder depth first in the order the file system lists it, skipping
// hidden entries (names starting with "."), and calls visit(relative, leaf)
// for every regular file, readable or not: relative is its name below the
// walk's top folder with "\" between folders, following prefix, leaf its own
// file name. Links are followed. What is left out for a reason the author
// should hear of goes to report(relative folder, name, reason); a folder
// that cannot be listed for lack of permission, or has vanished, is left
// out without a word.
template <typename Visitor, typename Reporter>
void WalkTree(const std::string& folder, const std::string& prefix, Visitor visit,
              Reporter report) {
  if (folder.empty()) return;
  int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return;
  WalkedFolders walked;
  std::string relative = prefix;
  std::vector<WalkLevel> levels(1);
  levels[0].relative_length = relative.size();
  levels[0].anchor_fd = top;
  int listing = ::dup(top);
  if (listing < 0 || !ReadFolder(listing, relative, &walked, &levels[0].entries, report)) {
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
      visit(relative, std::string_view(entry.name));
      continue;
    }
    const WalkLevel& anchor = levels[level.anchor_level];
    std::string path = level.from_anchor + entry.name;
    int fd = ::openat(anchor.anchor_fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      if (error != EACCES && error != EPERM && error != ENOENT && error != ENOTDIR) {
        report(relative.substr(0, level.relative_length), entry.name + "/", std::strerror(error));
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
        report(relative.substr(0, level.relative_length), entry.name + "/", std::strerror(errno));
        ::close(inner.anchor_fd);
        continue;
      }
    } else {
      inner.anchor_level = level.anchor_level;
      inner.from_anchor = path + "/";
    }
    if (!ReadFolder(fd, relative, &walked, &inner.entries, report)) {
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

std::string LeftOutMessage(const std::vector<LeftOut>& left_out) {
  std::string text = "Left out of the file list:";
  for (size_t i = 0; i < left_out.size() && i < kMaxLeftOutShown; ++i) {
    text += "\n" + left_out[i].name + " (" + left_out[i].reason + ")";
  }
  if (left_out.size() > kMaxLeftOutShown) {
    text += "\nand " + std::to_string(left_out.size() - kMaxLeftOutShown) + " more";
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

  WalkTree(
      folder, PrefixInside(sourceFolder, folder),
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
      [&](const std::string& relative_folder, const std::string& name, const std::string& why) {
        left_out.push_back({DiskName(relative_folder) + name, why});
      });

  for (auto& [piece, spelling] : spelled_otherwise) {
    if (spelled_as_on_disk.count(piece) == 0) piece->name = spelling;
  }
  return left_out.empty() ? std::string() : LeftOutMessage(left_out);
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
  WalkTree(
      folder, std::string(),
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
      [](const std::string&, const std::string&, const std::string&) {});
}

}  // namespace qb
