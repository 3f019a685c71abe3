// Little-endian coding and the bounded reader.
#include "common/platform/coding.h"

#include <gtest/gtest.h>

#include <vector>

namespace qb {
namespace {

TEST(CodingTest, AppendWritesLowByteFirstAndDecodeReadsItBack) {
  std::vector<uint8_t> bytes;
  AppendWord(&bytes, 0x484B);
  AppendDword(&bytes, 0xDEADBEEF);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x4B, 0x48, 0xEF, 0xBE, 0xAD, 0xDE}));
  // Decode works on a raw pointer at any offset, here on the dword starting at byte 2.
  EXPECT_EQ(DecodeWord(bytes.data()), 0x484B);
  EXPECT_EQ(DecodeDword(bytes.data() + 2), 0xDEADBEEFu);
  EncodeDword(bytes.data(), 0x01020304);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
}

TEST(CodingTest, ReaderAnswersNothingPastTheEnd) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ByteReader reader(bytes);
  // Qword(1) takes indexes 1 to 8, so its highest byte is the last element, 9.
  EXPECT_EQ(reader.Qword(1), 0x0908070605040302u);
  EXPECT_EQ(reader.Dword(5), 0x09080706u);
  // Dword(6) would need indexes 6 to 9 of a nine-byte vector, so it answers an empty optional
  // instead of reading past the end.
  EXPECT_FALSE(reader.Dword(6).has_value());
  EXPECT_FALSE(reader.Qword(2).has_value());
  EXPECT_FALSE(reader.Byte(9).has_value());
  EXPECT_EQ(reader.Slice(7, 2).Word(0), 0x0908);
  // A slice that runs past the end comes back with size 0.
  EXPECT_EQ(reader.Slice(8, 2).size(), 0u);
}

}  // namespace
}  // namespace qb
