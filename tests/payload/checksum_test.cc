/*
 * Checks ComputeFileChecksum against a table-driven reference loop. The checksum covers bytes 0
 * through 250000 inclusive of a file, or the whole file if it is shorter, and a missing file gives
 * zero.
 */
#include "common/payload/checksum.h"

#include <gtest/gtest.h>

#include "common/payload/payload_format.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

// The byte-by-byte table loop the integrity value is defined by.
uint32_t ReferenceCrc(const Bytes& bytes, size_t count) {
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  uint32_t crc = 0xFFFFFFFFu;
  // Stops at count bytes or at the end of the data, whichever comes first, so the same loop serves
  // both short and long files.
  for (size_t i = 0; i < count && i < bytes.size(); ++i) {
    crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131) ^ (i >> 7));
  return b;
}

TEST(ChecksumTest, CoversOffsetsZeroTo250000Inclusive) {
  test::TempDir dir;
  std::string path = dir.File("stub");
  Bytes bytes = Pattern(300000);
  test::WriteFileBytes(path, bytes);
  uint32_t crc = ComputeFileChecksum(path);
  EXPECT_EQ(crc, ReferenceCrc(bytes, 250001));

  Bytes after = bytes;
  // Byte 250001 lies just past the covered range, so changing it and appending a byte must leave
  // the value unchanged.
  after[250001] ^= 0xFF;
  after.push_back(7);
  test::WriteFileBytes(path, after);
  EXPECT_EQ(ComputeFileChecksum(path), crc);

  Bytes at_end = bytes;
  at_end[250000] ^= 0xFF;
  test::WriteFileBytes(path, at_end);
  EXPECT_NE(ComputeFileChecksum(path), crc);
}

TEST(ChecksumTest, ShortFileIsCoveredWholeAndMissingFileGivesZero) {
  test::TempDir dir;
  Bytes bytes = Pattern(1000);
  test::WriteFileBytes(dir.File("short"), bytes);
  EXPECT_EQ(ComputeFileChecksum(dir.File("short")), ReferenceCrc(bytes, bytes.size()));
  // A missing file must give 0 rather than an error.
  EXPECT_EQ(ComputeFileChecksum(dir.File("missing")), 0u);
}

}  // namespace
}  // namespace qb
