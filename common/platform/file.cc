/*
 * Wraps a POSIX descriptor in File and turns every failing system call into a FileException that
 * carries the path given to Open and the errno, or a fixed description when no errno fits. Open
 * maps the mode flags to open(2) flags and can check the file type and take a non-blocking lock.
 * Read and Write loop over partial transfers and EINTR. Two free helpers, which never throw, read
 * /proc/self/exe and the first bytes of a file.
 */
#include "common/platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qb {

FileException::FileException(std::string file_name, int error)
    : std::runtime_error(file_name + ": " + std::strerror(error)),
      file_name_(std::move(file_name)),
      error_(error) {}

FileException::FileException(std::string file_name, int error, std::string description)
    : std::runtime_error(file_name + ": " + description),
      file_name_(std::move(file_name)),
      error_(error),
      description_(std::move(description)) {}

std::string FileException::description() const {
  // An explicit description wins; otherwise the text is strerror of the stored number.
  return description_.empty() ? std::strerror(error_) : description_;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void File::Open(const std::string& path, unsigned flags) {
  Close();
  path_ = path;
  int oflags = O_CLOEXEC;
  // Read-write is tested first, so kModeWrite | kModeReadWrite opens with O_RDWR.
  if (flags & kModeReadWrite) {
    oflags |= O_RDWR;
  } else if (flags & kModeWrite) {
    oflags |= O_WRONLY;
  } else {
    oflags |= O_RDONLY;
  }
  if (flags & kModeCreate) oflags |= O_CREAT | O_TRUNC;
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; it is cleared again below
  // once the file is known to be regular.
  if (flags & kRegularOnly) oflags |= O_NONBLOCK;
  int fd = ::open(path.c_str(), oflags, 0666);
  if (fd < 0) Fail(errno);
  if (flags & kRegularOnly) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int error = errno;
      ::close(fd);
      Fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      // A folder keeps the system's own word for it.
      if (S_ISDIR(st.st_mode)) Fail(EISDIR);
      // Anything else that is not regular gets EINVAL with kNotRegularFile, since no system number
      // names it.
      throw FileException(path, EINVAL, kNotRegularFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (flags & kShareExclusive) {
    // A second writer gets EWOULDBLOCK instead of waiting or corrupting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      ::close(fd);
      Fail(error);
    }
  }
  struct stat st;
  // This runs for every mode, so even without kRegularOnly a folder opened for reading is refused
  // with EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(EISDIR);
  }
  fd_ = fd;
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // The descriptor is forgotten before close, so a close that throws cannot lead the destructor to
  // close it a second time.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0) Fail(EBADF);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // Zero means end of file, and the count so far is returned, which may be less than asked.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void File::ReadExact(void* buffer, size_t count) {
  // A short read is reported as an I/O error carrying the file name.
  if (Read(buffer, count) != count) Fail(EIO);
}

void File::Write(const void* buffer, size_t count) {
  if (fd_ < 0) Fail(EBADF);
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = ::write(fd_, in, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    in += n;
    count -= static_cast<size_t>(n);
  }
}

uint64_t File::Seek(int64_t offset, SeekOrigin origin) {
  if (fd_ < 0) Fail(EBADF);
  int whence = origin == kBegin ? SEEK_SET : origin == kCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) Fail(errno);
  return static_cast<uint64_t>(pos);
}

uint64_t File::GetPosition() const {
  if (fd_ < 0) Fail(EBADF);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) Fail(errno);
  return static_cast<uint64_t>(pos);
}

uint64_t File::GetLength() const {
  if (fd_ < 0) Fail(EBADF);
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno);
  return static_cast<uint64_t>(st.st_size);
}

void File::SetLength(uint64_t length) {
  if (fd_ < 0) Fail(EBADF);
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) Fail(errno);
}

void File::Flush() {
  if (fd_ < 0) Fail(EBADF);
  // EINVAL from fsync means the descriptor does not support syncing, such as a pipe, and is not
  // treated as a failure.
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
}

void File::Fail(int error) const { throw FileException(path_, error); }

std::string OwnExecutablePath() {
  std::vector<char> buffer(4096);
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A result that fills the whole buffer may be truncated, so it counts as unknown, like a failed
  // read.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ReadFileStart(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string bytes;
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    // A read error other than EINTR, or end of file, ends the loop with whatever bytes were
    // gathered.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace qb
