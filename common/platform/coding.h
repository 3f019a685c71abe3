// Little-endian integers in bytes: every format this program reads or writes
// (the payload, the project file, the settings record, icon resources) keeps
// its numbers low byte first. Encode/Decode work on bytes the caller has
// checked; Append grows a buffer; ByteReader checks every read against the
// end of what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

void EncodeWord(uint8_t* dst, uint16_t value);
void EncodeDword(uint8_t* dst, uint32_t value);

uint16_t DecodeWord(const uint8_t* src);
uint32_t DecodeDword(const uint8_t* src);
uint64_t DecodeQword(const uint8_t* src);

void AppendWord(std::vector<uint8_t>* out, uint16_t value);
void AppendDword(std::vector<uint8_t>* out, uint32_t value);

// Reads over bytes held in memory that never go past the end.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // True when the count bytes from offset on all lie inside.
  bool Contains(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  // The count bytes from offset on, or nullptr when they do not all lie inside.
  const uint8_t* At(uint64_t offset, uint64_t count) const {
    return Contains(offset, count) ? data_ + offset : nullptr;
  }
  // The bytes from offset on, count of them, as a reader of their own; an
  // empty reader when they do not all lie inside.
  ByteReader Slice(uint64_t offset, uint64_t count) const {
    return Contains(offset, count) ? ByteReader(data_ + offset, static_cast<size_t>(count))
                                   : ByteReader();
  }

  std::optional<uint8_t> Byte(uint64_t offset) const;
  std::optional<uint16_t> Word(uint64_t offset) const;
  std::optional<uint32_t> Dword(uint64_t offset) const;
  std::optional<uint64_t> Qword(uint64_t offset) const;

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qb
