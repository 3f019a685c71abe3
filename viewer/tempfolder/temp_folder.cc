#include "viewer/tempfolder/temp_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"

namespace qb {

namespace {

// Folder names carry 16 bits of the random number, so after this many taken
// names every other one has been tried too.
constexpr int kMaxNameAttempts = 0x10000;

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

CTempFolder::CTempFolder() : CTempFolder(static_cast<unsigned>(std::time(nullptr))) {}

CTempFolder::CTempFolder(unsigned seed) {
  std::srand(seed);
  std::string temp = SystemTempDirectory();
  if (temp.empty()) return;
  // The long form of the path: links and "." or ".." resolved. A path that
  // cannot be resolved is kept as it was.
  char resolved[PATH_MAX];
  systemTempPath = realpath(temp.c_str(), resolved) != nullptr ? resolved : temp;
  systemTempPath = WithoutTrailingSlash(systemTempPath);
  PickName();
}

void CTempFolder::PickName() {
  if (systemTempPath.empty()) return;
  // "tmp" followed by the unique number's low 16 bits in lower-case hex:
  // only the name is lower case, since the directory above it may not be.
  char name[16];
  std::snprintf(name, sizeof name, "tmp%x", static_cast<unsigned>(std::rand() + 1) & 0xFFFFu);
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
    if (error != EEXIST) break;
    PickName();
  }
  char code[32];
  std::snprintf(code, sizeof code, "Exit code : %d", error);
  ShowMessage(std::string("Cannot create temp directory for EBook\n") + code, PromptIcon::kError,
              "Error");
  if (closeMainWindow) closeMainWindow();
  return false;
}

bool CTempFolder::IsExtracted(const std::string& name) const {
  return extracted.find(name) != extracted.end();
}

bool CTempFolder::MakeSubfolders(const std::string& name) {
  if (!IsSafeEntryName(name)) return false;
  if (!CreateFolder()) return false;
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    std::string folder = folderPath + name.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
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
  extracted[name] = path;
  return true;
}

void CTempFolder::RemoveEmptyFolders(const std::string& name) {
  std::string folder = name;
  for (size_t slash = folder.rfind('/'); slash != std::string::npos; slash = folder.rfind('/')) {
    folder.resize(slash);
    if (rmdir((folderPath + folder).c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST)) {
      break;
    }
  }
}

void CTempFolder::Cleanup() {
  for (const auto& [name, path] : extracted) {
    unlink(path.c_str());
    RemoveEmptyFolders(name);
  }
  extracted.clear();
  if (created && rmdir(WithoutTrailingSlash(folderPath).c_str()) == 0) created = false;
}

std::string CTempFolder::FileUrl(const std::string& name) const {
  return TakeString(g_filename_to_uri((folderPath + name).c_str(), nullptr, nullptr));
}

}  // namespace qb
