#include "common/payload/checksum.h"

#include <zlib.h>

#include <vector>

#include "common/payload/payload_format.h"
#include "common/platform/file.h"

namespace qb {

uint32_t ComputeFileChecksum(const std::string& path) {
  // zlib's crc32 over the whole range equals the byte-by-byte table loop.
  try {
    File file(path, File::kModeRead | File::kShareDenyNone);
    std::vector<uint8_t> bytes(kChecksumLastOffset + 1);
    size_t got = file.Read(bytes.data(), bytes.size());
    uLong crc = crc32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(got)));
  } catch (const FileException&) {
    return 0;
  }
}

}  // namespace qb
