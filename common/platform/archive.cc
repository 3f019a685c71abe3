/*
 * Implements the framework's buffered serialisation stream over a File. A storing archive collects
 * writes in a buffer and flushes them to the file. A loading archive fills the buffer from the
 * file and hands out integers, strings and tagged objects; its stream ends at the smaller of the
 * file length and load_limit, tracked as buffered bytes plus file_left_. After ReadFromMap,
 * ReadInPlace returns pointers into the map and seeks the file past those bytes. Class tags go
 * through ClassRegistry and a per-archive index map, which storing and loading must advance in the
 * same order.
 */
#include "common/platform/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/platform/coding.h"

namespace qb {

namespace {
// Larger reads and writes go straight to the file instead of the buffer.
bool Bypasses(size_t count, size_t buffer_size) { return count >= buffer_size; }

// Formats a tag as four uppercase hex digits for messages.
std::string Hex4(uint16_t v) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", v);
  return hex;
}
}  // namespace

ClassRegistry& ClassRegistry::Instance() {
  // A function-local static is built on first use, so a registration made from another static
  // initialiser still finds it.
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::Register(const ClassInfo* info) {
  // A name registered twice keeps its first ClassInfo; lookups compare names, not pointers.
  if (Find(info->name) == nullptr) classes_.push_back(info);
}

const ClassInfo* ClassRegistry::Find(const std::string& name) const {
  for (const ClassInfo* info : classes_) {
    if (name == info->name) return info;
  }
  return nullptr;
}

Archive::Archive(File& file, Mode mode, size_t buffer_size, uint64_t load_limit)
    : file_(file), mode_(mode), buffer_(std::max<size_t>(buffer_size, 16)) {
  if (mode_ == kLoad) {
    uint64_t length = file_.GetLength();
    uint64_t position = file_.GetPosition();
    // Example: a 1000-byte file at position 200 with load_limit 994 leaves a 794-byte stream; a
    // position past the limit leaves none.
    uint64_t limit = std::min(length, load_limit);
    file_left_ = limit > position ? limit - position : 0;
  }
}

void Archive::Fail(Status status) {
  // Only the first failure is kept, so status() names the root cause.
  if (status_.ok()) status_ = std::move(status);
}

// ---- storing ---------------------------------------------------------------

void Archive::Write(const void* data, size_t count) {
  if (mode_ != kStore) return Fail(Status::Error("archive: write on a loading archive"));
  if (!ok()) return;
  const auto* in = static_cast<const uint8_t*>(data);
  // Example with a 4096-byte buffer: at pos_ 4000, a 200-byte write flushes the 4000 bytes and is
  // copied to the buffer's front, leaving pos_ at 200; a write of 4096 or more after the flush
  // goes straight to the file.
  if (pos_ + count <= buffer_.size()) {
    std::memcpy(buffer_.data() + pos_, in, count);
    pos_ += count;
    return;
  }
  Flush();
  if (Bypasses(count, buffer_.size())) {
    file_.Write(in, count);
    // consumed_ counts bytes passed to the file, which keeps StreamOffset right after a bypass.
    consumed_ += count;
    return;
  }
  std::memcpy(buffer_.data(), in, count);
  pos_ = count;
}

void Archive::WriteByte(uint8_t v) { Write(&v, 1); }

void Archive::WriteWord(uint16_t v) {
  uint8_t b[2];
  EncodeWord(b, v);
  Write(b, 2);
}

void Archive::WriteDword(uint32_t v) {
  uint8_t b[4];
  EncodeDword(b, v);
  Write(b, 4);
}

void Archive::WriteCount(uint32_t count) {
  // Example: 10 is written as WORD 000A, and 70000 as FFFF then DWORD 00011170; 0xFFFF itself also
  // takes the escaped form.
  if (count < kCountEscape) {
    WriteWord(static_cast<uint16_t>(count));
  } else {
    WriteWord(kCountEscape);
    WriteDword(count);
  }
}

void Archive::WriteString(const std::string& s) {
  // Length prefix: BYTE below 0xFF; else FF + WORD below 0xFFFE; else
  // FF FF FF + DWORD. (FF FE FF would announce a wide string; we never
  // write one.)
  size_t n = s.size();
  if (n > UINT32_MAX) return Fail(Status::Error("archive: string too long"));
  // Example: a 300-byte string starts with the bytes FF 2C 01.
  if (n < 0xFF) {
    WriteByte(static_cast<uint8_t>(n));
  } else {
    WriteByte(0xFF);
    if (n < 0xFFFE) {
      WriteWord(static_cast<uint16_t>(n));
    } else {
      WriteWord(0xFFFF);
      WriteDword(static_cast<uint32_t>(n));
    }
  }
  Write(s.data(), n);
}

void Archive::WriteObject(Serializable& object) {
  const ClassInfo& info = object.GetClass();
  // A class already written in this archive is referred to by its index with kClassTag set.
  auto known = std::find_if(class_indexes_.begin(), class_indexes_.end(),
                            [&](const auto& e) { return e.first == &info; });
  if (known != class_indexes_.end()) {
    WriteWord(static_cast<uint16_t>(kClassTag | known->second));
  } else {
    // Keeps new class indexes below 0x7FFF, so a tag ORed with kClassTag stays below kNewClassTag.
    if (map_count_ + 1 >= 0x7FFF) return Fail(Status::Error("archive: too many classes"));
    size_t name_length = std::strlen(info.name);
    WriteWord(kNewClassTag);
    WriteWord(info.schema);
    WriteWord(static_cast<uint16_t>(name_length));
    Write(info.name, name_length);
    // The class takes the next index here and its object the one after. For the first object of a
    // new class, the class is 1 and the object 2; a second object of that class writes 8001 and
    // takes 3.
    class_indexes_.emplace_back(&info, ++map_count_);
  }
  ++map_count_;  // the object's own index
  // depth_ lets a Serialize implementation tell, through ObjectDepth, whether it was called for a
  // nested object.
  ++depth_;
  object.Serialize(*this);
  --depth_;
}

void Archive::Flush() {
  // Nothing is written after a failure, and a loading archive has nothing to flush.
  if (mode_ != kStore || pos_ == 0 || !ok()) return;
  file_.Write(buffer_.data(), pos_);
  consumed_ += pos_;
  pos_ = 0;
}

void Archive::Close() {
  if (mode_ == kStore) Flush();
}

// ---- loading ---------------------------------------------------------------

uint64_t Archive::BytesLeft() const {
  if (mode_ != kLoad) return 0;
  return (end_ - pos_) + file_left_;
}

bool Archive::RequireBytes(uint64_t count, const char* what) {
  if (!ok()) return false;
  // Checking before allocation makes a corrupt length fail instead of allocating for it.
  if (count <= BytesLeft()) return true;
  Malformed("archive: " + std::string(what) + " " + std::to_string(count) + " at offset " +
            std::to_string(StreamOffset()) + " runs past the end of the stream (" +
            std::to_string(BytesLeft()) + " bytes left)");
  return false;
}

void Archive::Truncated(size_t wanted) {
  Malformed("archive: stream ends early at offset " + std::to_string(StreamOffset()) + " (" +
            std::to_string(wanted) + " more bytes wanted)");
}

void Archive::ReadFromMap(const uint8_t* file_bytes, uint64_t size) {
  if (mode_ != kLoad) return Fail(Status::Error("archive: map on a storing archive"));
  // The remaining stream, from position through file_left_ more bytes, must lie in the map, or
  // pointers handed out later would run past it.
  uint64_t position = file_.GetPosition();
  // Nothing is buffered yet, so the next byte is the file's position.
  if (pos_ != end_ || position > size || file_left_ > size - position) {
    return Fail(
        Status::Error("archive: the map does not cover the stream of " + file_.GetFilePath()));
  }
  // From here on, map_pos_ follows the file position; ReadSource and ReadInPlace advance it with
  // the file.
  map_ = file_bytes;
  map_pos_ = position;
}

size_t Archive::ReadSource(void* out, size_t count) {
  // The stream's own bytes come from the file even when it is mapped: read
  // through the map, each object's few bytes would bring the pages around
  // them into the process (the kernel maps neighbours on every fault), and
  // a directory of large items would make the whole map resident.
  size_t got = file_.Read(out, count);
  // Advancing by what was actually read keeps map_pos_ aligned with the file after a short read.
  map_pos_ += got;
  return got;
}

const uint8_t* Archive::ReadInPlace(size_t count) {
  if (mode_ != kLoad) {
    Fail(Status::Error("archive: read on a storing archive"));
    return nullptr;
  }
  if (map_ == nullptr || !ok()) return nullptr;
  if (count > BytesLeft()) {
    Truncated(count);
    return nullptr;
  }
  size_t buffered = end_ - pos_;
  // The buffer holds the file bytes just before map_pos_.
  const uint8_t* at = map_ + map_pos_ - buffered;
  // Example: with 10 bytes buffered, a 4-byte request returns a pointer 10 bytes before map_pos_
  // and moves pos_ by 4. A 100-byte request uses the 10 buffered bytes, empties the buffer and
  // seeks the file 90 bytes on.
  if (count <= buffered) {
    pos_ += count;
    return at;
  }
  // The whole buffer, read or not, goes into consumed_, and the 90-style remainder is added after
  // the seek, so StreamOffset moves by exactly count.
  consumed_ += end_;
  pos_ = end_ = 0;
  uint64_t rest = count - buffered;
  // Seeking instead of reading keeps the item's bytes out of file reads; its pages are touched
  // only when the caller uses the pointer.
  file_.Seek(static_cast<int64_t>(rest), File::kCurrent);
  map_pos_ += rest;
  file_left_ -= rest;
  consumed_ += rest;
  return at;
}

bool Archive::FillBuffer() {
  // Keep unread bytes at the front, then top up from the file.
  size_t keep = end_ - pos_;
  // memmove is used because the kept bytes may overlap their new place.
  std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
  consumed_ += pos_;
  pos_ = 0;
  end_ = keep;
  // Never reads past the stream's end, so bytes beyond load_limit are never buffered.
  size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - keep, file_left_));
  size_t got = ReadSource(buffer_.data() + keep, want);
  end_ += got;
  file_left_ -= got;
  // file_left_ was measured at construction, so a shorter read means the file shrank.
  if (got == want) return true;
  // The file is shorter than when the archive started.
  Fail(Status::IoError(file_.GetFilePath(), std::strerror(EIO)));
  return false;
}

void Archive::Read(void* data, size_t count) {
  auto* out = static_cast<uint8_t*>(data);
  if (mode_ != kLoad) Fail(Status::Error("archive: read on a storing archive"));
  // A read past the stream fails as truncation before anything is copied. After any failure the
  // output is zeroed, so callers get defined values.
  if (ok() && count > BytesLeft()) Truncated(count);
  if (!ok()) {
    std::memset(out, 0, count);
    return;
  }
  size_t buffered = end_ - pos_;
  if (count <= buffered) {
    std::memcpy(out, buffer_.data() + pos_, count);
    pos_ += count;
    return;
  }
  std::memcpy(out, buffer_.data() + pos_, buffered);
  pos_ += buffered;
  out += buffered;
  count -= buffered;
  // Example with a 4096-byte buffer: with 10 bytes buffered, a 5000-byte read copies those 10 and
  // reads the other 4990 straight into the caller's memory. The buffer is emptied first to keep
  // the stream offset right.
  if (Bypasses(count, buffer_.size())) {
    consumed_ += pos_;
    pos_ = end_ = 0;
    size_t got = ReadSource(out, count);
    if (got != count) {
      std::memset(out + got, 0, count - got);
      return Fail(Status::IoError(file_.GetFilePath(), std::strerror(EIO)));
    }
    file_left_ -= count;
    consumed_ += count;
    return;
  }
  // A smaller remainder refills the emptied buffer; BytesLeft already guaranteed that count bytes
  // will come.
  if (!FillBuffer()) {
    std::memset(out, 0, count);
    return;
  }
  std::memcpy(out, buffer_.data() + pos_, count);
  pos_ += count;
}

uint8_t Archive::ReadByte() {
  uint8_t b;
  Read(&b, 1);
  return b;
}

uint16_t Archive::ReadWord() {
  uint8_t b[2];
  Read(b, 2);
  return DecodeWord(b);
}

uint32_t Archive::ReadDword() {
  uint8_t b[4];
  Read(b, 4);
  return DecodeDword(b);
}

uint32_t Archive::ReadCount() {
  // Any WORD other than the escape is the count itself; the escape is followed by a DWORD count.
  uint16_t w = ReadWord();
  if (w != kCountEscape) return w;
  return ReadDword();
}

std::string Archive::ReadString() {
  uint64_t start = StreamOffset();
  uint32_t n = ReadByte();
  if (n == 0xFF) {
    n = ReadWord();
    // After the FF byte, FFFE marks a wide string and FFFF a DWORD length.
    if (n == 0xFFFE) {
      Malformed("archive: wide string at offset " + std::to_string(start) + " is not supported");
      return std::string();
    }
    if (n == 0xFFFF) n = ReadDword();
  }
  // The length is checked against the bytes left before the string is allocated.
  if (!RequireBytes(n, "string length")) return std::string();
  std::string s(n, '\0');
  Read(s.data(), n);
  return s;
}

std::unique_ptr<Serializable> Archive::ReadObject(const ClassInfo* required) {
  uint64_t at = StreamOffset();
  uint16_t tag = ReadWord();
  // Nothing after a failed tag read is trusted.
  if (!ok()) return nullptr;
  const ClassInfo* info = nullptr;
  if (tag == kNewClassTag) {
    uint16_t schema = ReadWord();
    uint16_t length = ReadWord();
    if (!RequireBytes(length, "class name length")) return nullptr;
    std::string name(length, '\0');
    Read(name.data(), length);
    if (!ok()) return nullptr;
    info = ClassRegistry::Instance().Find(name);
    if (info == nullptr) {
      Malformed("archive: unknown class \"" + name + "\" at offset " + std::to_string(at));
      return nullptr;
    }
    if (schema != info->schema) {
      Malformed("archive: class " + name + " has schema " + std::to_string(schema) + ", expected " +
                std::to_string(info->schema));
      return nullptr;
    }
    // The new class takes the next index before its object does, in the same order as WriteObject.
    class_indexes_.emplace_back(info, ++map_count_);
  } else if (tag & kClassTag) {
    // The index must name a class this archive has already seen; an object's index names no class
    // and is refused.
    uint32_t index = tag & ~kClassTag;
    auto known = std::find_if(class_indexes_.begin(), class_indexes_.end(),
                              [&](const auto& e) { return e.second == index; });
    if (known == class_indexes_.end()) {
      Malformed("archive: tag 0x" + Hex4(tag) + " at offset " + std::to_string(at) +
                " names no class");
      return nullptr;
    }
    info = known->first;
  } else {
    // Null objects, back-references and big-index tags never occur in our
    // files.
    Malformed("archive: unexpected object tag 0x" + Hex4(tag) + " at offset " + std::to_string(at));
    return nullptr;
  }
  // When a class is required, any other class is refused, even a registered one.
  if (required != nullptr && info != required) {
    Malformed("archive: found " + std::string(info->name) + " at offset " + std::to_string(at) +
              " where " + required->name + " belongs");
    return nullptr;
  }
  // The object's own index, counted even though nothing refers back to objects.
  ++map_count_;
  std::unique_ptr<Serializable> object = info->create();
  ++depth_;
  object->Serialize(*this);
  --depth_;
  // A failure inside the nested Serialize drops the partly read object.
  if (!ok()) return nullptr;
  return object;
}

}  // namespace qb
