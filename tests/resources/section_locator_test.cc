/*
 * Checks that FindResourceSection and FindPeSection locate the resource section of a PE32 image
 * built by the test fixtures, and that FindResourceSection and FindElfSection locate it in the
 * built stub. ReadSection must return the section's bytes, limited to what the file holds. Each
 * test follows the same chain: SampleSection builds the section bytes, MakePe32 wraps them in an
 * image, MemoryByteSource exposes the image, and a finder returns a location that ReadSection
 * reads. Damaged headers, truncated files and files of other kinds must all give no location.
 */
#include "common/resources/section_locator.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "tests/resources/icon_fixtures.h"

namespace qb {
namespace {

using test::Bytes;

// Builds a resource section holding one 32x32 8-bit image, encoded as a DIB from a pattern icon,
// under kStubIconGroupId. The section's addresses are computed for va; the tests pass 0x5000 and
// later check that the located virtual address equals it.
Bytes SampleSection(uint32_t va) {
  IconResourceImage image{32, 32, 0, 1, 8, test::EncodeDib(test::PatternIcon(32, 8))};
  return BuildIconResourceSection({image}, kStubIconGroupId, 1, va);
}

TEST(PeSectionTest, FindsRsrcAfterOtherSectionsWithItsVirtualAddress) {
  Bytes rsrc = SampleSection(0x5000);
  Bytes pe = test::MakePe32(rsrc);
  MemoryByteSource source(pe);
  auto location = FindResourceSection(source);
  ASSERT_TRUE(location);
  // The fixture places the section's raw data at 0x40000, after the image's other sections.
  EXPECT_EQ(location->fileOffset, 0x40000u);
  EXPECT_EQ(location->virtualAddress, 0x5000u);
  // The size is the section's length rounded up to a multiple of 0x200. For example, a 1000-byte
  // section gives (1000 + 511) / 512 * 512 = 1024.
  EXPECT_EQ(location->size, (rsrc.size() + 0x1FF) / 0x200 * 0x200);
  Bytes read = ReadSection(source, *location);
  // Only the first rsrc.size() bytes are compared, because the read also includes the padding up
  // to the rounded size.
  EXPECT_TRUE(std::equal(rsrc.begin(), rsrc.end(), read.begin()));
  EXPECT_FALSE(IsElf(source));
}

TEST(PeSectionTest, SectionIsClampedToTheBytesTheFileHolds) {
  Bytes pe = test::MakePe32(SampleSection(0x5000));
  // Cutting the file 100 bytes past the section's start leaves only 100 of its bytes. The reported
  // size therefore drops from the header's value to 100.
  pe.resize(0x40000 + 100);
  MemoryByteSource source(pe);
  auto location = FindPeSection(source, ".rsrc");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->size, 100u);
  EXPECT_EQ(ReadSection(source, *location).size(), 100u);
}

TEST(PeSectionTest, AnEmptySectionReadsAsNoBytes) {
  Bytes pe = test::MakePe32(Bytes());
  MemoryByteSource source(pe);
  auto location = FindPeSection(source, ".rsrc");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->size, 0u);
  EXPECT_TRUE(ReadSection(source, *location).empty());
  // A zero-length read into a null buffer returns 0 and does not fail.
  EXPECT_EQ(source.ReadAt(0, nullptr, 0), 0u);
}

// Each row breaks one thing the PE path checks; none of them finds ".rsrc".
TEST(PeSectionTest, ImagesThatAreNot32BitX86OrLackRsrcAreRefused) {
  // change edits the fixture's fields before the image is built, and a nonzero cutTo truncates the
  // built bytes.
  struct Case {
    const char* name;
    std::function<void(test::PeFields*)> change;
    size_t cutTo;  // 0: keep the whole file
  };
  const Case cases[] = {
      {"e_magic", [](test::PeFields* f) { f->dosMagic = 0x4D5A; }, 0},
      {"Signature", [](test::PeFields* f) { f->signature = 0x00004551; }, 0},
      {"Machine x86-64", [](test::PeFields* f) { f->machine = 0x8664; }, 0},
      {"PE32+ optional header", [](test::PeFields* f) { f->optionalMagic = 0x020B; }, 0},
      {"no .rsrc", [](test::PeFields* f) { f->rsrcName[1] = 'R'; }, 0},
      {"e_lfanew past the end", [](test::PeFields* f) { f->lfanew = 0x7FFFFFF0; }, 0},
      {"NT headers cut short", [](test::PeFields*) {}, 0x80 + 200},
      {"section table cut short", [](test::PeFields*) {}, test::kPeSectionTable + 60},
      {"DOS header cut short", [](test::PeFields*) {}, 40},
      {".rsrc raw data past the end", [](test::PeFields* f) { f->pointerToRawData = 0x40000; },
       0x3FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PeFields fields;
    c.change(&fields);
    // Each row starts from default fields, so only the one change differs from the valid image.
    Bytes pe = test::MakePe32(SampleSection(0x5000), fields);
    // The truncation happens after building, so the header fields stay as built while the bytes
    // end early.
    if (c.cutTo != 0) pe.resize(c.cutTo);
    MemoryByteSource source(pe);
    EXPECT_FALSE(FindResourceSection(source));
  }
}

class ElfSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stub_ = test::ReadFileBytes(QB_TEST_STUB);
    // The stub must be longer than 250001 bytes so that its section can lie past offset 250000.
    // Asserting in SetUp stops the test on a short file.
    ASSERT_GT(stub_.size(), 250001u);
  }
  Bytes stub_;
};

TEST_F(ElfSectionTest, RsrcOfTheStubLiesBeyondTheIntegrityRange) {
  MemoryByteSource source(stub_);
  EXPECT_TRUE(IsElf(source));
  auto location = FindResourceSection(source);
  ASSERT_TRUE(location);
  EXPECT_GT(location->fileOffset, 250000u);
  EXPECT_EQ(location->virtualAddress, kElfResourceVirtualAddress);
  EXPECT_LE(location->fileOffset + location->size, stub_.size());
  // The tree starts there: its root lists the icon and group types.
  Bytes section = ReadSection(source, *location);
  // The resource tree's root directory is at offset 0, and both icon types must be listed there.
  EXPECT_TRUE(FindResourceEntry(ByteReader(section), 0, kResourceTypeIcon));
  EXPECT_TRUE(FindResourceEntry(ByteReader(section), 0, kResourceTypeGroupIcon));
  // Padding, when the stripped program was too short, is a section before it.
  if (auto pad = FindElfSection(source, ".qbpad")) {
    EXPECT_LE(pad->fileOffset + pad->size, location->fileOffset);
    EXPECT_LE(location->fileOffset - (pad->fileOffset + pad->size), 8u);
  }
  // Names must match exactly: neither a longer name nor a prefix of ".rsrc" is found.
  EXPECT_FALSE(FindElfSection(source, ".rsrc2"));
  EXPECT_FALSE(FindElfSection(source, ".rsr"));
}

TEST_F(ElfSectionTest, DamagedHeadersFindNothing) {
  // Reads the untouched stub's 64-bit value at 0x28. The cut-off case uses it as the place where
  // the section headers begin and keeps 100 bytes past it.
  auto shoff = [&] { return *ByteReader(stub_).Qword(0x28); };
  struct Case {
    const char* name;
    std::function<void(Bytes*)> damage;
  };
  const Case cases[] = {
      {"32-bit class", [](Bytes* b) { (*b)[4] = 1; }},
      {"big-endian", [](Bytes* b) { (*b)[5] = 2; }},
      {"section header size", [](Bytes* b) { test::SetWordAt(b, 0x3A, 40); }},
      {"string table index out of range",
       [](Bytes* b) { test::SetWordAt(b, 0x3E, *ByteReader(*b).Word(0x3C)); }},
      {"section headers past the end",
       [](Bytes* b) { test::SetDwordAt(b, 0x28, static_cast<uint32_t>(b->size() - 64)); }},
      {"section headers cut off", [&](Bytes* b) { b->resize(shoff() + 100); }},
      {"header cut off", [](Bytes* b) { b->resize(50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so earlier damage never carries into later cases.
    Bytes bytes = stub_;
    c.damage(&bytes);
    MemoryByteSource source(bytes);
    EXPECT_FALSE(FindElfSection(source, kResourceSectionName));
  }
}

TEST(ResourceSectionTest, OtherFilesHaveNone) {
  // The inputs are empty, too short, 300 bytes of text, and the four-byte ELF magic with nothing
  // after it.
  for (const std::string& text : {std::string(), std::string("MZ"), std::string(300, 'x'),
                                  std::string("\x7F"
                                              "ELF")}) {
    Bytes bytes = test::StringBytes(text);
    MemoryByteSource source(bytes);
    // The size names the failing input, because the strings hold unprintable bytes.
    EXPECT_FALSE(FindResourceSection(source)) << text.size();
  }
}

}  // namespace
}  // namespace qb
