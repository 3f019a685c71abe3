// RAII file over a POSIX descriptor. Every failure throws FileException with
// the file name and errno, so callers can show "prefix\nsystem description".
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qb {

class FileException : public std::runtime_error {
 public:
  FileException(std::string file_name, int error);
  // A failure the system has no error number for, told in description.
  FileException(std::string file_name, int error, std::string description);

  const std::string& file_name() const { return file_name_; }
  int error() const { return error_; }
  // The system's description of error() (strerror).
  std::string description() const;

 private:
  std::string file_name_;
  int error_;
  std::string description_;
};

// What a File opened with kRegularOnly reports for anything else (a FIFO,
// a device, a socket).
inline constexpr char kNotRegularFile[] = "not a regular file";

class File {
 public:
  // Open modes, combined with |.
  enum OpenFlags : unsigned {
    kModeRead = 0x0,
    kModeWrite = 0x1,
    kModeReadWrite = 0x2,
    kModeCreate = 0x1000,    // create, truncating an existing file
    kShareExclusive = 0x10,  // advisory lock: one writer per file
    kShareDenyNone = 0x40,   // no lock
    // Opens without waiting (a FIFO would wait for a writer) and takes only
    // a regular file: anything else throws with kNotRegularFile.
    kRegularOnly = 0x2000,
  };
  enum SeekOrigin { kBegin = 0, kCurrent = 1, kEnd = 2 };

  File() = default;
  File(const std::string& path, unsigned flags) { Open(path, flags); }
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Open(const std::string& path, unsigned flags);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to count bytes; returns fewer only at the end of the file.
  size_t Read(void* buffer, size_t count);
  // Reads exactly count bytes or throws (EIO-like: end of file reached).
  void ReadExact(void* buffer, size_t count);
  void Write(const void* buffer, size_t count);

  uint64_t Seek(int64_t offset, SeekOrigin origin);
  uint64_t GetPosition() const;
  uint64_t GetLength() const;
  void SetLength(uint64_t length);
  void Flush();

  const std::string& GetFilePath() const { return path_; }

 protected:
  [[noreturn]] void Fail(int error) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// The running program's own file, read from /proc/self/exe; empty when the
// system does not say.
std::string OwnExecutablePath();

// Up to limit bytes from the start of the file at path; empty when it cannot
// be opened. Opened without blocking, so that a FIFO named like a page does
// not make the caller wait for a writer.
std::string ReadFileStart(const std::string& path, size_t limit);

}  // namespace qb
