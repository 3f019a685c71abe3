/*
 * Tests the viewer's temporary folder. Constructing a CTempFolder only chooses a path under the
 * system temp path. CreateFolder makes the folder private, moving to another name when the one
 * drawn is taken. MakeSubfolders and ExtractEntry write entries, refusing unsafe names, and
 * Cleanup removes what was written. ExtractForShellTest builds a two-entry book into an update
 * store and drives ExtractForShell through a PageModel. Each fixture installs a ScriptedPrompt
 * through ScopedPrompt, so any message the code would show lands in prompt_.messages. The
 * sandbox's Tmp() is what the folder takes as its system temp path.
 */
#include "viewer/tempfolder/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "viewer/book/extract_for_shell.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

class TempFolderTest : public ::testing::Test {
 protected:
  // Writes one entry the way the viewer does, subfolders first. The && stops at the first step
  // that fails, so ExtractEntry is not tried when the subfolders could not be made.
  bool Extract(CTempFolder& folder, const std::string& name, const std::string& text) {
    return folder.MakeSubfolders(name) &&
           folder.ExtractEntry(name, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  // Declared after prompt_, so it is constructed after it and destroyed before it; the prompt it
  // installs never outlives the object it points at.
  ScopedPrompt scoped_{&prompt_};
};

TEST_F(TempFolderTest, NameIsTmpAndHexInsideTmpdirAndNothingIsCreatedYet) {
  CTempFolder folder;
  EXPECT_EQ(folder.SystemTempPath(), fs::canonical(sandbox_.Tmp()).string());
  // SystemTempPath is canonical and has no trailing slash, so the rest of FolderPath keeps both
  // slashes: for "/s/tmp" and "/s/tmp/tmp3fa/" it is "/tmp3fa/".
  std::string name = folder.FolderPath().substr(folder.SystemTempPath().size());
  EXPECT_TRUE(std::regex_match(name, std::regex("/tmp[0-9a-f]{1,4}/"))) << name;
  EXPECT_FALSE(folder.Created());
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

TEST_F(TempFolderTest, FolderIsPrivate) {
  CTempFolder folder;
  ASSERT_TRUE(folder.CreateFolder());
  struct stat info;
  ASSERT_EQ(stat(folder.FolderPath().c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits of st_mode, leaving only the permissions, which
  // must give the owner alone access.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, ViewersStartedTogetherPickDifferentFolders) {
  // The same seed stands for two viewers started in the same second.
  CTempFolder first(42);
  CTempFolder second(42);
  ASSERT_EQ(first.FolderPath(), second.FolderPath());
  ASSERT_TRUE(first.CreateFolder());
  // Both folders drew the same name, so the second CreateFolder finds it taken and must take
  // another, without prompting.
  ASSERT_TRUE(second.CreateFolder());
  EXPECT_NE(first.FolderPath(), second.FolderPath());
  EXPECT_TRUE(fs::is_directory(first.FolderPath()));
  EXPECT_TRUE(fs::is_directory(second.FolderPath()));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(TempFolderTest, FolderThatCannotBeCreatedIsReportedAndClosesTheWindow) {
  // TMPDIR points below a folder that does not exist, so CreateFolder cannot make its directory.
  test::ScopedEnv tmpdir("TMPDIR", sandbox_.File("no/such/dir"));
  CTempFolder folder;
  bool closed = false;
  folder.closeMainWindow = [&] { closed = true; };
  EXPECT_FALSE(folder.CreateFolder());
  // Once the folder could not be made, extracting fails as well.
  EXPECT_FALSE(folder.ExtractEntry("a.html", 1, reinterpret_cast<const uint8_t*>("a")));
  // ASSERT before indexing [0], so a missing message ends the test instead of reading past the
  // vector.
  ASSERT_GE(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Cannot create temp directory for EBook\nExit code : 2");
  EXPECT_EQ(prompt_.messages[0].caption, "Error");
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
  EXPECT_TRUE(closed);
}

TEST_F(TempFolderTest, SubfoldersAreMadeBeforeTheFile) {
  CTempFolder folder;
  ASSERT_TRUE(Extract(folder, "chapter1/images/a.gif", "GIF89a"));
  EXPECT_TRUE(fs::is_directory(folder.FolderPath() + "chapter1"));
  EXPECT_TRUE(fs::is_directory(folder.FolderPath() + "chapter1/images"));
  EXPECT_EQ(test::ReadFileBytes(folder.FolderPath() + "chapter1/images/a.gif"),
            test::StringBytes("GIF89a"));
  EXPECT_TRUE(folder.IsExtracted("chapter1/images/a.gif"));
  EXPECT_EQ(folder.Extracted().at("chapter1/images/a.gif"),
            folder.FolderPath() + "chapter1/images/a.gif");
  // FileUrl escapes the space ("my page.html" gives "my%20page.html"), and the entry does not need
  // to be extracted to get one.
  EXPECT_EQ(folder.FileUrl("chapter1/my page.html"),
            "file://" + folder.FolderPath() + "chapter1/my%20page.html");
}

TEST_F(TempFolderTest, UnsafeNamesAreRefused) {
  // Names with ".." inside a component ("..x", "a..b") and "./" stay safe; only a whole ".."
  // component, an empty or absolute name, a backslash or a NUL is refused. The NUL case is built
  // with an explicit length of 3, so the string keeps it.
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {{"a.html", true},
               {"chapter/a.html", true},
               {"..x/a..b.html", true},
               {"./a.html", true},
               {"", false},
               {"/etc/passwd", false},
               {"../a.html", false},
               {"a/../../b", false},
               {"a/..", false},
               {"a\\b.html", false},
               {std::string("a\0b", 3), false}};
  CTempFolder folder;
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
    // A refused name must fail at both entry points, not just in IsSafeEntryName.
    if (!c.safe) {
      EXPECT_FALSE(folder.MakeSubfolders(c.name)) << c.name;
      EXPECT_FALSE(folder.ExtractEntry(c.name, 1, reinterpret_cast<const uint8_t*>("x"))) << c.name;
    }
  }
  EXPECT_TRUE(folder.Extracted().empty());
  EXPECT_FALSE(fs::exists(sandbox_.File("a.html")));
}

// Three entries in two nested folders; after Cleanup the sandbox's tmp has no entries at all, the
// folder itself included.
TEST_F(TempFolderTest, CleanupRemovesEverythingTheViewerWrote) {
  CTempFolder folder;
  ASSERT_TRUE(Extract(folder, "index.html", "i"));
  ASSERT_TRUE(Extract(folder, "chapter1/images/a.gif", "g"));
  ASSERT_TRUE(Extract(folder, "chapter1/intro.html", "c"));
  folder.Cleanup();
  EXPECT_TRUE(folder.Extracted().empty());
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

class ExtractForShellTest : public TempFolderTest {
 protected:
  // The book has two stored PDFs. After WriteTo, content item 2 is overwritten with the bytes
  // below, and FailuresLeaveThePathAlone expects broken.pdf to fail decompression. The page map is
  // then built from the store.
  void SetUp() override {
    builder_.Add("docs/manual.pdf", "%PDF-1.4 manual", false);
    builder_.Add("docs/broken.pdf", "%PDF-1.4 broken", false);
    builder_.WriteTo(&store_);
    const uint8_t junk[] = {20, 0, 0, 0, 0, 1, 2, 3};
    store_.SetItem(kContentGroup, 2, junk, sizeof junk);
    ASSERT_TRUE(pages_.BuildPageMap(false, &folder_));
  }

  test::BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  // Declared after store_, find_ and replace_, so they are constructed before pages_ is given them
  // and destroyed after it.
  PageModel pages_{store_, find_, replace_};
  CTempFolder folder_;
};

TEST_F(ExtractForShellTest, TwiceWritesOnceAndGivesTheSameUrl) {
  std::string first = "Docs/Manual.pdf";
  // The name is matched without regard to case: "Docs/Manual.pdf" finds the entry. The file is
  // written under its stored lower-case name, and the string is replaced with its file URL.
  ASSERT_TRUE(ExtractForShell(pages_, folder_, &first));
  std::string file = folder_.FolderPath() + "docs/manual.pdf";
  EXPECT_EQ(first, "file://" + file);
  EXPECT_EQ(test::ReadFileBytes(file), test::StringBytes("%PDF-1.4 manual"));

  // The reader's change survives the second call, so the file is not written again; the same URL
  // still comes back.
  test::WriteFileText(file, "changed by the reader");
  std::string second = "docs/manual.pdf";
  ASSERT_TRUE(ExtractForShell(pages_, folder_, &second));
  EXPECT_EQ(second, first);
  EXPECT_EQ(test::ReadFileBytes(file), test::StringBytes("changed by the reader"));
  EXPECT_TRUE(prompt_.messages.empty());
}

// An unknown name and an entry that fails to decompress both return false and leave the string as
// it was. Only the decompression failure prompts, and it leaves no file behind.
TEST_F(ExtractForShellTest, FailuresLeaveThePathAlone) {
  std::string unknown = "docs/missing.pdf";
  EXPECT_FALSE(ExtractForShell(pages_, folder_, &unknown));
  EXPECT_EQ(unknown, "docs/missing.pdf");
  EXPECT_TRUE(prompt_.messages.empty());

  std::string broken = "docs/broken.pdf";
  EXPECT_FALSE(ExtractForShell(pages_, folder_, &broken));
  EXPECT_EQ(broken, "docs/broken.pdf");
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Error encountered during file decompression.");
  EXPECT_EQ(prompt_.messages[0].caption, "ERROR");
  EXPECT_FALSE(fs::exists(folder_.FolderPath() + "docs/broken.pdf"));
}

}  // namespace
}  // namespace qb
