/*
 * Tests PatchIcon, which puts an author's icon into an e-book built from a viewer stub. The stub
 * is either the real ELF stub or a synthetic PE32 holding a resource section. The parameterised
 * fixture copies a stub into a temporary folder, finds the stub's 32x32 image in it and records
 * its checksum. ImageAfterPatch then proves that only those bytes changed and that the checksum
 * held. A table of icon files drives the main test, and each row names the expected outcome: exact
 * bytes, decoded pixels, a doubled 16x16, or refusal reported through the scripted prompt. Other
 * tests cover pictures converted by gdk-pixbuf, silent refusals of non-stub books, file errors,
 * and running a patched stub.
 */
#include "compiler/engine/icon_patch.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "common/payload/checksum.h"
#include "common/platform/prompt.h"
#include "common/resources/ico_file.h"
#include "common/resources/icon_image.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/icon_picture.h"
#include "tests/resources/icon_fixtures.h"

namespace qb {
namespace {

using test::Bytes;

// The exact prompt text expected for any refused icon, including its trailing space.
const char kUnsuitable[] = "Invalid or unsuitable .ico file. ";

enum class StubKind { kElf, kPe };

// An ICO file has a 6-byte header followed by 16-byte directory entries. The second entry starts
// at 6 + 16, and its image size and offset fields sit 8 and 12 bytes into the entry.
Bytes ViewerIcoImage32() {
  Bytes ico = test::ReadFileBytes(QB_TEST_EBOOK_ICO);
  // The second entry is the 32x32 image (checked in stub_file_test.cc).
  ByteReader r(ico);
  uint32_t size = *r.Dword(6 + 16 + 8);
  uint32_t offset = *r.Dword(6 + 16 + 12);
  return Bytes(ico.begin() + offset, ico.begin() + offset + size);
}

// The PE stub's two images and its resource section at VirtualAddress 0x5000.
IconResourceImage PeImage(int side, int seed) {
  // Width, height, colour count 0, planes 1 and 8 bits, followed by the encoded DIB. Different
  // seeds give the two sizes different pixels.
  return {static_cast<uint8_t>(side),
          static_cast<uint8_t>(side),
          0,
          1,
          8,
          test::EncodeDib(test::PatternIcon(side, 8, 0, seed))};
}
// With icon ids starting at 2, the 16x16 image is icon 2 and the 32x32 is icon 3. Passing with32
// false or another group id builds the books the patch must refuse.
Bytes PeSection(uint16_t groupId = kStubIconGroupId, bool with32 = true) {
  std::vector<IconResourceImage> images = {PeImage(16, 11)};
  if (with32) images.push_back(PeImage(32, 12));
  return BuildIconResourceSection(images, groupId, 2, 0x5000);
}

// A stub written out as an e-book in a private folder, with what the patch
// may and may not change.
class IconPatchTest : public ::testing::TestWithParam<StubKind> {
 protected:
  // The bytes of the stub's own 32x32 image are located in the copied file, and everything outside
  // them is later required to stay unchanged.
  void SetUp() override {
    book_ = dir_.File("book");
    if (GetParam() == StubKind::kElf) {
      std::filesystem::copy_file(QB_TEST_STUB, book_);
      image32_ = ViewerIcoImage32();
    } else {
      test::WriteFileBytes(book_, test::MakePe32(PeSection()));
      image32_ = PeImage(32, 12).bytes;
    }
    original_ = test::ReadFileBytes(book_);
    // std::search returns the first match, and that match is taken to be the image the patch
    // replaces.
    auto at = std::search(original_.begin(), original_.end(), image32_.begin(), image32_.end());
    ASSERT_NE(at, original_.end());
    imageOffset_ = static_cast<size_t>(at - original_.begin());
    ASSERT_GT(imageOffset_, 250000u);
    // The checksum is taken before any patch, so ImageAfterPatch can require the patch to leave it
    // unchanged.
    crc_ = ComputeFileChecksum(book_);
  }

  std::string WriteIco(const Bytes& ico) {
    std::string path = dir_.File("author.ico");
    test::WriteFileBytes(path, ico);
    return path;
  }

  // The bytes now where the stub's 32x32 image was, after checking that
  // nothing else in the file changed.
  Bytes ImageAfterPatch() {
    Bytes now = test::ReadFileBytes(book_);
    EXPECT_EQ(now.size(), original_.size());
    // An empty result makes the caller's comparison fail without indexing past a shorter file.
    if (now.size() != original_.size()) return Bytes();
    const size_t end = imageOffset_ + image32_.size();
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + imageOffset_, original_.begin()));
    EXPECT_TRUE(std::equal(now.begin() + end, now.end(), original_.begin() + end));
    EXPECT_EQ(ComputeFileChecksum(book_), crc_);
    return Bytes(now.begin() + imageOffset_, now.begin() + end);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : prompt_.messages) texts.push_back(m.text);
    return texts;
  }

  test::TempDir dir_;
  ScriptedPrompt prompt_;
  // Declared after prompt_, so it is built after it and destroyed before it. That keeps the
  // installed prompt alive for the whole test.
  ScopedPrompt scoped_{&prompt_};
  std::string book_;
  Bytes original_;
  Bytes image32_;
  size_t imageOffset_ = 0;
  uint32_t crc_ = 0;
};

// Drops the last `by` bytes. `by` must not exceed the size.
Bytes Cut(Bytes bytes, size_t by) {
  bytes.resize(bytes.size() - by);
  return bytes;
}

// What a case expects in place of the stub's 32x32 image.
struct Expect {
  // kRefused means the image is unchanged and one error message appears. kBytes compares exact
  // bytes, kPixels compares decoded RGBA, and kDoubled checks for 2x2 blocks of equal colour.
  enum { kRefused, kBytes, kPixels, kDoubled } what;
  Bytes value;  // the exact image bytes, or R, G, B, A of its pixels
};

struct PatchCase {
  const char* name;
  std::function<Bytes()> ico;
  std::function<Expect()> expect;
};

// Each row builds its icon file lazily, so the fixtures run only inside the test loop.
const PatchCase kPatchCases[] = {
    {"16x16 only: made into the 32x32 image, each pixel doubled",
     [] { return test::MakeIco({test::IcoOf(test::PatternIcon(16, 8), 0)}); },
     [] {
       return Expect{Expect::kDoubled, {}};
     }},
    {"48x48 before 32x32: the 32x32 is copied",
     [] {
       return test::MakeIco({test::IcoOf(test::PatternIcon(48, 8, 0, 1), 0),
                             test::IcoOf(test::PatternIcon(32, 8, 0, 4), 0)});
     },
     [] {
       return Expect{Expect::kBytes, test::EncodeDib(test::PatternIcon(32, 8, 0, 4))};
     }},
    {"two 32x32 images: the first is copied",
     [] {
       return test::MakeIco({test::IcoOf(test::PatternIcon(32, 8, 0, 6), 0),
                             test::IcoOf(test::PatternIcon(32, 8, 0, 7), 0)});
     },
     [] {
       return Expect{Expect::kBytes, test::EncodeDib(test::PatternIcon(32, 8, 0, 6))};
     }},
    {"1 bit, 2 colours",
     [] { return test::MakeIco({test::IcoOf(test::PatternIcon(32, 1, 0, 2), 2)}); },
     [] {
       return Expect{Expect::kPixels, test::ExpectedRgba(test::PatternIcon(32, 1, 0, 2))};
     }},
    {"4 bits, 16 colours, after a 16x16",
     [] {
       return test::MakeIco({test::IcoOf(test::PatternIcon(16, 4), 16),
                             test::IcoOf(test::PatternIcon(32, 4, 0, 3), 16)});
     },
     [] {
       return Expect{Expect::kPixels, test::ExpectedRgba(test::PatternIcon(32, 4, 0, 3))};
     }},
    {"8 bits, 20 colours",
     [] { return test::MakeIco({test::IcoOf(test::PatternIcon(32, 8, 20, 5), 20)}); },
     [] {
       return Expect{Expect::kPixels, test::ExpectedRgba(test::PatternIcon(32, 8, 20, 5))};
     }},
    {"a 16-colour first entry sends a 256-colour 32x32 through the conversion",
     [] {
       return test::MakeIco({test::IcoOf(test::PatternIcon(16, 4), 16),
                             test::IcoOf(test::PatternIcon(32, 8, 0, 8), 0)});
     },
     [] {
       return Expect{Expect::kPixels, test::ExpectedRgba(test::PatternIcon(32, 8, 0, 8))};
     }},
    {"32 bits with alpha is converted, not cut to size",
     [] { return test::MakeIco({test::IcoOf(test::PatternIcon(32, 32, 0, 9), 0)}); },
     [] {
       Bytes dib = test::EncodeDib(test::PatternIcon(32, 32, 0, 9));
       // The expectation is the converter's own output, so the patch must write the 32-bit image
       // through ConvertIconDib rather than truncating it to 2216 bytes.
       return Expect{Expect::kBytes, *ConvertIconDib(ByteReader(dib), 32, 64, 8, 2216)};
     }},
    {"256-colour image one byte short",
     [] { return Cut(test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)}), 1); },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
    {"4-bit image cut short",
     [] { return Cut(test::MakeIco({test::IcoOf(test::PatternIcon(32, 4), 16)}), 100); },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
    {"image offset past the end",
     [] {
       Bytes ico = test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)});
       // 6 + 12 is the image-offset field of the first directory entry. The value points far
       // beyond the file.
       test::SetDwordAt(&ico, 6 + 12, 0xFFFFFF00u);
       return ico;
     },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
    {"PNG image",
     [] {
       // The data is padded to 2216 bytes so that only the PNG signature, not the size, can cause
       // the refusal.
       Bytes png(2216, 0x55);
       std::memcpy(png.data(), "\x89PNG\r\n\x1a\n", 8);
       return test::MakeIco({{32, 32, 0, 32, png}});
     },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
    {"directory cut short",
     [] {
       // The whole file is 6 + 2*16 + 1384 + 2216 = 3638 bytes when the images follow the
       // directory. Cutting 3618 leaves 20 bytes, which is the header plus 14 bytes of the first
       // entry.
       return Cut(test::MakeIco({test::IcoOf(test::PatternIcon(16, 8), 0),
                                 test::IcoOf(test::PatternIcon(32, 8), 0)}),
                  3618);
     },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
    {"empty file", [] { return Bytes(); },
     [] {
       return Expect{Expect::kRefused, {}};
     }},
};

TEST_P(IconPatchTest, ReplacesOnlyThe32x32ImageOrRefusesTheIcon) {
  for (const PatchCase& c : kPatchCases) {
    SCOPED_TRACE(c.name);
    // The book is restored and the messages cleared, so each row starts from the untouched stub.
    test::WriteFileBytes(book_, original_);
    prompt_.messages.clear();
    Expect expect = c.expect();

    // PatchIcon reports ok even when it refuses the icon. A refusal shows only as a prompt message
    // with the image left as it was.
    EXPECT_TRUE(PatchIcon(true, WriteIco(c.ico()), book_).ok());
    Bytes image = ImageAfterPatch();
    switch (expect.what) {
      case Expect::kRefused:
        EXPECT_EQ(Texts(), std::vector<std::string>{kUnsuitable});
        // Checked for emptiness before indexing, so a missing message fails the comparison instead
        // of reading out of range.
        EXPECT_EQ(prompt_.messages.empty() ? PromptIcon::kNone : prompt_.messages[0].icon,
                  PromptIcon::kError);
        EXPECT_EQ(image, image32_);
        break;
      case Expect::kBytes:
        EXPECT_TRUE(Texts().empty());
        EXPECT_EQ(image, expect.value);
        break;
      case Expect::kDoubled: {
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(IsIconDibInForm(ByteReader(image), 32, 64, 8, 2216));
        auto pixels = DecodeIconDib(ByteReader(image));
        ASSERT_TRUE(pixels);
        // Returns the four RGBA bytes of pixel (x, y) in the 32-pixel-wide result.
        auto at = [&](int x, int y) {
          const uint8_t* p = &pixels->rgba[(static_cast<size_t>(y) * 32 + x) * 4];
          return Bytes(p, p + 4);
        };
        std::set<Bytes> colours;
        for (int y = 0; y < 32; y += 2) {
          for (int x = 0; x < 32; x += 2) {
            colours.insert(at(x, y));
            EXPECT_EQ(at(x + 1, y), at(x, y)) << x << "," << y;
            EXPECT_EQ(at(x, y + 1), at(x, y)) << x << "," << y;
            EXPECT_EQ(at(x + 1, y + 1), at(x, y)) << x << "," << y;
          }
        }
        // A single flat colour would also pass the block checks, so more than four distinct blocks
        // are required.
        EXPECT_GT(colours.size(), 4u);  // a pattern, not one colour
        break;
      }
      case Expect::kPixels: {
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(IsIconDibInForm(ByteReader(image), 32, 64, 8, 2216));
        auto pixels = DecodeIconDib(ByteReader(image));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->rgba, expect.value);
        break;
      }
    }
  }
}

// A picture of four quadrants (red, green, blue, white) in each format an
// author may give: the book's 32x32 image shows the quadrants, sharp at
// their border.
TEST_P(IconPatchTest, PicturesOfEveryFormatBecomeTheIcon) {
  // Packed as 0xRRGGBBAA for gdk_pixbuf_fill. Quadrant q lies in column q % 2 and row q / 2, so
  // red is top left, green top right, blue bottom left and white bottom right.
  const uint32_t quadrants[] = {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff};
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
  for (int q = 0; q < 4; ++q) {
    // A subpixbuf shares its parent's pixels, so filling it paints that quadrant of the picture.
    // Unreferencing it releases only the view.
    GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(picture, (q % 2) * 32, (q / 2) * 32, 32, 32);
    gdk_pixbuf_fill(part, quadrants[q]);
    g_object_unref(part);
  }
  // The same four quadrants drawn as SVG at ten times the size.
  const char* svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='640' height='640'>"
      "<rect width='320' height='320' fill='#f00'/><rect x='320' width='320' height='320' "
      "fill='#0f0'/><rect y='320' width='320' height='320' fill='#00f'/>"
      "<rect x='320' y='320' width='320' height='320' fill='#fff'/></svg>";
  for (const char* type : {"png", "jpeg", "bmp", "ico", "svg"}) {
    SCOPED_TRACE(type);
    test::WriteFileBytes(book_, original_);
    prompt_.messages.clear();
    std::string path = dir_.File(std::string("author.") + type);
    if (std::string(type) == "svg") {
      test::WriteFileText(path, svg);
    } else {
      ASSERT_TRUE(gdk_pixbuf_save(picture, path.c_str(), type, nullptr, nullptr));
    }
    // The picture must become an icon with a 16x16 entry followed by a 32x32 entry.
    std::optional<Bytes> ico = IconFileBytes(path);
    ASSERT_TRUE(ico);
    auto entries = ReadIcoDirectory(ByteReader(*ico));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].width, 16);
    EXPECT_EQ((*entries)[1].width, 32);

    EXPECT_TRUE(PatchIcon(true, path, book_).ok());
    EXPECT_TRUE(Texts().empty());
    auto pixels = DecodeIconDib(ByteReader(ImageAfterPatch()));
    ASSERT_TRUE(pixels);
    for (int q = 0; q < 4; ++q) {
      // The pixels either side of the quadrants' border keep their colours.
      // JPEG blurs colours at the border itself: only inside is looked at.
      bool lossy = std::string(type) == "jpeg";
      // Each quadrant is 16x16 in the result. The first point is 4 pixels inside the quadrant, and
      // the second touches the border. For q = 1 the second point is (16, 15), just right of the
      // vertical border and just above the horizontal one. JPEG uses the quadrant centre (8, 8)
      // instead.
      for (auto [x, y] : {std::pair{(q % 2) * 16 + 4, (q / 2) * 16 + 4},
                          std::pair{(q % 2) * 16 + (lossy        ? 8
                                                    : q % 2 == 0 ? 15
                                                                 : 0),
                                    (q / 2) * 16 + (lossy        ? 8
                                                    : q / 2 == 0 ? 15
                                                                 : 0)}}) {
        // The 256-colour palette of the book's image comes within 40 of
        // each channel (its levels are coarse), and a JPEG within more.
        const uint8_t* p = &pixels->rgba[(static_cast<size_t>(y) * 32 + x) * 4];
        for (int channel = 0; channel < 4; ++channel) {
          // Channel 0 takes bits 31-24 (red) and channel 3 takes bits 7-0 (alpha). Green
          // 0x00ff00ff therefore wants 0, 255, 0 and 255.
          int want = static_cast<int>(quadrants[q] >> (24 - 8 * channel) & 0xff);
          EXPECT_NEAR(p[channel], want, 40) << x << "," << y << " channel " << channel;
        }
      }
    }
  }
  g_object_unref(picture);

  // Not square: centred, with the rest transparent.
  GdkPixbuf* wide = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 32);
  gdk_pixbuf_fill(wide, 0x0000ffff);
  std::string path = dir_.File("wide.png");
  ASSERT_TRUE(gdk_pixbuf_save(wide, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(wide);
  test::WriteFileBytes(book_, original_);
  EXPECT_TRUE(PatchIcon(true, path, book_).ok());
  auto pixels = DecodeIconDib(ByteReader(ImageAfterPatch()));
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rgba[(0 * 32 + 16) * 4 + 3], 0);     // above the picture
  // Offset +2 is the blue channel of the centre pixel.
  EXPECT_GT(pixels->rgba[(16 * 32 + 16) * 4 + 2], 200);  // inside it
  EXPECT_EQ(pixels->rgba[(16 * 32 + 16) * 4 + 3], 255);

  // A text file is no picture.
  test::WriteFileText(dir_.File("notes.png"), "just words");
  // The file name alone does not make a picture. Unreadable content yields no icon bytes.
  EXPECT_FALSE(IconFileBytes(dir_.File("notes.png")));
}

TEST_P(IconPatchTest, NoIconAskedForLeavesTheFileAlone) {
  std::string ico = WriteIco(test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)}));
  // With no icon requested, or an empty path, nothing is opened. Even a missing book is not
  // touched.
  EXPECT_TRUE(PatchIcon(false, ico, book_).ok());
  EXPECT_TRUE(PatchIcon(true, "", book_).ok());
  EXPECT_TRUE(PatchIcon(false, ico, dir_.File("no-such-book")).ok());
  EXPECT_EQ(test::ReadFileBytes(book_), original_);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_P(IconPatchTest, FilesThatCannotBeOpenedAreFileErrors) {
  std::string ico = WriteIco(test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)}));
  const std::string missingIco = dir_.File("missing.ico");
  const std::string missingBook = dir_.File("missing-book");
  // ShowIfFailed returns false for a failed status after showing its message. The messages are
  // checked together below.
  EXPECT_FALSE(ShowIfFailed(PatchIcon(true, missingIco, book_)));
  EXPECT_FALSE(ShowIfFailed(PatchIcon(true, ico, missingBook)));
  EXPECT_FALSE(ShowIfFailed(PatchIcon(true, dir_.path(), book_)));  // a folder, not an icon
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "File error with " + missingIco + "\nNo such file or directory",
                         "File error with " + missingBook + "\nNo such file or directory",
                         "File error with " + dir_.path() + "\nIs a directory"}));
  for (const auto& m : prompt_.messages) EXPECT_EQ(m.icon, PromptIcon::kError);
  EXPECT_EQ(test::ReadFileBytes(book_), original_);
}

INSTANTIATE_TEST_SUITE_P(Stubs, IconPatchTest, ::testing::Values(StubKind::kElf, StubKind::kPe),
                         [](const auto& info) {
                           // Gives the two instantiations readable names, Elf and Pe.
                           return info.param == StubKind::kElf ? std::string("Elf")
                                                               : std::string("Pe");
                         });

// E-books the patch cannot work on: false, no message, nothing written.
TEST(IconPatchRefusalTest, FilesWithoutTheStubIconGiveFalseSilently) {
  test::PeFields x64;
  x64.machine = 0x8664;
  test::PeFields pe32plus;
  pe32plus.optionalMagic = 0x020B;
  test::PeFields badSignature;
  badSignature.signature = 0x00004E45;
  test::PeFields noRsrc;
  std::memcpy(noRsrc.rsrcName, ".data\0\0\0", 8);
  const struct {
    const char* name;
    Bytes book;
  } cases[] = {
      {"text file", test::StringBytes("Once upon a time")},
      {"empty file", Bytes()},
      {"x86-64 image", test::MakePe32(PeSection(), x64)},
      {"PE32+ image", test::MakePe32(PeSection(), pe32plus)},
      {"NE signature", test::MakePe32(PeSection(), badSignature)},
      {"no .rsrc section", test::MakePe32(PeSection(), noRsrc)},
      {"no icon group 206", test::MakePe32(PeSection(207))},
      {"group without a 32x32 entry", test::MakePe32(PeSection(kStubIconGroupId, false))},
      {"ELF program without .rsrc", test::ReadFileBytes("/proc/self/exe")},
  };
  test::TempDir dir;
  std::string ico = dir.File("author.ico");
  test::WriteFileBytes(ico, test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompt prompt;
    ScopedPrompt scoped(&prompt);
    std::string book = dir.File("book");
    test::WriteFileBytes(book, c.book);
    Status patched = PatchIcon(true, ico, book);
    EXPECT_FALSE(patched.ok());
    // The empty message is what keeps the refusal silent when callers show failures.
    EXPECT_EQ(patched.message(), "");
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(test::ReadFileBytes(book), c.book);
  }
}

// The resource tree is valid, but the group names an icon id that is not in the section. The patch
// must then report the icon as unsuitable and write nothing.
TEST(IconPatchRefusalTest, StubWithoutTheListedImageKeepsItsIcon) {
  // Group 206 lists its 32x32 image as icon 9, which the section does not hold.
  Bytes section = PeSection();
  // The group data is 6 + 2*14 = 34 bytes. Padded to 40, it ends the section.
  const size_t group = section.size() - 40;  // 6 + 2 * 14 bytes, padded to 8
  ASSERT_EQ(*ByteReader(section).Word(group + 4), 2);
  ASSERT_EQ(section[group + 6 + 14], 32);
  // 6 + 14 is the second group entry, the 32x32 one, and its id word lies 12 bytes into that
  // entry. The section holds only icons 2 and 3.
  test::SetWordAt(&section, group + 6 + 14 + 12, 9);
  Bytes pe = test::MakePe32(section);

  test::TempDir dir;
  ScriptedPrompt prompt;
  ScopedPrompt scoped(&prompt);
  std::string ico = dir.File("author.ico");
  std::string book = dir.File("book");
  test::WriteFileBytes(ico, test::MakeIco({test::IcoOf(test::PatternIcon(32, 8), 0)}));
  test::WriteFileBytes(book, pe);
  EXPECT_TRUE(PatchIcon(true, ico, book).ok());
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, kUnsuitable);
  EXPECT_EQ(test::ReadFileBytes(book), pe);
}

// Runs the patched stub itself, which is expected to print the size and the FNV-1a hash of the
// 32x32 icon it loads. The book path is single-quoted for the shell.
TEST(IconPatchRunTest, PatchedStubShowsTheAuthorsIcon) {
  test::TempDir dir;
  std::string book = dir.File("book");
  std::filesystem::copy_file(QB_TEST_STUB, book);
  test::TestIcon author = test::PatternIcon(32, 4, 0, 13);
  std::string ico = dir.File("author.ico");
  test::WriteFileBytes(ico, test::MakeIco({test::IcoOf(author, 16)}));
  ASSERT_TRUE(PatchIcon(true, ico, book).ok());

  int status = -1;
  std::string out = test::CommandOutput("'" + book + "'", &status);
  char want[64];
  std::snprintf(want, sizeof want, "icon 32x32 %08x\n", test::Fnv1a(test::ExpectedRgba(author)));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace qb
