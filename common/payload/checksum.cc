#include "common/payload/checksum.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "common/payload/payload_format.h"
#include "common/platform/file.h"

namespace qb {

uint32_t ComputeFileChecksum(const std::string& path) {
  // zlib's crc32 over the whole range equals the byte-by-byte table loop.
  try {
    // Read in pieces: a start-up need not fault in and zero the whole range.
    File file(path, File::kModeRead | File::kShareDenyNone);
    std::array<uint8_t, 16384> piece;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t left = kChecksumLastOffset + 1;
    while (left > 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
      size_t got = file.Read(piece.data(), want);
      crc = crc32(crc, piece.data(), static_cast<uInt>(got));
      if (got < want) break;
      left -= got;
    }
    return static_cast<uint32_t>(crc);
  } catch (const FileException&) {
    return 0;
  }
}

}  // namespace qb
