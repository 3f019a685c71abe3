// The navigation filter without a window: what it decides for each kind of
// URL, what it writes to the temporary folder and what it stores as
// "LastPageViewed".
#include "viewer/ui/navigation_filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/platform/prompt.h"
#include "common/platform/settings.h"
#include "tests/viewer/book_builder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

constexpr char kProfileKey[] = "Corvane Ltd./EBooks/1_2";

class NavigationFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.Add("index.html", "<p>home</p>");
    builder_.Add("my page.html", "<p>spaced</p>");
    builder_.Add("chapter.html", "<p>Dear X</p>");
    builder_.Add("docs/manual.pdf", "%PDF-1.4", false);
    builder_.Add("docs/letter.doc", "doc", false);
    builder_.Add("tools/setup.exe", "MZ", false);
    builder_.Add("ebookhelp/faq.html", "<p>faq</p>");
  }

  // The book in memory mode, or in temporary-folder mode.
  void Load(bool extract) {
    builder_.WriteTo(&store_);
    find_ = {"X"};
    replace_ = {"XX"};  // grows the page each time it is applied
    ASSERT_TRUE(pages_.BuildPageMap(extract, &folder_));
  }

  // A navigation the reader asked for, unless byReader says it came from a
  // page's script.
  NavigationDecision Navigate(const std::string& url, bool byReader = true) {
    return filter_.BeforeNavigate(url, byReader, &currentPage_, &flags_);
  }
  int Stored() const { return Settings(kProfileKey).GetInt("Options", "LastPageViewed", -9); }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  PageModel pages_{store_, find_, replace_};
  CTempFolder folder_;
  NavigationFilter filter_{pages_, folder_, kProfileKey};
  int currentPage_ = 0;
  DocumentFlags flags_;
};

TEST_F(NavigationFilterTest, PagesAreFoundAndRememberedSpacesIncluded) {
  Load(false);
  EXPECT_EQ(Navigate("e-book:///my%20page.html").kind, NavigationDecision::kProceed);
  EXPECT_EQ(currentPage_, 1);
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(Navigate("e-book:///Chapter.html#end").kind, NavigationDecision::kProceed);
  EXPECT_EQ(currentPage_, 2);
  EXPECT_EQ(Stored(), 2);
  // A URL that is no listed page keeps the index, and stores it again.
  EXPECT_EQ(Navigate("e-book:///docs/none.html").kind, NavigationDecision::kProceed);
  EXPECT_EQ(currentPage_, 2);
  EXPECT_EQ(Stored(), 2);
  EXPECT_FALSE(folder_.Created());
}

TEST_F(NavigationFilterTest, PdfInCapitalsIsShownFromTheTemporaryFolder) {
  Load(false);
  currentPage_ = 1;
  NavigationDecision pdf = Navigate("e-book:///docs/MANUAL.PDF#page=2");
  EXPECT_EQ(pdf.kind, NavigationDecision::kShowInstead);
  EXPECT_EQ(pdf.target, "file://" + folder_.FolderPath() + "docs/manual.pdf");
  EXPECT_EQ(test::ReadFileBytes(folder_.FolderPath() + "docs/manual.pdf"),
            test::StringBytes("%PDF-1.4"));
  EXPECT_EQ(currentPage_, 1);
  EXPECT_EQ(Stored(), 1);
  // The extracted file itself is then shown as it is.
  EXPECT_EQ(Navigate(pdf.target).kind, NavigationDecision::kProceed);
}

TEST_F(NavigationFilterTest, ProgramsGoToTheDesktopAfterExtraction) {
  Load(false);
  NavigationDecision program = Navigate("e-book:///tools/setup.exe");
  EXPECT_EQ(program.kind, NavigationDecision::kHandToDesktop);
  EXPECT_EQ(program.target, "file://" + folder_.FolderPath() + "tools/setup.exe");
  EXPECT_TRUE(fs::exists(folder_.FolderPath() + "tools/setup.exe"));
}

// A page's script may show pages and PDF documents, but what would open on
// the desktop needs the reader: nothing is written and nothing opens.
TEST_F(NavigationFilterTest, ScriptsCannotSendTheBooksProgramsOrDocumentsToTheDesktop) {
  for (bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "temporary folder" : "memory");
    CUpdateStore store;
    PageModel pages(store, find_, replace_);
    CTempFolder folder;
    NavigationFilter filter(pages, folder, kProfileKey);
    builder_.WriteTo(&store);
    ASSERT_TRUE(pages.BuildPageMap(extract, &folder));
    auto url = [&](const std::string& name) {
      return extract ? folder.FileUrl(name) : "e-book:///" + name;
    };
    int page = 0;
    for (const char* name : {"tools/setup.exe", "docs/letter.doc"}) {
      EXPECT_EQ(filter.BeforeNavigate(url(name), false, &page, &flags_).kind,
                NavigationDecision::kCancel)
          << name;
    }
    EXPECT_EQ(filter.BeforeNavigate(url("chapter.html"), false, &page, &flags_).kind,
              NavigationDecision::kProceed);
    EXPECT_EQ(page, 2);
    NavigationDecision pdf = filter.BeforeNavigate(url("docs/manual.pdf"), false, &page, &flags_);
    EXPECT_EQ(pdf.kind, extract ? NavigationDecision::kProceed : NavigationDecision::kShowInstead);
    if (!extract) {
      EXPECT_FALSE(fs::exists(folder.FolderPath() + "tools/setup.exe"));
      EXPECT_FALSE(fs::exists(folder.FolderPath() + "docs/letter.doc"));
    }
  }
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(NavigationFilterTest, FilesForTheDesktopComeFromTheTemporaryFolder) {
  Load(false);
  EXPECT_EQ(filter_.FileForDesktop("e-book:///docs/Letter.doc#x"),
            "file://" + folder_.FolderPath() + "docs/letter.doc");
  EXPECT_EQ(test::ReadFileBytes(folder_.FolderPath() + "docs/letter.doc"),
            test::StringBytes("doc"));
  EXPECT_EQ(filter_.FileForDesktop("file:///tmp/x.xls"), "file:///tmp/x.xls");
  EXPECT_EQ(filter_.FileForDesktop("e-book:///docs/none.xls"), std::nullopt);
  EXPECT_EQ(filter_.FileForDesktop("https://example.com/x.xls"), std::nullopt);
}

// Before the desktop starts a program (an executable or a script, by name
// or by its first bytes) the reader is asked, with the program named by its
// path in the temporary folder; documents go without a question.
TEST_F(NavigationFilterTest, ProgramsAreNamedForTheQuestionDocumentsAreNot) {
  Load(false);
  ASSERT_TRUE(folder_.MakeSubfolders("tools/x"));
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> asked;
  } cases[] = {
      {"tools/setup.exe", "MZ", "tools/setup.exe"},
      {"tools/install.sh", "echo hi", "tools/install.sh"},
      {"tools/start", "#!/bin/sh\necho hi\n", "tools/start"},
      {"tools/launch",
       std::string("\x7F"
                   "ELF\x02\x01\x01",
                   7) +
           std::string(64, '\0'),
       "tools/launch"},
      {"tools/notes.txt", "plain notes", std::nullopt},
      {"tools/sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileText(folder_.FolderPath() + c.name, c.content);
    EXPECT_EQ(filter_.ProgramToStart("file://" + folder_.FolderPath() + c.name), c.asked);
  }
  test::WriteFileText(sandbox_.File("elsewhere/run.exe"), "MZ");
  EXPECT_EQ(filter_.ProgramToStart("file://" + sandbox_.File("elsewhere/run.exe")), "run.exe");
  EXPECT_EQ(filter_.ProgramToStart("https://example.com/run.exe"), std::nullopt);
}

TEST_F(NavigationFilterTest, WebAndMailLinksGoToTheDesktopUnchanged) {
  Load(false);
  currentPage_ = 2;
  for (const char* url : {"https://example.com/guide.pdf", "http://example.com/index.html",
                          "mailto:keeper@example.com"}) {
    NavigationDecision web = Navigate(url);
    EXPECT_EQ(web.kind, NavigationDecision::kHandToDesktop) << url;
    EXPECT_EQ(web.target, url);
    EXPECT_EQ(currentPage_, 2) << url;
  }
  EXPECT_FALSE(folder_.Created());  // nothing was extracted
  EXPECT_EQ(Stored(), 2);
}

TEST_F(NavigationFilterTest, DocumentMissingFromTheBookIsLeftToTheScheme) {
  Load(false);
  EXPECT_EQ(Navigate("e-book:///docs/missing.pdf").kind, NavigationDecision::kProceed);
  EXPECT_FALSE(folder_.Created());
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(NavigationFilterTest, TemporaryFolderPagesGetTheReplacementsOnce) {
  Load(true);
  std::string page = folder_.FolderPath() + "chapter.html";
  EXPECT_EQ(test::ReadFileBytes(page), test::StringBytes("<p>Dear X</p>"));
  for (int visit = 0; visit < 2; ++visit) {
    EXPECT_EQ(Navigate(folder_.FileUrl("chapter.html")).kind, NavigationDecision::kProceed);
    EXPECT_EQ(currentPage_, 2);
    EXPECT_EQ(test::ReadFileBytes(page), test::StringBytes("<p>Dear XX</p>")) << visit;
  }
  // Help pages stay in memory; their URL list entry is an e-book URL.
  EXPECT_EQ(Navigate("e-book:///ebookhelp/faq.html").kind, NavigationDecision::kProceed);
  EXPECT_EQ(currentPage_, 3);
  // Documents of the folder are shown or opened from where they are.
  EXPECT_EQ(Navigate(folder_.FileUrl("docs/manual.pdf")).kind, NavigationDecision::kProceed);
}

TEST(ViewSchemeTest, TheViewShowsItsOwnSchemesOnly) {
  for (const char* url : {"e-book:///a.html", "E-BOOK:///a.html", "file:///tmp/a.pdf",
                          "about:blank", "data:text/html,x"}) {
    EXPECT_TRUE(IsViewScheme(url)) << url;
  }
  for (const char* url :
       {"http://example.com/", "https://example.com/", "mailto:a@b.c", "ftp://example.com/x"}) {
    EXPECT_FALSE(IsViewScheme(url)) << url;
  }
}

// Whether Word is there is read from the desktop's application database,
// which GIO reads once per process: each case runs in a process of its own.
class WordLinkTest : public NavigationFilterTest {
 protected:
  void SetUp() override {
    NavigationFilterTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void NavigateAndReport(const std::string& url) {
    Load(false);
    NavigationDecision word = Navigate(url);
    std::fprintf(stderr, "kind=%d written=%d messages=%zu\n", word.kind,
                 fs::exists(folder_.FolderPath() + "docs/letter.doc") ? 1 : 0,
                 prompt_.messages.size());
    std::exit(0);
  }

  test::ScopedEnv dataHome_{"XDG_DATA_HOME", sandbox_.File("data")};
  test::ScopedEnv dataDirs_{"XDG_DATA_DIRS", sandbox_.File("none")};
};

TEST_F(WordLinkTest, WordDocumentsNeedAWordProcessor) {
  const char* book = "e-book:///docs/letter.doc";
  EXPECT_EXIT(NavigateAndReport(book), ::testing::ExitedWithCode(0), "kind=3 written=0 messages=1");
  sandbox_.InstallWordProcessor();
  EXPECT_EXIT(NavigateAndReport(book), ::testing::ExitedWithCode(0), "kind=2 written=1 messages=0");
}

// A Word document on the web is the desktop's business, word processor or
// not: the message is for the book's own documents.
TEST_F(WordLinkTest, WordDocumentOnTheWebGoesToTheDesktopWithoutAWordProcessor) {
  EXPECT_EXIT(NavigateAndReport("https://site.example/x.doc"), ::testing::ExitedWithCode(0),
              "kind=2 written=0 messages=0");
}

}  // namespace
}  // namespace qb
