#include "viewer/tempfolder/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"

namespace qb {

namespace {

// A folder is named "tmp" and four hexadecimal digits. Only 65,536 such
// names exist, so anyone who can write to the temporary directory can take
// them all; after this many taken names the viewer draws eight digits.
constexpr int kShortNameAttempts = 64;
// Names tried before creation gives up. With eight random digits a taken
// name is someone's deliberate guess, and no one guesses this many.
constexpr int kMaxNameAttempts = 1024;

std::string WithoutTrailingSlash(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// A folder on the way down from the temporary folder, as RemoveTree walks
// it: its name inside its parent and what identifies it on the file system.
struct TreeLevel {
  std::string name;
  dev_t device;
  ino_t inode;
};

// Deletes every entry of the folder open as fd except its sub-folders, and
// answers the name of one sub-folder (not one of those in skipped), or ""
// when none is left. Links are deleted as links, never followed.
std::string EmptyFilesOf(int fd, const std::vector<std::pair<dev_t, ino_t>>& skipped) {
  int listing = dup(fd);
  if (listing < 0) return std::string();
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return std::string();
  }
  std::string subfolder;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      unlinkat(fd, name.c_str(), 0);
      continue;
    }
    bool skip = false;
    for (const auto& [device, inode] : skipped)
      skip |= device == info.st_dev && inode == info.st_ino;
    if (!skip && subfolder.empty()) subfolder = name;
  }
  closedir(dir);
  return subfolder;
}

// Removes the folder at path and everything in it, without following a
// link and without a limit on depth: the walk holds one descriptor at a
// time and names each folder relative to its parent, so a tree deeper than
// PATH_MAX goes too. A folder that cannot be removed is passed over, with
// what it holds.
void RemoveTree(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat root;
  if (fd < 0 || fstat(fd, &root) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  std::vector<TreeLevel> levels;
  std::vector<std::pair<dev_t, ino_t>> stuck;
  for (;;) {
    std::string next = EmptyFilesOf(fd, stuck);
    if (!next.empty()) {
      int child = openat(fd, next.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat info;
      if (child < 0 || fstat(child, &info) != 0) {
        if (child >= 0) close(child);
        struct stat entry;
        if (fstatat(fd, next.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) break;
        stuck.emplace_back(entry.st_dev, entry.st_ino);
        continue;
      }
      levels.push_back({next, info.st_dev, info.st_ino});
      close(fd);
      fd = child;
      continue;
    }
    if (levels.empty()) break;
    // Back up one level. The folder is private, so its ".." is the parent
    // it was entered from; should it not be, the walk stops there.
    TreeLevel done = levels.back();
    levels.pop_back();
    int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = -1;
    if (parent < 0) return;
    dev_t device = levels.empty() ? root.st_dev : levels.back().device;
    ino_t inode = levels.empty() ? root.st_ino : levels.back().inode;
    struct stat info;
    if (fstat(parent, &info) != 0 || info.st_dev != device || info.st_ino != inode) {
      close(parent);
      return;
    }
    fd = parent;
    if (unlinkat(fd, done.name.c_str(), AT_REMOVEDIR) != 0) {
      stuck.emplace_back(done.device, done.inode);
    }
  }
  if (fd >= 0) close(fd);
  rmdir(path.c_str());
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string SystemTempDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return g_get_tmp_dir();
}

CTempFolder::CTempFolder() { Init(); }

CTempFolder::CTempFolder(unsigned seed) : seeded(std::in_place, seed) { Init(); }

void CTempFolder::Init() {
  std::string temp = SystemTempDirectory();
  if (temp.empty()) return;
  // The long form of the path: links and "." or ".." resolved. A path that
  // cannot be resolved is kept as it was.
  char resolved[PATH_MAX];
  systemTempPath = realpath(temp.c_str(), resolved) != nullptr ? resolved : temp;
  systemTempPath = WithoutTrailingSlash(systemTempPath);
  PickName(false);
}

uint32_t CTempFolder::RandomNumber() {
  if (seeded) return static_cast<uint32_t>((*seeded)());
  // The kernel's generator: another user cannot foretell the names, as
  // they could a generator seeded from the clock.
  uint32_t number = 0;
  if (getrandom(&number, sizeof number, 0) == static_cast<ssize_t>(sizeof number)) return number;
  // getrandom() fails only before the kernel's pool is ready or on a
  // kernel without it; GLib's generator is seeded from /dev/urandom.
  return g_random_int();
}

void CTempFolder::PickName(bool wide) {
  if (systemTempPath.empty()) return;
  // "tmp" followed by hexadecimal digits in lower case: only the name is
  // lower case, since the directory above it may not be.
  char name[16];
  uint32_t number = RandomNumber();
  std::snprintf(name, sizeof name, "tmp%x", wide ? number : number & 0xFFFFu);
  std::string base = systemTempPath == "/" ? std::string() : systemTempPath;
  folderPath = base + "/" + name + "/";
}

bool CTempFolder::CreateFolder() {
  if (created) return true;
  int error = ENOENT;
  for (int attempt = 0; attempt < kMaxNameAttempts && !folderPath.empty(); ++attempt) {
    if (mkdir(WithoutTrailingSlash(folderPath).c_str(), 0700) == 0) {
      created = true;
      return true;
    }
    error = errno;
    // The name is someone else's (another viewer's, or squatted): the
    // folder is never shared, so draw another.
    if (error != EEXIST) break;
    PickName(attempt + 1 >= kShortNameAttempts);
  }
  char code[32];
  std::snprintf(code, sizeof code, "Exit code : %d", error);
  ShowMessage(std::string("Cannot create temp directory for EBook\n") + code, PromptIcon::kError,
              "Error");
  if (closeMainWindow) closeMainWindow();
  return false;
}

bool CTempFolder::IsExtracted(const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock);
  return extracted.find(name) != extracted.end();
}

bool CTempFolder::MakeSubfolders(const std::string& name) {
  if (!IsSafeEntryName(name)) return false;
  // A path the system cannot open could never hold the file: make none of
  // its folders.
  if (folderPath.size() + name.size() >= PATH_MAX) return false;
  if (!CreateFolder()) return false;
  size_t last = name.rfind('/');
  if (last == std::string::npos) return true;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (madeFolders.count(name.substr(0, last)) != 0) return true;
  }
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    std::string inside = name.substr(0, slash);
    {
      std::lock_guard<std::mutex> guard(lock);
      if (madeFolders.count(inside) != 0) continue;
    }
    std::string folder = folderPath + inside;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    std::lock_guard<std::mutex> guard(lock);
    madeFolders.insert(inside);
  }
  return true;
}

bool CTempFolder::ExtractEntry(const std::string& name, size_t length, const uint8_t* data) {
  if (!IsSafeEntryName(name)) return false;
  if (!CreateFolder()) return false;
  std::string path = folderPath + name;
  // O_NOFOLLOW: a link planted in the folder is never written through.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, length);
  if (close(fd) != 0) ok = false;
  if (!ok) {
    // A partial file is worse than none: the reader would see a cut page.
    unlink(path.c_str());
    return false;
  }
  std::lock_guard<std::mutex> guard(lock);
  extracted[name] = path;
  return true;
}

void CTempFolder::Cleanup() {
  {
    std::lock_guard<std::mutex> guard(lock);
    extracted.clear();
    madeFolders.clear();
  }
  if (!created) return;
  // The folder is the viewer's own (made with mode 0700), so whatever lies
  // in it goes: entries whose names made folders but no file, files a page
  // left, links (as links).
  RemoveTree(WithoutTrailingSlash(folderPath));
  struct stat info;
  if (lstat(WithoutTrailingSlash(folderPath).c_str(), &info) != 0 && errno == ENOENT) {
    created = false;
  }
}

std::string CTempFolder::FileUrl(const std::string& name) const {
  return TakeString(g_filename_to_uri((folderPath + name).c_str(), nullptr, nullptr));
}

}  // namespace qb
