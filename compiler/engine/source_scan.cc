// The scan of a source folder into the project's file list, and the walk
// that collects the compiler's help files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// Walks the open folder dir_fd (which it closes) depth first in the order
// the file system lists it, skipping hidden entries (names starting with
// "."), and calls visit(relative, leaf) for every readable regular file:
// relative is its name below the walk's top folder with "\" between folders
// (the walk extends and trims it in place), leaf its own file name. Folders
// and files that cannot be read are left out without a word; links are
// followed. Entries are reached relative to their folder, so the cost per
// file does not grow with the depth of the tree.
template <typename Visitor>
void WalkOpenFolder(int dir_fd, std::string* relative, WalkedFolders* walked, Visitor& visit) {
  struct stat st;
  if (::fstat(dir_fd, &st) != 0 || !walked->insert({st.st_dev, st.st_ino}).second) {
    ::close(dir_fd);
    return;
  }
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dir_fd));
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  const size_t prefix_length = relative->size();
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '\0' || name[0] == '.') continue;
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      if (::fstatat(dirfd(dir.get()), name, &st, 0) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      int child = ::openat(dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child < 0) continue;
      relative->append(name).push_back('\\');
      WalkOpenFolder(child, relative, walked, visit);
    } else if (type == DT_REG && ::faccessat(dirfd(dir.get()), name, R_OK, 0) == 0) {
      relative->append(name);
      visit(*relative, std::string_view(name));
    }
    relative->resize(prefix_length);
  }
}

template <typename Visitor>
void WalkTree(const std::string& folder, std::string prefix, Visitor visit) {
  if (folder.empty()) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  WalkedFolders walked;
  WalkOpenFolder(fd, &prefix, &walked, visit);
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

bool EBookProject::IsIgnoredExtension(const std::string& extension) const {
  return ignoredExtensions.find(extension) != std::string::npos;
}

void EBookProject::MakeHomePage(size_t index) {
  if (index >= files.size()) return;
  std::rotate(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(index),
              files.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

void EBookProject::WalkFolder(const std::string& folder) {
  // An index over the names, compared as LowerName does, keeps the walk
  // linear in the number of files. Its keys point into the entries' own
  // names, which stay put while the walk runs. The first of two entries that
  // differ only in case wins, as a search from the front would find it.
  std::unordered_map<std::string_view, CPieceElem*, NameHash, SameName> by_name;
  by_name.reserve(files.size());
  for (auto& piece : files) by_name.emplace(piece->name, piece.get());

  WalkTree(folder, PrefixInside(sourceFolder, folder),
           [&](const std::string& relative, std::string_view leaf) {
             auto known = by_name.find(relative);
             if (known != by_name.end()) {
               known->second->seen = 1;
               return;
             }
             std::string extension = LowerName(FileExtension(std::string(leaf)));
             if (IsIgnoredExtension(extension)) return;
             auto piece = std::make_unique<CPieceElem>(relative);
             piece->inSequence = piece->searchable = IsPageExtension(extension) ? 1 : 0;
             piece->included = 1;
             piece->seen = 1;
             by_name.emplace(piece->name, piece.get());
             files.push_back(std::move(piece));
           });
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
  WalkFolder(folder);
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
  return true;
}

void EBookProject::CollectHelpFiles(bool leaveOutHelpPages, const std::string& folder) {
  helpFiles.clear();
  WalkTree(folder, std::string(), [&](const std::string& relative, std::string_view leaf) {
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
  });
}

}  // namespace qb
