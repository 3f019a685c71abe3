#include "common/platform/replacing_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/platform/file.h"

namespace qb {

mode_t ModeForNewFile(mode_t mode_bits) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode_bits & ~mask;
}

mode_t ModeOfFile(const std::string& path, mode_t fallback) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

ReplacingFile::ReplacingFile(const std::string& target) : given_target_(target), target_(target) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(target.c_str(), nullptr), ::free);
  if (resolved != nullptr) target_ = resolved.get();
  size_t slash = target_.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (leaf.empty()) throw FileException(given_target_, ENOENT);
  std::string name = folder + "." + leaf + ".XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw FileException(given_target_, errno);
  ::close(fd);
  temp_path_ = name;
}

ReplacingFile::~ReplacingFile() {
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void ReplacingFile::Replace(mode_t mode) {
  if (::chmod(temp_path_.c_str(), mode) != 0) throw FileException(given_target_, errno);
  int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileException(given_target_, errno);
  int synced = ::fsync(fd);
  int sync_error = errno;
  ::close(fd);
  if (synced != 0 && sync_error != EINVAL) throw FileException(given_target_, sync_error);
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw FileException(target_, errno);
  temp_path_.clear();
}

}  // namespace qb
