/*
 * Tests the writer and readers of an icon resource section. BuildIconResourceSection lays out a
 * tree of directories by type, id and language, ending in data entries whose RVAs include the
 * section's VirtualAddress. FindResourceEntry, FindGroupIconEntry and FindIconImage walk that tree
 * back to the group's entries and the image bytes. ResourceSectionView pairs the bytes with the
 * VirtualAddress they were written for. The tests cover the exact bytes of a one-image tree,
 * skipping of named entries, every truncation, and single kinds of damage.
 */
#include "common/resources/resource_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/resources/resource_format.h"
#include "tests/resources/icon_fixtures.h"

namespace qb {
namespace {

using test::Bytes;

// Builds the resource record for a fixture icon. Width and height are narrowed to bytes, so sides
// must stay below 256.
IconResourceImage ResourceOf(const test::TestIcon& icon, uint8_t colorCount) {
  return {static_cast<uint8_t>(icon.side),
          static_cast<uint8_t>(icon.side),
          colorCount,
          1,
          static_cast<uint16_t>(icon.bitCount),
          test::EncodeDib(icon)};
}

// 16x16, 32x32 and 48x48 at 8 bits, then a second 32x32 at 4 bits.
std::vector<IconResourceImage> FourImages() {
  return {ResourceOf(test::PatternIcon(16, 8), 0), ResourceOf(test::PatternIcon(32, 8), 0),
          ResourceOf(test::PatternIcon(48, 8, 0, 1), 0),
          ResourceOf(test::PatternIcon(32, 4, 0, 2), 16)};
}

// Offsets in ResourceData are relative to the section start, so they index the section buffer
// directly.
Bytes Span(const Bytes& bytes, const ResourceData& data) {
  return Bytes(bytes.begin() + data.offset, bytes.begin() + data.offset + data.size);
}

class ResourceTreeTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ResourceTreeTest, WrittenTreeWalksBackToEveryImageAndTheLast32WideEntry) {
  const uint32_t va = GetParam();
  std::vector<IconResourceImage> images = FourImages();
  Bytes bytes = BuildIconResourceSection(images, kStubIconGroupId, 2, va);
  ResourceSectionView section{ByteReader(bytes), va};

  auto entry = FindGroupIconEntry(section, kStubIconGroupId, 32);
  ASSERT_TRUE(entry);
  // Images get ids 2 to 5 in order, so the second 32-wide image, the 4-bit one, is id 5.
  EXPECT_EQ(entry->id, 5);  // the fourth image: the last one 32 wide
  EXPECT_EQ(entry->height, 32);
  EXPECT_EQ(entry->colorCount, 16);
  EXPECT_EQ(entry->planes, 1);
  EXPECT_EQ(entry->bitCount, 4);
  EXPECT_EQ(entry->bytesInRes, images[3].bytes.size());

  for (size_t i = 0; i < images.size(); ++i) {
    auto image = FindIconImage(section, static_cast<uint16_t>(2 + i));
    ASSERT_TRUE(image) << "icon " << 2 + i;
    // Each image's data starts on an 8-byte boundary within the section.
    EXPECT_EQ(image->offset % 8, 0u);
    EXPECT_EQ(Span(bytes, *image), images[i].bytes) << "icon " << 2 + i;
  }
  EXPECT_EQ(FindGroupIconEntry(section, kStubIconGroupId, 48)->id, 4);
  EXPECT_FALSE(FindGroupIconEntry(section, kStubIconGroupId, 64));
  EXPECT_FALSE(FindGroupIconEntry(section, kStubIconGroupId + 1, 32));
  EXPECT_FALSE(FindIconImage(section, 1));
  EXPECT_FALSE(FindIconImage(section, 6));
  // RVAs only make sense with the VirtualAddress they were written for.
  if (va != 0) {
    EXPECT_FALSE(
        FindGroupIconEntry(ResourceSectionView{ByteReader(bytes), 0}, kStubIconGroupId, 32) &&
        FindIconImage(ResourceSectionView{ByteReader(bytes), 0}, 5));
  }
}

// 0x7FFF0000 puts the RVAs near the top of the signed 32-bit range.
INSTANTIATE_TEST_SUITE_P(VirtualAddresses, ResourceTreeTest,
                         ::testing::Values(0u, 0x5000u, 0x7FFF0000u));

// Pins the layout. Directories are 16 bytes: three zero dwords, the named count and the id count.
// Entries are 8 bytes, and the high bit of the offset marks a subdirectory. Data entries are 16
// bytes, holding an RVA, a size and two zero dwords.
TEST(ResourceTreeLayoutTest, PinsTheBytesOfAOneImageTree) {
  IconResourceImage image{32, 32, 0, 1, 8, {0xA1, 0xA2, 0xA3, 0xA4}};
  Bytes bytes = BuildIconResourceSection({image}, 206, 7, 0x1000);

  Bytes expected;
  auto directory = [&](uint16_t ids) {
    for (int i = 0; i < 3; ++i) test::PutDword(&expected, 0);
    test::PutWord(&expected, 0);
    test::PutWord(&expected, ids);
  };
  auto entry = [&](uint16_t id, uint32_t to) {
    test::PutWord(&expected, id);
    test::PutWord(&expected, 0);
    test::PutDword(&expected, to);
  };
  auto dataEntry = [&](uint32_t rva, uint32_t size) {
    test::PutDword(&expected, rva);
    test::PutDword(&expected, size);
    test::PutDword(&expected, 0);
    test::PutDword(&expected, 0);
  };
  directory(2);  // 0: root
  // Type 3 holds the icon images and type 14 the icon groups.
  entry(3, 0x80000000u | 32);
  entry(14, 0x80000000u | 56);
  directory(1);  // 32: icons
  entry(7, 0x80000000u | 80);
  directory(1);  // 56: groups
  entry(206, 0x80000000u | 104);
  directory(1);  // 80: languages of icon 7
  entry(0x0409, 128);
  directory(1);  // 104: languages of group 206
  entry(0x0409, 144);
  // The two data entries sit at 128 and 144. The 4-byte image at 160 is padded to 168.
  dataEntry(0x1000 + 160, 4);                    // 128
  dataEntry(0x1000 + 168, 20);                   // 144
  test::PutText(&expected, "\xA1\xA2\xA3\xA4");  // 160: the image
  test::PutDword(&expected, 0);
  // The group is 6 header bytes plus one 14-byte entry, 20 bytes in all. 168 + 20 = 188 is padded
  // to 192.
  test::PutWord(&expected, 0);  // 168: GRPICONDIR
  test::PutWord(&expected, 1);
  test::PutWord(&expected, 1);
  expected.insert(expected.end(), {32, 32, 0, 0});
  test::PutWord(&expected, 1);
  test::PutWord(&expected, 8);
  test::PutDword(&expected, 4);
  test::PutWord(&expected, 7);
  test::PutDword(&expected, 0);  // padding to 192
  EXPECT_EQ(bytes, expected);
}

// Named entries come before id entries in a directory, and an id lookup must pass over them.
TEST(ResourceTreeWalkTest, NamedEntriesAreSkipped) {
  Bytes bytes = BuildIconResourceSection(FourImages(), kStubIconGroupId, 2, 0);
  ByteReader reader(bytes);
  ASSERT_TRUE(FindResourceEntry(reader, 0, kResourceTypeIcon));
  // Count the root's first entry (type 3) as named: it is no longer an id.
  test::SetWordAt(&bytes, kResourceDirNamedCountOffset, 1);
  test::SetWordAt(&bytes, kResourceDirIdCountOffset, 1);
  EXPECT_FALSE(FindResourceEntry(reader, 0, kResourceTypeIcon));
  EXPECT_TRUE(FindResourceEntry(reader, 0, kResourceTypeGroupIcon));
}

// Every prefix of the section is walked. An image that is still found must be wholly inside the
// cut and at its full-section offset.
TEST(ResourceTreeWalkTest, TruncatedSectionNeverReadsPastItsEnd) {
  std::vector<IconResourceImage> images = FourImages();
  const Bytes full = BuildIconResourceSection(images, kStubIconGroupId, 2, 0x3000);
  const ResourceSectionView whole{ByteReader(full), 0x3000};
  std::vector<std::optional<ResourceData>> expected;
  for (uint16_t id = 2; id < 6; ++id) expected.push_back(FindIconImage(whole, id));
  // The group's data comes last; without its end there is no group entry.
  const uint32_t groupEnd = 6 + 4 * 14 + [&] {
    uint32_t last = 0;
    for (auto& e : expected) last = std::max(last, e->offset + e->size);
    return ((last + 7) / 8) * 8;
  }();

  for (size_t cut = 0; cut < full.size(); ++cut) {
    // An exact-size copy, so that a read past the cut is a read past the heap block.
    std::unique_ptr<uint8_t[]> part(new uint8_t[cut + 1]);
    std::copy(full.begin(), full.begin() + cut, part.get());
    ResourceSectionView section{ByteReader(part.get(), cut), 0x3000};
    if (cut < groupEnd) {
      EXPECT_FALSE(FindGroupIconEntry(section, kStubIconGroupId, 32)) << cut;
    }
    for (uint16_t id = 2; id < 6; ++id) {
      auto image = FindIconImage(section, id);
      if (image) {
        EXPECT_LE(image->offset + image->size, cut);
        EXPECT_EQ(image->offset, expected[id - 2]->offset);
      }
    }
  }
}

// One kind of damage per row; each makes the walk find nothing.
struct Damage {
  const char* name;
  std::function<void(Bytes*, const ResourceSectionView&)> apply;
  bool groupLost;  // FindGroupIconEntry(206, 32) fails
  bool imageLost;  // FindIconImage(5) fails
};

// The offset of the first entry of the language directory of (type, id).
uint32_t LanguageEntry(const ResourceSectionView& s, uint16_t type, uint16_t id) {
  uint32_t types = *FindResourceEntry(s.bytes, 0, type) & ~kSubdirectoryFlag;
  return (*FindResourceEntry(s.bytes, types, id) & ~kSubdirectoryFlag) + kResourceDirectorySize;
}
// The second dword of the language entry is the data entry's offset.
uint32_t DataEntry(const ResourceSectionView& s, uint16_t type, uint16_t id) {
  auto raw = s.bytes.Dword(LanguageEntry(s, type, id) + 4);
  return *raw;
}

TEST(ResourceTreeWalkTest, DamagedTreesYieldNothing) {
  const Damage damages[] = {
      {"group language entry points to a directory",
       [](Bytes* b, const ResourceSectionView& s) {
         uint32_t e = LanguageEntry(s, 14, 206) + 4;
         test::SetDwordAt(b, e, *s.bytes.Dword(e) | kSubdirectoryFlag);
       },
       true, false},
      {"icon has two language entries",
       [](Bytes* b, const ResourceSectionView& s) {
         // Offset 14 in the language directory header is its id count.
         test::SetWordAt(b, LanguageEntry(s, 3, 5) - kResourceDirectorySize + 14, 2);
       },
       false, true},
      {"icon language entry points to a directory",
       [](Bytes* b, const ResourceSectionView& s) {
         uint32_t e = LanguageEntry(s, 3, 5) + 4;
         test::SetDwordAt(b, e, *s.bytes.Dword(e) | kSubdirectoryFlag);
       },
       false, true},
      {"image RVA below the VirtualAddress",
       [](Bytes* b, const ResourceSectionView& s) {
         // 0x10 lies below the VirtualAddress 0x3000, so it maps to no offset in the section.
         test::SetDwordAt(b, DataEntry(s, 3, 5), 0x10);
       },
       false, true},
      {"image size past the section end",
       [](Bytes* b, const ResourceSectionView& s) {
         test::SetDwordAt(b, DataEntry(s, 3, 5) + 4, static_cast<uint32_t>(b->size()));
       },
       false, true},
      {"group claims more entries than its data holds",
       [](Bytes* b, const ResourceSectionView& s) {
         // The RVA minus the VirtualAddress gives the group data's offset, and +4 is its count.
         // Five entries need 6 + 70 = 76 bytes, but the padded data holds 64.
         uint32_t data = *s.bytes.Dword(DataEntry(s, 14, 206)) - s.virtualAddress;
         test::SetWordAt(b, data + 4, 5);
       },
       true, false},
      {"type 14 entry without the subdirectory flag",
       [](Bytes* b, const ResourceSectionView&) {
         // The second root entry's offset field. 56 without the flag would be taken as a data
         // entry.
         test::SetDwordAt(b, kResourceDirectorySize + kResourceEntrySize + 4, 56);
       },
       true, false},
      {"root directory claims 65535 entries",
       [](Bytes* b, const ResourceSectionView&) { test::SetWordAt(b, 14, 0xFFFF); }, true, true},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes bytes = BuildIconResourceSection(FourImages(), kStubIconGroupId, 2, 0x3000);
    const Bytes original = bytes;
    // The damage offsets are found in an untouched copy, so the walk that locates them is not
    // affected by earlier writes.
    ResourceSectionView view{ByteReader(original), 0x3000};
    damage.apply(&bytes, view);
    ResourceSectionView damaged{ByteReader(bytes), 0x3000};
    EXPECT_EQ(!FindGroupIconEntry(damaged, kStubIconGroupId, 32), damage.groupLost);
    EXPECT_EQ(!FindIconImage(damaged, 5), damage.imageLost);
  }
}

}  // namespace
}  // namespace qb
