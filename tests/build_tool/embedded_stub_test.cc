// The stub the compiler carries: the viewer with its icon section beyond the
// integrity range, the same bytes in every e-book.
#include <gtest/gtest.h>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "common/platform/prompt.h"
#include "common/resources/executable_icon.h"
#include "common/resources/section_locator.h"
#include "compiler/engine/compile.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/stub/stub_image.h"
#include "tests/resources/icon_fixtures.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

// EmbeddedStub() must equal the stub file byte for byte, and that file's .rsrc section must start
// past kChecksumLastOffset. Resources can then be patched without touching any checksummed byte.
TEST(EmbeddedStubTest, IsTheStubFileWithItsResourcesBeyondTheIntegrityRange) {
  StubImage stub = EmbeddedStub();
  Bytes bytes(stub.data, stub.data + stub.size);
  EXPECT_EQ(bytes, test::ReadFileBytes(QB_STUB_FILE));
  // Checked before the section lookup: the stub must reach past the last checksummed offset, or no
  // section could lie beyond it.
  ASSERT_GT(bytes.size(), kChecksumLastOffset + 1);
  MemoryByteSource source(bytes);
  auto rsrc = FindElfSection(source, ".rsrc");
  ASSERT_TRUE(rsrc.has_value());
  // Only the section's start is compared. A start past the checksum range puts the whole section
  // outside it.
  EXPECT_GT(rsrc->fileOffset, kChecksumLastOffset);
  // The viewer's own icon can be read back from it.
  auto icon = LoadExecutableIcon(QB_STUB_FILE, 32);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
}

// Each test compiles a one-page book from src with the embedded stub. The help folder is never
// created.
class CompiledStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileText(dir_.File("src/index.html"), "<title>Home</title>");
    project_.sourceFolder = dir_.File("src");
    project_.ScanSourceFolder(project_.sourceFolder);
    StubImage stub = EmbeddedStub();
    inputs_.stub = stub.data;
    inputs_.stubSize = stub.size;
    inputs_.helpFolder = dir_.File("no-help");
  }

  // Each call compiles to a new file name and leaves project_.ebookPath pointing at it, so
  // StubCrcOf and LoadExecutableIcon then read that book.
  Bytes Build(const std::string& name) {
    project_.ebookPath = dir_.File(name);
    SilentProgress progress;
    EXPECT_TRUE(Compile(project_, inputs_, progress).ok());
    return test::ReadFileBytes(project_.ebookPath);
  }

  // When the settings item is missing, s is returned undecoded, so the caller's comparison decides
  // the outcome.
  static uint32_t StubCrcOf(const std::string& path) {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, true).ok());
    EBookSettings s;
    const CUpdateElem* item = store.Find(kInfoGroup, kInfoSettings);
    if (item != nullptr) s.Decode(item->Data(), item->size);
    return s.stubCrc;
  }

  test::TempDir dir_;
  ScriptedPrompt prompt_;
  // Declared after prompt_, so the scope is built after it and torn down before it.
  ScopedPrompt scope_{&prompt_};
  EBookProject project_;
  CompileInputs inputs_;
};

// The stored stub CRC matches the file checksum of a plain book. It keeps matching after an icon
// is patched in and a page is added.
TEST_F(CompiledStubTest, IconPatchChangesOnlyTheIconAndKeepsTheCrc) {
  Bytes plain = Build("plain");
  uint32_t crc = StubCrcOf(project_.ebookPath);
  EXPECT_EQ(crc, ComputeFileChecksum(project_.ebookPath));

  // An author's 32x32 icon of 256 colours.
  test::TestIcon icon = test::PatternIcon(32, 8, 256, 7);
  test::WriteFileBytes(dir_.File("author.ico"), test::MakeIco({test::IcoOf(icon, 0)}));
  project_.useIcon = 1;
  project_.iconPath = dir_.File("author.ico");
  // The extra page changes the payload too, so a CRC that still matches is shown not to depend on
  // the pages.
  test::WriteFileText(dir_.File("src/more.html"), "<title>More</title>");
  project_.ScanSourceFolder(project_.sourceFolder);
  Bytes patched = Build("patched");
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(StubCrcOf(project_.ebookPath), crc);
  EXPECT_EQ(ComputeFileChecksum(project_.ebookPath), crc);

  // Within the stub, only the bytes of the 32x32 image differ.
  size_t stubSize = inputs_.stubSize;
  ASSERT_GT(patched.size(), stubSize);
  size_t first = stubSize;
  size_t last = 0;
  for (size_t i = 0; i < stubSize; ++i) {
    if (plain[i] != patched[i]) {
      first = std::min(first, i);
      last = i;
    }
  }
  ASSERT_LT(first, stubSize) << "the icon was not patched";
  EXPECT_GT(first, kChecksumLastOffset);
  // Caps how far apart the first and last differing stub bytes may lie.
  EXPECT_LE(last - first + 1, 2216u);
  // The icon read back from the compiled book must show the author's pixels.
  auto shown = LoadExecutableIcon(project_.ebookPath, 32);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rgba, test::ExpectedRgba(icon));
}

}  // namespace
}  // namespace qb
