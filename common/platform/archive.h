// Archive: the framework's serialisation stream over a File.
//
// Integers are little-endian and written byte by byte. Counts and strings use
// the framework's variable-length prefixes; objects are preceded by tags that
// refer to an index map numbered from 1 in stream order:
//
//   new class:      FF FF | schema WORD | name length WORD | name (ASCII)
//   known class:    (0x8000 | class index) WORD
//
// Each new class and each object takes the next index. These are the only two
// tag forms our files contain, so a loader refuses every other form.
//
// The first failure sticks (status()): malformed input, a stream that ends
// early, a call that does not fit the archive's mode. From then on reads give
// zeros, empty strings and no objects, and writes do nothing, so a caller
// checks status() once at its end, and before a loop or an allocation whose
// size came from the stream. The File underneath throws FileException on a
// system failure; the archive's callers turn that into a Status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/file.h"
#include "common/platform/status.h"

namespace qb {

class Serializable;

// Run-time class of a serialisable object: its name as written in files, its
// schema and a factory for loading.
struct ClassInfo {
  const char* name;
  uint16_t schema;
  std::function<std::unique_ptr<Serializable>()> create;
};

class Serializable {
 public:
  virtual ~Serializable() = default;
  virtual const ClassInfo& GetClass() const = 0;
  virtual void Serialize(class Archive& ar) = 0;
};

// The classes an archive may create while loading, looked up by name.
class ClassRegistry {
 public:
  static ClassRegistry& Instance();
  void Register(const ClassInfo* info);
  const ClassInfo* Find(const std::string& name) const;

 private:
  std::vector<const ClassInfo*> classes_;
};

class Archive {
 public:
  enum Mode { kLoad, kStore };
  static constexpr size_t kDefaultBufferSize = 4096;
  static constexpr uint16_t kNewClassTag = 0xFFFF;
  static constexpr uint16_t kClassTag = 0x8000;
  static constexpr uint16_t kCountEscape = 0xFFFF;

  // A loading archive reads from the file's current position up to
  // load_limit (an absolute offset; default: the end of the file). Bytes
  // beyond it are never read and count as missing.
  Archive(File& file, Mode mode, size_t buffer_size = kDefaultBufferSize,
          uint64_t load_limit = UINT64_MAX);
  // Storing archives must be Close()d; the destructor only drops the buffer
  // so that a failed store never throws from a destructor.
  ~Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsLoading() const { return mode_ == kLoad; }
  bool IsStoring() const { return mode_ == kStore; }

  // The first failure, or ok.
  const Status& status() const { return status_; }
  bool ok() const { return status_.ok(); }
  // Records a failure found by the archive's caller (a count that cannot
  // be right), unless one is recorded already.
  void Fail(Status status);

  // Storing.
  void Write(const void* data, size_t count);
  void WriteByte(uint8_t v);
  void WriteWord(uint16_t v);
  void WriteDword(uint32_t v);
  void WriteCount(uint32_t count);
  void WriteString(const std::string& s);
  void WriteObject(Serializable& object);
  void Flush();  // writes the buffer to the file
  void Close();  // Flush for storing archives; loading archives just stop

  // Loading.
  void Read(void* data, size_t count);
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadDword();
  uint32_t ReadCount();
  std::string ReadString();
  // Reads one tagged object; when required is given, the object must be of
  // exactly that class. The object is created and its Serialize is called.
  // Null once the archive has failed.
  std::unique_ptr<Serializable> ReadObject(const ClassInfo* required = nullptr);

  // Loading from a file that is also mapped whole at file_bytes (size
  // bytes): ReadInPlace can then hand out bytes where they lie in the map
  // without copying them, and steps over them in the file. The map must
  // stay until every pointer it gave out is gone.
  void ReadFromMap(const uint8_t* file_bytes, uint64_t size);
  // The next count bytes where they lie in the map, stepped over; null (and
  // nothing read) when the archive does not read from a map or has failed
  // (fewer bytes left fail it as Read does).
  const uint8_t* ReadInPlace(size_t count);

  // Bytes that can still be read before the end of the stream.
  uint64_t BytesLeft() const;
  // Fails the archive (and answers false) unless count bytes are left;
  // used before allocating for a length or a count that came from the
  // stream. what names the field.
  bool RequireBytes(uint64_t count, const char* what);
  // Offset of the next byte to read or write, relative to where the archive
  // started; used in messages.
  uint64_t StreamOffset() const { return consumed_ + (pos_); }
  // How many objects are being loaded or stored inside each other right now
  // (0 while the caller serialises a root directly).
  int ObjectDepth() const { return depth_; }

 private:
  // Tops the buffer up from the file; false (the archive failed) when the
  // file gives fewer bytes than it had.
  bool FillBuffer();
  // Reads count bytes from the file, keeping track of where they lie in
  // the map; answers how many it got.
  size_t ReadSource(void* out, size_t count);
  void Truncated(size_t wanted);
  void Malformed(std::string message) { Fail(Status::Corruption(std::move(message))); }

  File& file_;
  Mode mode_;
  Status status_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;          // next byte in buffer_
  size_t end_ = 0;          // valid bytes in buffer_ (loading)
  uint64_t consumed_ = 0;   // stream bytes before buffer_[0]
  uint64_t file_left_ = 0;  // loading: bytes in the file not yet buffered
  int depth_ = 0;
  const uint8_t* map_ = nullptr;  // the whole file, when reading from a map
  uint64_t map_pos_ = 0;          // file offset of the next byte read from the file
  // The index map: every class and every object takes the next index; only
  // the classes need to be found again.
  uint32_t map_count_ = 0;
  std::vector<std::pair<const ClassInfo*, uint32_t>> class_indexes_;
};

}  // namespace qb
