// The directory of an .ico file (resource_format.h draws it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/platform/coding.h"

namespace qb {

struct IcoEntry {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t bytesInRes = 0;
  uint32_t imageOffset = 0;
};

// The entries of an .ico file in file order; nullopt when the file ends
// before its directory does.
std::optional<std::vector<IcoEntry>> ReadIcoDirectory(const ByteReader& ico);

// The bytes of an entry's image: from its offset to the end of the file, so
// that a reader of the image can never pass the file's end.
ByteReader IcoImageBytes(const ByteReader& ico, const IcoEntry& entry);

}  // namespace qb
