/*
 * Little-endian integer coding: fixed-width encoders and decoders, appenders that grow a byte
 * vector, and ByteReader accessors that decode only a range that Contains accepts.
 */
#include "common/platform/coding.h"

namespace qb {

namespace {

uint64_t DecodeLe(const uint8_t* src, int count) {
  uint64_t value = 0;
  // Walks from the last byte down, so the first byte ends up lowest: the bytes 34 12 decode to
  // 0x1234.
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | src[i];
  return value;
}

void EncodeLe(uint8_t* dst, uint64_t value, int count) {
  // Byte i takes bits 8i through 8i+7; bits above count bytes are dropped.
  for (int i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void EncodeWord(uint8_t* dst, uint16_t value) { EncodeLe(dst, value, 2); }
void EncodeDword(uint8_t* dst, uint32_t value) { EncodeLe(dst, value, 4); }

uint16_t DecodeWord(const uint8_t* src) { return static_cast<uint16_t>(DecodeLe(src, 2)); }
uint32_t DecodeDword(const uint8_t* src) { return static_cast<uint32_t>(DecodeLe(src, 4)); }
uint64_t DecodeQword(const uint8_t* src) { return DecodeLe(src, 8); }

void AppendWord(std::vector<uint8_t>* out, uint16_t value) {
  size_t at = out->size();
  // The vector is resized before data() is taken, since resizing may move its storage.
  out->resize(at + 2);
  EncodeWord(out->data() + at, value);
}

void AppendDword(std::vector<uint8_t>* out, uint32_t value) {
  size_t at = out->size();
  out->resize(at + 4);
  EncodeDword(out->data() + at, value);
}

std::optional<uint8_t> ByteReader::Byte(uint64_t offset) const {
  // Each accessor answers nullopt when Contains rejects the range, and decodes only otherwise.
  if (!Contains(offset, 1)) return std::nullopt;
  return data_[offset];
}

std::optional<uint16_t> ByteReader::Word(uint64_t offset) const {
  if (!Contains(offset, 2)) return std::nullopt;
  return DecodeWord(data_ + offset);
}

std::optional<uint32_t> ByteReader::Dword(uint64_t offset) const {
  if (!Contains(offset, 4)) return std::nullopt;
  return DecodeDword(data_ + offset);
}

std::optional<uint64_t> ByteReader::Qword(uint64_t offset) const {
  if (!Contains(offset, 8)) return std::nullopt;
  return DecodeQword(data_ + offset);
}

}  // namespace qb
