/*
 * Checks the fixed-layout settings record and the clock it stamps. Encode must place each named
 * field as a little-endian DWORD at its offset and leave the reserved slots zero. Decode of a
 * shorter buffer must fill only the fields that buffer covers. LocalFileTimeNow must count
 * 100-nanosecond ticks since 1601.
 */
#include "common/payload/ebook_settings.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(EBookSettingsTest, FieldsSitAtTheirOffsets) {
  EBookSettings s;
  s.showAboutOnStart = 1;
  s.showToolbar = 0x11;
  s.btnHome = 0x22;
  s.btnExit = 0x33;
  s.buildTimeLow = 0x44556677;
  s.buildTimeHigh = 0x01D00000;
  s.integrateHelp = 0x55;
  s.stubCrc = 0xCAFEBABE;
  s.extractFromMemory = 0x66;
  s.showMenu = 0x77;
  auto bytes = s.Encode();
  auto dword = [&](size_t o) {
    // Assembles four bytes low byte first; the top byte is widened to uint32_t before the shift so
    // a value of 0x80 or more does not shift into the sign bit of int.
    return bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) | (uint32_t{bytes[o + 3]} << 24);
  };
  EXPECT_EQ(dword(0), 1u);
  EXPECT_EQ(dword(16), 0x11u);
  EXPECT_EQ(dword(36), 0x22u);
  EXPECT_EQ(dword(76), 0x33u);
  EXPECT_EQ(dword(84), 0x44556677u);
  EXPECT_EQ(dword(88), 0x01D00000u);
  EXPECT_EQ(dword(108), 0x55u);
  EXPECT_EQ(dword(120), 0xCAFEBABEu);
  EXPECT_EQ(dword(140), 0x66u);
  EXPECT_EQ(dword(148), 0x77u);
  // Offsets no set field covers must still encode as zero.
  for (size_t reserved : {20, 24, 28, 32, 80, 92, 96, 100, 104, 136, 144, 152}) {
    EXPECT_EQ(dword(reserved), 0u) << reserved;
  }
}

TEST(EBookSettingsTest, ShortRecordFillsOnlyItsOwnLength) {
  EBookSettings full;
  full.startMaximized = 1;
  full.stubCrc = 99;
  auto bytes = full.Encode();
  EBookSettings read;
  // Only the first 8 bytes: startMaximized falls within them, but stubCrc at offset 120 does not
  // and keeps its default of zero.
  read.Decode(bytes.data(), 8);
  EXPECT_EQ(read.startMaximized, 1u);
  EXPECT_EQ(read.stubCrc, 0u);
  read.Decode(bytes.data(), bytes.size());
  EXPECT_EQ(read.stubCrc, 99u);
}

TEST(EBookSettingsTest, BuildTimeIsAFileTimeCount) {
  // 2020-01-01 is 13,222,598,400 seconds after 1601-01-01; any local clock
  // of today lies well beyond it.
  uint64_t now = LocalFileTimeNow();
  // Lower bound is 13,222,598,400 seconds times 10,000,000 ticks per second; the upper bound of
  // 16e9 seconds rejects a count in a unit ten times finer.
  EXPECT_GT(now, 13222598400ULL * 10000000ULL);
  EXPECT_LT(now, 16000000000ULL * 10000000ULL);
}

}  // namespace
}  // namespace qb
