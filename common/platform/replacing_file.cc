#include "common/platform/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "common/platform/file.h"

namespace qb {

namespace {

constexpr char kTempInfix[] = ".qbtmp-";
constexpr char kTempRandom[] = "XXXXXX";  // mkstemp's part of the name
// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

// The temporary files of the ReplacingFiles alive, for the signal handler:
// it may only read what is already there, so each slot holds a pointer to a
// ReplacingFile's own path, set after the path is complete and cleared
// before it changes. One program has a handful of these at most; a file
// without a slot is still removed on every other way out.
constexpr size_t kPendingSlots = 16;
std::atomic<const char*> g_pending[kPendingSlots];

void AddPending(const char* path) {
  for (auto& slot : g_pending) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void DropPending(const char* path) {
  for (auto& slot : g_pending) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

extern "C" void RemovePendingAndEnd(int sig) {
  // unlink, signal and raise are async-signal-safe.
  for (auto& slot : g_pending) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Holds back SIGINT, SIGTERM and SIGHUP for the life of a scope, so that a
// temporary file never exists on disk without its slot, or the other way
// round, when one of them comes.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// path with the links that name it followed as far as they go: to the file
// they finally name, which need not exist.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(static_cast<size_t>(st.st_size) + 1);
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) break;
    std::string named(buffer.data(), static_cast<size_t>(length));
    path = named[0] == '/' ? named : FolderOf(path) + named;
  }
  return path;
}

// Whether name is "<leaf>.qbtmp-<pid>-XXXXXX" of a process that has ended.
bool IsLeftover(const std::string& name, const std::string& leaf) {
  std::string prefix = leaf + kTempInfix;
  constexpr size_t kRandomLength = sizeof kTempRandom - 1;
  if (name.size() <= prefix.size() + kRandomLength + 1 || name.compare(0, prefix.size(), prefix)) {
    return false;
  }
  size_t dash = name.size() - kRandomLength - 1;
  if (name[dash] != '-' || dash == prefix.size()) return false;
  long long pid = 0;
  for (size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 1000000000) return false;
    pid = pid * 10 + (name[i] - '0');
  }
  for (size_t i = dash + 1; i < name.size(); ++i) {
    char c = name[i];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveLeftovers(const std::string& folder, const std::string& leaf) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsLeftover(name, leaf)) continue;
    struct stat st;
    if (::fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(dirfd(dir), name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

mode_t ModeForNewFile(mode_t mode_bits) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode_bits & ~mask;
}

mode_t ModeOfFile(const std::string& path, mode_t fallback) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

void RemoveTempFilesOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = RemovePendingAndEnd;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the program was started ignoring (nohup, a background job)
    // stays ignored: it ends nothing, so there is nothing to remove.
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

ReplacingFile::ReplacingFile(const std::string& target)
    : given_target_(target), target_(FollowLinks(target)) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &file_size_action_);
  try {
    Create();
  } catch (...) {
    ::sigaction(SIGXFSZ, &file_size_action_, nullptr);
    throw;
  }
}

void ReplacingFile::Create() {
  std::string folder = FolderOf(target_);
  std::string leaf = target_.substr(folder.size());
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw FileException(given_target_, EISDIR);
  }
  if (leaf.empty() || leaf == "." || leaf == "..") {
    throw FileException(given_target_, target_.empty() ? ENOENT : EISDIR);
  }
  RemoveLeftovers(folder, leaf);
  std::string name = folder + leaf + kTempInfix + std::to_string(::getpid()) + "-" + kTempRandom;
  TerminationSignalsHeld held;
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw FileException(given_target_, errno);
  ::close(fd);
  temp_path_ = name;
  AddPending(temp_path_.c_str());
}

ReplacingFile::~ReplacingFile() {
  if (!temp_path_.empty()) {
    TerminationSignalsHeld held;
    DropPending(temp_path_.c_str());
    ::unlink(temp_path_.c_str());
  }
  ::sigaction(SIGXFSZ, &file_size_action_, nullptr);
}

int ReplacingFile::CanReplace(const std::string& target) {
  try {
    ReplacingFile probe(target);
    return 0;
  } catch (const FileException& e) {
    return e.error();
  }
}

void ReplacingFile::Replace(mode_t mode, const std::function<void()>& whileFlushing) {
  if (::chmod(temp_path_.c_str(), mode) != 0) throw FileException(given_target_, errno);
  int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileException(given_target_, errno);
  int synced = 0;
  int sync_error = 0;
  if (!whileFlushing) {
    synced = ::fsync(fd);
    sync_error = errno;
  } else {
    std::future<void> flushed;
    try {
      flushed = std::async(std::launch::async, [fd, &synced, &sync_error] {
        synced = ::fsync(fd);
        sync_error = errno;
      });
      while (flushed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        whileFlushing();
      }
    } catch (...) {
      if (flushed.valid()) flushed.wait();
      ::close(fd);
      throw;
    }
    flushed.get();
  }
  ::close(fd);
  if (synced != 0 && sync_error != EINVAL) throw FileException(given_target_, sync_error);
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw FileException(target_, errno);
  // A signal between the rename and here only unlinks a name that is gone.
  DropPending(temp_path_.c_str());
  temp_path_.clear();
}

}  // namespace qb
