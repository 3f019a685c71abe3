/*
 * Checks the functions that read, decode, convert and vet the DIB images stored inside icons,
 * using pattern icons from the fixtures. Each case encodes an icon with test::EncodeDib and feeds
 * the bytes to ReadIconDibLayout, DecodeIconDib, ConvertIconDib or IsIconDibInForm through a
 * ByteReader. Decoded RGBA is compared with test::ExpectedRgba. Conversion targets a single form:
 * 32x32, header height 64, 8 bits, 2216 bytes. Damaged, unsupported and cut-short inputs must be
 * refused by every entry point.
 */
#include "common/resources/icon_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "tests/resources/icon_fixtures.h"

namespace qb {
namespace {

using test::Bytes;

// One encoded image shape. totalSize is the exact DIB length expected from EncodeDib.
struct Kind {
  int side;
  int bitCount;
  // A nonzero value gives a short palette, as in the 20- and 10-colour rows.
  uint32_t paletteEntries;  // 0: all 2^bitCount
  size_t totalSize;
};

// Sizes follow from header 40 + palette + colour rows + mask rows.
const Kind kKinds[] = {
    {32, 8, 0, 2216},
    {16, 8, 0, 1384},
    {32, 8, 20, 40 + 80 + 1024 + 128},
    {32, 4, 0, 744},
    {32, 4, 10, 40 + 40 + 512 + 128},
    {16, 4, 0, 296},
    {32, 1, 0, 304},
    {32, 24, 0, 3240},
    {32, 32, 0, 4264},
};

// For 32x32 at 8 bits the size is 40 + 256*4 palette + 32*32 index bytes + 32 mask rows of 4
// padded bytes, which is 40 + 1024 + 1024 + 128 = 2216. The layout and the decoded image must both
// report the side, not the header's doubled height.
TEST(IconImageTest, LayoutAndPixelsOfEveryKind) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(testing::Message() << kind.side << "x" << kind.side << " " << kind.bitCount
                                    << " bits, palette " << kind.paletteEntries);
    test::TestIcon icon = test::PatternIcon(kind.side, kind.bitCount, kind.paletteEntries, 3);
    Bytes dib = test::EncodeDib(icon);
    ASSERT_EQ(dib.size(), kind.totalSize);
    auto layout = ReadIconDibLayout(ByteReader(dib));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->totalSize, kind.totalSize);
    EXPECT_EQ(layout->width, kind.side);
    EXPECT_EQ(layout->height, kind.side);
    auto image = DecodeIconDib(ByteReader(dib));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, kind.side);
    EXPECT_EQ(image->height, kind.side);
    EXPECT_EQ(image->rgba, test::ExpectedRgba(icon));
  }
}

// With the top byte of every pixel cleared the alpha channel is all zero, so the decoder must take
// transparency from the AND mask. Masked pixels get alpha 0 and the rest 255.
TEST(IconImageTest, ThirtyTwoBitImageWithoutAlphaUsesItsMask) {
  test::TestIcon icon = test::PatternIcon(32, 32);
  for (uint32_t& p : icon.pixels) p &= 0x00FFFFFF;
  auto image = DecodeIconDib(ByteReader(test::EncodeDib(icon)));
  ASSERT_TRUE(image);
  for (size_t i = 0; i < icon.transparent.size(); ++i) {
    ASSERT_EQ(image->rgba[i * 4 + 3], icon.transparent[i] ? 0 : 255) << i;
  }
}

// Only the 32x32 indexed kinds are eligible, since conversion neither scales nor is tested here
// for true colour.
TEST(IconImageTest, IndexedImagesConvertToThe8BitFormKeepingEveryPixel) {
  for (const Kind& kind : kKinds) {
    if (kind.side != 32 || kind.bitCount > 8) continue;
    SCOPED_TRACE(testing::Message() << kind.bitCount << " bits, palette " << kind.paletteEntries);
    test::TestIcon icon = test::PatternIcon(32, kind.bitCount, kind.paletteEntries, 5);
    Bytes dib = test::EncodeDib(icon);
    auto converted = ConvertIconDib(ByteReader(dib), 32, 64, 8, 2216);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 2216u);
    ByteReader out(*converted);
    EXPECT_EQ(*out.Dword(0), 40u);
    EXPECT_EQ(*out.Dword(4), 32u);
    // The header height is twice the side because it counts the colour rows and the mask rows.
    EXPECT_EQ(*out.Dword(8), 64u);
    EXPECT_EQ(*out.Word(12), 1);
    EXPECT_EQ(*out.Word(14), 8);
    EXPECT_EQ(*out.Dword(16), 0u);
    EXPECT_TRUE(IsIconDibInForm(out, 32, 64, 8, 2216));
    // Palette: the source's colours first, black after them.
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t* entry = out.At(40 + 4 * i, 4);
      if (i < icon.palette.size()) {
        EXPECT_EQ(entry[0], icon.palette[i].blue);
        EXPECT_EQ(entry[2], icon.palette[i].red);
      } else {
        EXPECT_EQ(entry[0] | entry[1] | entry[2], 0) << i;
      }
    }
    // Every pixel keeps its palette index; the mask is the source's.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Rows are stored bottom-up, so pixel (x, y) sits at 40 + 1024 + 32*(31-y) + x. Pixel (0,
        // 0), for example, is at 2056.
        ASSERT_EQ(*out.Byte(40 + 1024 + 32 * (31 - y) + x), icon.pixels[32 * y + x])
            << x << "," << y;
      }
    }
    // The last 128 bytes are the 32 mask rows, and they must be copied unchanged.
    EXPECT_TRUE(std::equal(dib.end() - 128, dib.end(), converted->end() - 128));
    EXPECT_EQ(DecodeIconDib(out)->rgba, test::ExpectedRgba(icon));
  }
}

// True-colour sources are mapped onto a fixed palette, and their alpha channel becomes the mask.
TEST(IconImageTest, TrueColourImagesConvertToTheFixedPaletteWithAlphaAsMask) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    test::TestIcon icon = test::PatternIcon(32, bits, 0, 9);
    auto converted = ConvertIconDib(ByteReader(test::EncodeDib(icon)), 32, 64, 8, 2216);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(IsIconDibInForm(ByteReader(*converted), 32, 64, 8, 2216));
    Bytes got = DecodeIconDib(ByteReader(*converted))->rgba;
    Bytes want = test::ExpectedRgba(icon);
    for (size_t i = 0; i < want.size(); i += 4) {
      ASSERT_EQ(got[i + 3], want[i + 3]) << i / 4;
      if (want[i + 3] == 0) continue;
      // Red and green have 8 levels, blue 4: each within half a step.
      EXPECT_LE(std::abs(got[i] - want[i]), 19) << i / 4;
      EXPECT_LE(std::abs(got[i + 1] - want[i + 1]), 19) << i / 4;
      EXPECT_LE(std::abs(got[i + 2] - want[i + 2]), 43) << i / 4;
    }
  }
}

// Each case damages one field of a valid 32x32 4-bit DIB, and all three entry points must reject
// it.
TEST(IconImageTest, UnsupportedImagesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Bytes*)> change;
  };
  const Case cases[] = {
      {"PNG image", [](Bytes* b) { std::copy_n("\x89PNG\r\n\x1a\n", 8, b->begin()); }},
      {"header size 12", [](Bytes* b) { test::SetDwordAt(b, 0, 12); }},
      {"run-length compressed", [](Bytes* b) { test::SetDwordAt(b, 16, 1); }},
      {"16 bits per pixel", [](Bytes* b) { test::SetWordAt(b, 14, 16); }},
      {"odd height", [](Bytes* b) { test::SetDwordAt(b, 8, 63); }},
      {"negative height", [](Bytes* b) { test::SetDwordAt(b, 8, static_cast<uint32_t>(-64)); }},
      {"width 0", [](Bytes* b) { test::SetDwordAt(b, 4, 0); }},
      {"width beyond 256", [](Bytes* b) { test::SetDwordAt(b, 4, 0x10000); }},
      {"more palette colours than 4 bits hold", [](Bytes* b) { test::SetDwordAt(b, 32, 17); }},
      {"one byte short", [](Bytes* b) { b->pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh DIB per case keeps each change isolated.
    Bytes dib = test::EncodeDib(test::PatternIcon(32, 4));
    c.change(&dib);
    EXPECT_FALSE(ReadIconDibLayout(ByteReader(dib)));
    EXPECT_FALSE(DecodeIconDib(ByteReader(dib)));
    EXPECT_FALSE(ConvertIconDib(ByteReader(dib), 32, 64, 8, 2216));
  }
}

// 2215 is one byte below the exact size of the requested form, and height 32 is not the doubled
// height.
TEST(IconImageTest, ConversionOnlyMakesTheRequestedForm) {
  Bytes dib32 = test::EncodeDib(test::PatternIcon(32, 4));
  Bytes dib16 = test::EncodeDib(test::PatternIcon(16, 4));
  EXPECT_TRUE(ConvertIconDib(ByteReader(dib32), 32, 64, 8, 2216));
  EXPECT_FALSE(ConvertIconDib(ByteReader(dib16), 32, 64, 8, 2216));  // no scaling
  EXPECT_FALSE(ConvertIconDib(ByteReader(dib32), 32, 64, 4, 744));   // 8 bits only
  EXPECT_FALSE(ConvertIconDib(ByteReader(dib32), 32, 64, 8, 2215));  // size must fit exactly
  EXPECT_FALSE(ConvertIconDib(ByteReader(dib32), 32, 32, 8, 2216));
  EXPECT_FALSE(IsIconDibInForm(ByteReader(dib32), 32, 64, 8, 744));
  Bytes short8 = test::EncodeDib(test::PatternIcon(32, 8, 20));
  // The DIB is 8-bit but holds only 20 palette entries, so it is not in the 256-colour form even
  // with its own size given.
  EXPECT_FALSE(IsIconDibInForm(ByteReader(short8), 32, 64, 8, short8.size()));  // 20 colours
}

// Every prefix of each encoding, from 0 bytes to one byte short, must be refused.
TEST(IconImageTest, CutImagesAreRefusedWithoutReadingPastTheCut) {
  for (int bits : {1, 4, 8, 32}) {
    Bytes dib = test::EncodeDib(test::PatternIcon(32, bits));
    for (size_t cut = 0; cut < dib.size(); ++cut) {
      // One spare byte keeps the allocation valid at cut 0, while the reader still sees only cut
      // bytes.
      std::unique_ptr<uint8_t[]> part(new uint8_t[cut + 1]);
      std::copy(dib.begin(), dib.begin() + cut, part.get());
      ByteReader reader(part.get(), cut);
      ASSERT_FALSE(DecodeIconDib(reader)) << bits << " bits cut at " << cut;
      ASSERT_FALSE(ConvertIconDib(reader, 32, 64, 8, 2216)) << bits << " bits cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace qb
