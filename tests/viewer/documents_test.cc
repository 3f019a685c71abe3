/*
 * Checks how the viewer tells documents apart by their URL, whether the desktop has an application
 * for Word files, and how a link of a book is routed. DocumentLinksTest puts a page, two documents
 * and a program into a store with BookBuilder and builds the page map over it. It then asks
 * DecideLink what to do with each kind of link and looks at the temporary folder afterwards. Every
 * check that depends on the desktop's applications runs in a child process and reports back
 * through the text it prints.
 */
#include "viewer/documents/documents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "viewer/ui/document_links.h"

namespace qb {
namespace {

TEST(DocumentTypeTest, Table) {
  struct Case {
    const char* url;
    bool word;
    bool pdf;
  } cases[] = {
      {"e-book:///a.doc", true, false},   {"e-book:///a.rtf", true, false},
      {"e-book:///a.pdf", false, true},   {"e-book:///a.PDF", false, false},
      {"e-book:///a.Doc", false, false},  {"e-book:///a.pdf.txt", false, false},
      {"e-book:///a.docx", false, false}, {"no-extension", false, false},
      {"file:///tmp/x.pdf", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWordDocument(c.url), c.word) << c.url;
    EXPECT_EQ(IsPdfDocument(c.url), c.pdf) << c.url;
  }
}

// The desktop's applications come from $XDG_DATA_HOME and $XDG_DATA_DIRS.
// GIO reads them once per process, so each check runs in a fresh process of
// its own (a "threadsafe" death test re-runs this test), which inherits the
// test's environment, and prints what it found for the assertion to match.
class WordInstalledTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // A desktop with a word processor: its desktop file and the index of
  // types that update-desktop-database keeps beside it.
  void InstallWordProcessor() {
    test::WriteFileText(sandbox_.File("data/applications/writer.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Writer\nExec=true %U\n"
                        "MimeType=application/msword;\n");
    test::WriteFileText(sandbox_.File("data/applications/mimeinfo.cache"),
                        "[MIME Cache]\napplication/msword=writer.desktop;\n");
  }
  // The line printed to stderr is what EXPECT_EXIT matches. Exiting with 0 makes the child end
  // normally, so the match decides the outcome rather than a crash.
  static void ReportAndExit(bool result, const ScriptedPrompt& prompt) {
    std::fprintf(stderr, "result=%d messages=%zu text=%s\n", result ? 1 : 0,
                 prompt.messages.size(),
                 prompt.messages.empty() ? "" : prompt.messages[0].text.c_str());
    std::exit(0);
  }

  test::ViewerSandbox sandbox_;
  // These members use sandbox_.File, so they must be declared after sandbox_. XDG_DATA_DIRS names
  // a folder the test never creates, so only the applications under "data" can be found.
  test::ScopedEnv dataHome_{"XDG_DATA_HOME", sandbox_.File("data")};
  test::ScopedEnv dataDirs_{"XDG_DATA_DIRS", sandbox_.File("none")};
  ScriptedPrompt prompt_;
  // This takes the address of prompt_, so it is declared after prompt_ and is destroyed before it.
  ScopedPrompt scoped_{&prompt_};
};

TEST_F(WordInstalledTest, WithoutAnApplicationWordDocumentsAreRefused) {
  // With no application at all, the check returns false and shows exactly one message to the
  // reader.
  EXPECT_EXIT(ReportAndExit(CheckWordInstalled(), prompt_), ::testing::ExitedWithCode(0),
              "result=0 messages=1 text=As Microsoft Word is not installed on this computer, "
              "Microsoft Word documents cannot be displayed");
}

TEST_F(WordInstalledTest, AnApplicationForDocFilesCountsAsWord) {
  // The files are written before EXPECT_EXIT, so the child, which repeats the test up to that
  // point, sees them when it first reads the desktop's applications.
  InstallWordProcessor();
  EXPECT_EXIT(ReportAndExit(CheckWordInstalled(), prompt_), ::testing::ExitedWithCode(0),
              "result=1 messages=0");
  // removed starts as true so the test can see PrepareWord overwrite it; value is not checked.
  bool removed = true;
  uint32_t value = 8;
  PrepareWord(&removed, &value);
  EXPECT_FALSE(removed);  // nothing to take away, nothing to put back
}

TEST(PdfSettingsTest, NothingToChange) {
  // All four flags start as true so the test can see that PreparePdf clears each one.
  bool flags[4] = {true, true, true, true};
  EXPECT_FALSE(PreparePdf(&flags[0], &flags[1], &flags[2], &flags[3]));
  for (bool flag : flags) EXPECT_FALSE(flag);
}

// Reuses the sandbox, the empty desktop, the scripted prompt and the threadsafe death-test style
// of WordInstalledTest.
class DocumentLinksTest : public WordInstalledTest {
 protected:
  void SetUp() override {
    WordInstalledTest::SetUp();
    builder_.Add("index.html", "<p>home</p>");
    // The documents and the program are left out of the page order; index.html is the only page in
    // it.
    builder_.Add("docs/manual.pdf", "%PDF-1.4", false);
    builder_.Add("docs/letter.doc", "doc", false);
    builder_.Add("tools/setup.exe", "MZ", false);
    builder_.WriteTo(&store_);
    ASSERT_TRUE(pages_.BuildPageMap(false, &folder_));
  }

  test::BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  // pages_ takes store_, find_ and replace_ when it is built, so all three are declared above it.
  PageModel pages_{store_, find_, replace_};
  CTempFolder folder_;
};

TEST_F(DocumentLinksTest, PagesAreFollowedAndDocumentsGoThroughTheFolder) {
  EXPECT_EQ(DecideLink("e-book:///index.html", pages_, folder_).kind, LinkDecision::kFollow);
  EXPECT_EQ(DecideLink("file:///elsewhere/x.pdf", pages_, folder_).kind, LinkDecision::kFollow);
  // Links that are followed write nothing, so the temporary folder is never created.
  EXPECT_FALSE(folder_.Created());

  LinkDecision pdf = DecideLink("e-book:///docs/manual.pdf#page=2", pages_, folder_);
  EXPECT_EQ(pdf.kind, LinkDecision::kOpenFile);
  EXPECT_EQ(pdf.target, "file://" + folder_.FolderPath() + "docs/manual.pdf");
  EXPECT_TRUE(std::filesystem::exists(folder_.FolderPath() + "docs/manual.pdf"));

  LinkDecision program = DecideLink("e-book:///tools/setup.exe", pages_, folder_);
  EXPECT_EQ(program.kind, LinkDecision::kLaunch);
  EXPECT_EQ(program.target, "file://" + folder_.FolderPath() + "tools/setup.exe");

  // An e-book URL whose entry is not in the store is ignored.
  EXPECT_EQ(DecideLink("e-book:///docs/missing.pdf", pages_, folder_).kind,
            LinkDecision::kIgnore);
}

TEST_F(DocumentLinksTest, WordDocumentWithoutAWordProcessorIsNotOpened) {
  auto decide = [&] {
    // The kind is printed as its number, so the expected text carries the numbers 3 and 2.
    LinkDecision word = DecideLink("e-book:///docs/letter.doc", pages_, folder_);
    std::fprintf(stderr, "kind=%d written=%d messages=%zu\n", word.kind,
                 std::filesystem::exists(folder_.FolderPath() + "docs/letter.doc") ? 1 : 0,
                 prompt_.messages.size());
    std::exit(0);
  };
  EXPECT_EXIT(decide(), ::testing::ExitedWithCode(0), "kind=3 written=0 messages=1");
  // This runs in the parent between the two children. Only the second child, a fresh process,
  // reads the desktop after the Word processor has been installed.
  InstallWordProcessor();
  EXPECT_EXIT(decide(), ::testing::ExitedWithCode(0), "kind=2 written=1 messages=0");
}

}  // namespace
}  // namespace qb
