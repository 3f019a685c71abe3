// The stub made by qb_add_stub from a small program and resources/icons/ebook.ico.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/resources/executable_icon.h"
#include "common/resources/ico_file.h"
#include "common/resources/icon_image.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "common/resources/section_locator.h"
#include "tests/resources/icon_fixtures.h"

namespace qb {
namespace {

using test::Bytes;

// The image of the given side in the viewer's .ico file.
Bytes IcoImage(const Bytes& ico, uint8_t side) {
  // Matches on width alone and copies bytesInRes bytes from imageOffset. If no entry has that
  // side, it returns an empty vector, which then compares unequal to any stored image.
  auto entries = ReadIcoDirectory(ByteReader(ico));
  for (const IcoEntry& entry : *entries) {
    if (entry.width == side) {
      return Bytes(ico.begin() + entry.imageOffset,
                   ico.begin() + entry.imageOffset + entry.bytesInRes);
    }
  }
  return Bytes();
}

TEST(ViewerIconTest, HoldsA16And32ImageOf256ColoursAt8Bits) {
  Bytes ico = test::ReadFileBytes(QB_TEST_EBOOK_ICO);
  auto entries = ReadIcoDirectory(ByteReader(ico));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  const struct {
    uint8_t side;
    uint32_t bytes;
  } expected[] = {{16, 1384}, {32, 2216}};
  for (size_t i = 0; i < 2; ++i) {
    const IcoEntry& entry = (*entries)[i];
    EXPECT_EQ(entry.width, expected[i].side);
    EXPECT_EQ(entry.height, expected[i].side);
    EXPECT_EQ(entry.colorCount, 0);
    EXPECT_EQ(entry.bitCount, 8);
    EXPECT_EQ(entry.bytesInRes, expected[i].bytes);
    // The DIB's stored height is twice the side, because an ICO image keeps its colour rows and
    // its mask rows together.
    EXPECT_TRUE(IsIconDibInForm(IcoImageBytes(ByteReader(ico), entry), expected[i].side,
                                2 * expected[i].side, 8, expected[i].bytes));
  }
  // Not a blank square: a picture with transparent surroundings and several colours.
  auto image = DecodeIconDib(IcoImageBytes(ByteReader(ico), (*entries)[1]));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba[3], 0);                         // top-left corner is transparent
  // The index of pixel (16, 16) in a 32-wide image is (16 * 32 + 16) * 4 = 2112, and + 3 selects
  // its alpha byte.
  EXPECT_EQ(image->rgba[(16 * 32 + 16) * 4 + 3], 255);  // the middle is not
}

TEST(StubFileTest, RsrcHoldsTheIconImagesByteForByte) {
  Bytes stub = test::ReadFileBytes(QB_TEST_STUB);
  Bytes ico = test::ReadFileBytes(QB_TEST_EBOOK_ICO);
  ASSERT_GT(stub.size(), 250001u);
  MemoryByteSource source(stub);
  auto location = FindResourceSection(source);
  ASSERT_TRUE(location);
  EXPECT_GT(location->fileOffset, 250000u);
  // Prints where the section was found, so the layout of the built stub can be inspected.
  std::printf("stub .rsrc at file offset %llu, %llu bytes; stub %zu bytes\n",
              static_cast<unsigned long long>(location->fileOffset),
              static_cast<unsigned long long>(location->size), stub.size());

  Bytes bytes = ReadSection(source, *location);
  // FindIconImage's offset is later used as an index into bytes, so the view is given the
  // section's virtual address to relate the addresses in the tree to positions in the section.
  ResourceSectionView section{ByteReader(bytes), location->virtualAddress};
  for (uint8_t side : {16, 32}) {
    auto entry = FindGroupIconEntry(section, kStubIconGroupId, side);
    ASSERT_TRUE(entry) << int{side};
    EXPECT_EQ(entry->bitCount, 8);
    auto image = FindIconImage(section, entry->id);
    ASSERT_TRUE(image);
    Bytes stored(bytes.begin() + image->offset, bytes.begin() + image->offset + image->size);
    // The image stored in the section must equal the one in the .ico byte for byte.
    EXPECT_EQ(stored, IcoImage(ico, side)) << int{side};
    // The group entry's recorded size must agree with the stored image's length.
    EXPECT_EQ(entry->bytesInRes, stored.size());
  }
}

TEST(StubFileTest, StubRunsAndShowsItsOwn32x32Icon) {
  Bytes ico = test::ReadFileBytes(QB_TEST_EBOOK_ICO);
  auto expected = DecodeIconDib(ByteReader(IcoImage(ico, 32)));
  ASSERT_TRUE(expected);
  auto loaded = LoadExecutableIcon(QB_TEST_STUB);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 32);
  EXPECT_EQ(loaded->height, 32);
  EXPECT_EQ(loaded->rgba, expected->rgba);
  // The second argument asks for the 16-pixel image instead of the default 32.
  EXPECT_EQ(LoadExecutableIcon(QB_TEST_STUB, 16)->width, 16);

  int status = -1;
  // The stub is run through a command line, with its path quoted so that it stays one word, and
  // its exit status is captured.
  std::string out = test::CommandOutput(std::string("'") + QB_TEST_STUB + "'", &status);
  char want[64];
  // This is the line the stub must print: the size followed by test::Fnv1a of the pixels expected
  // from the .ico, as eight hex digits.
  std::snprintf(want, sizeof want, "icon 32x32 %08x\n", test::Fnv1a(expected->rgba));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, want);
}

TEST(StubFileTest, FilesWithoutTheIconGiveNone) {
  test::TempDir dir;
  test::WriteFileText(dir.File("text"), "not a program");
  EXPECT_FALSE(LoadExecutableIcon(dir.File("text")));
  EXPECT_FALSE(LoadExecutableIcon(dir.File("missing")));
  // /proc/self/exe is this test program, which holds no icon section.
  EXPECT_FALSE(LoadExecutableIcon("/proc/self/exe"));  // this test program has no .rsrc
}

}  // namespace
}  // namespace qb
