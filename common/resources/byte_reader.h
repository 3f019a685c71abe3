// Little-endian reads over bytes held in memory that never go past the end,
// and the matching writers for building such bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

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

  std::optional<uint8_t> Byte(uint64_t offset) const {
    if (!Contains(offset, 1)) return std::nullopt;
    return data_[offset];
  }
  std::optional<uint16_t> Word(uint64_t offset) const {
    if (!Contains(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(Le(offset, 2));
  }
  std::optional<uint32_t> Dword(uint64_t offset) const {
    if (!Contains(offset, 4)) return std::nullopt;
    return static_cast<uint32_t>(Le(offset, 4));
  }
  std::optional<uint64_t> Qword(uint64_t offset) const {
    if (!Contains(offset, 8)) return std::nullopt;
    return Le(offset, 8);
  }

 private:
  uint64_t Le(uint64_t offset, int count) const {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | data_[offset + i];
    return value;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

inline void AppendWord(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendDword(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Overwrites the four bytes at offset, which the caller has already appended.
inline void StoreDword(std::vector<uint8_t>* out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace qb
