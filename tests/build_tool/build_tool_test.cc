#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>

#include "common/payload/update_store.h"
#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "tests/build_tool/program_run.h"
#include "tests/resources/icon_fixtures.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

class BuildToolTest : public ::testing::Test {
 protected:
  // Every run gets its own settings and temporary folders.
  test::ProgramRun Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), QB_BUILD_TOOL);
    env.push_back("XDG_CONFIG_HOME=" + dir_.File("config"));
    env.push_back("TMPDIR=" + dir_.path());
    return test::RunProgram(args, env, dir_.path());
  }

  // Whether a display is there to start e-books on.
  static bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

  test::TempDir dir_;
};

TEST_F(BuildToolTest, BuildsTheSampleBookFromItsFolder) {
  std::string book = dir_.File("Lighthouse");
  auto run = Run({"-o", book, "--title", "The Lighthouse Keeper's Handbook", QB_SAMPLE_BOOK});
  ASSERT_EQ(run.status, 0) << run.err;
  // Standard output stays free for what a script asks for. Standard error is
  // not a terminal: one plain line per file, then where the book is.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Compiling resources: chapter1\\intro.html\n"), std::string::npos);
  EXPECT_NE(run.err.find("Wrote " + book + " ("), std::string::npos) << run.err;
  struct stat st;
  ASSERT_EQ(stat(book.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  auto list = Run({"--list", book});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_NE(list.out.find("Title: The Lighthouse Keeper's Handbook\n"), std::string::npos);
  // The home page comes first; the help pages follow the book's own files.
  size_t header = list.out.find("name\n");
  ASSERT_NE(header, std::string::npos);
  std::string first = list.out.substr(header + 5, list.out.find('\n', header + 5) - header - 5);
  EXPECT_EQ(first.substr(first.size() - 11), " index.html");
  EXPECT_NE(first.find(" PS "), std::string::npos);
  EXPECT_NE(list.out.find("P-    ebookhelp/faq.html\n"), std::string::npos);
  EXPECT_NE(list.out.find("appendix/keepers-log.pdf\n"), std::string::npos);
}

TEST_F(BuildToolTest, DefaultOutputIsTheFolderNameInTheCurrentDirectory) {
  test::WriteFileText(dir_.File("sources/My Book/index.htm"), "<title>x</title>");
  auto run = Run({"-q", "-c", "best", dir_.File("sources/My Book/")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  CUpdateStore store;
  ASSERT_TRUE(store.Open(dir_.File("My Book"), true));
  EXPECT_NE(store.Find(349, 1), nullptr);
}

TEST_F(BuildToolTest, BuildsFromAProjectFileWithItsOwnOutputPath) {
  fs::create_directories(dir_.File("src/sub"));
  test::WriteFileText(dir_.File("src/index.html"), "<title>Home</title>");
  test::WriteFileText(dir_.File("src/sub/page.html"), "<title>Page</title>");
  {
    ScriptedPrompt quiet;
    ScopedPrompt scope(&quiet);
    EBookProject project;
    project.ScanSourceFolder(dir_.File("src"));
    project.ebookPath = dir_.File("from-project");
    project.title = "From a project";
    project.sourceValid = 1;
    project.lastProjectFile = dir_.File("book.ebp");
    ASSERT_TRUE(project.Save());
  }
  auto run = Run({dir_.File("book.ebp")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  auto list = Run({"--list", dir_.File("from-project")});
  EXPECT_NE(list.out.find("Title: From a project\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("sub/page.html\n"), std::string::npos);
}

// The JSON listing parsed by a real JSON parser: what tools would do with it.
TEST_F(BuildToolTest, ListsAsJsonForTools) {
  std::string book = dir_.File("Quoted");
  const std::string title = "Say \"hi\" \\ then\ttab";
  ASSERT_EQ(Run({"-q", "-o", book, "--title", title, QB_SAMPLE_BOOK}).status, 0);
  auto list = Run({"--list", "--json", book});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_NE(list.out.find("\"title\": \"Say \\\"hi\\\" \\\\ then\\ttab\",\n"), std::string::npos)
      << list.out;
  // The other spellings of the same request print the same.
  for (const auto& args : {std::vector<std::string>{"--json", "--list=" + book},
                           std::vector<std::string>{"-l", book, "--json"}}) {
    EXPECT_EQ(Run(args).out, list.out) << args[0] << " " << args[1];
  }
  test::WriteFileText(dir_.File("listing.json"), list.out);
  gchar* python = g_find_program_in_path("python3");
  ASSERT_NE(python, nullptr) << "python3 is needed to parse the listing";
  std::string python_path(python);
  g_free(python);
  auto parsed = test::RunProgram(
      {python_path, "-c",
       "import json, sys\n"
       "d = json.load(open(sys.argv[1]))\n"
       "e = d['entries']\n"
       "print(d['title'], d['complete'], e[0]['name'], e[0]['page'], e[0]['search'], sep='|')\n"
       "print(all(isinstance(x['size'], int) and 0 < x['packed'] for x in e))\n"
       "print(sorted(x['name'] for x in e if x['name'].startswith('ebookhelp/'))[:2])\n",
       dir_.File("listing.json")});
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, title +
                            "|True|index.html|True|True\nTrue\n"
                            "['ebookhelp/ad1.html', 'ebookhelp/ad2.html']\n");
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // expected in standard error
};

TEST_F(BuildToolTest, FailuresExitWithTheirStatusAndSayWhy) {
  fs::create_directories(dir_.File("empty"));
  test::WriteFileText(dir_.File("not-a-book"), "plain text");
  test::WriteFileText(dir_.File("bad.ebp"), "not a project");
  const FailureCase cases[] = {
      {"no input", {}, 2, "no project file or folder given"},
      {"two inputs", {"a", "b"}, 2, "more than one"},
      {"unknown option", {"--colour", "x"}, 2, "unknown option '--colour'"},
      {"bad compression", {"-c", "extreme", "x"}, 2, "unknown compression 'extreme'"},
      {"missing value", {"x", "-o"}, 2, "needs a value"},
      {"missing folder", {dir_.File("nowhere")}, 1, "No such file or directory"},
      {"empty folder", {dir_.File("empty")}, 1, "No files in the source folder."},
      {"damaged project", {dir_.File("bad.ebp")}, 1, "quillbind-build: "},
      {"listing a plain file", {"--list", dir_.File("not-a-book")}, 1, "not an e-book"},
      {"JSON without a listing", {"--json", "x"}, 2, "--json goes with --list"},
      {"listing without a book", {"--list"}, 2, "--list needs the e-book to list"},
      {"listing two books", {"--list", "a", "b"}, 2, "--list takes no other arguments"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 2) {
      EXPECT_NE(run.err.find("Usage: quillbind-build"), std::string::npos);
    }
  }
}

TEST_F(BuildToolTest, HelpAndVersionGoToStandardOutput) {
  auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("--list BOOK"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  auto version = Run({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quillbind-build ") + QB_VERSION + "\n");
}

// The sample book, built by the tool, opened by the e-book itself: the
// viewer reports the page it loaded and quits (QB_EBOOK_EXIT_AFTER_LOAD).
TEST_F(BuildToolTest, BuiltBookOpensItsHomePageInBothModes) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  struct Mode {
    const char* option;
    const char* uriStart;
  };
  for (Mode mode : {Mode{"--from-memory", "uri=e-book:///index.html\n"},
                    Mode{"--temp-folder", "uri=file://"}}) {
    SCOPED_TRACE(mode.option);
    std::string book = dir_.File("sample");
    auto build = Run(
        {"-q", mode.option, "-o", book, "-t", "The Lighthouse Keeper's Handbook", QB_SAMPLE_BOOK});
    ASSERT_EQ(build.status, 0) << build.err;
    auto view = test::RunProgram(
        {book}, {"QB_EBOOK_EXIT_AFTER_LOAD=1", "XDG_CONFIG_HOME=" + dir_.File("config"),
                 "TMPDIR=" + dir_.path()});
    ASSERT_EQ(view.status, 0) << view.err << view.out;
    EXPECT_EQ(view.out.rfind(mode.uriStart, 0), 0u) << view.out;
    EXPECT_NE(view.out.find("index.html\n"), std::string::npos);
    EXPECT_NE(view.out.find("title=The Lighthouse Keeper's Handbook\n"), std::string::npos)
        << view.out;
    EXPECT_NE(view.out.find("icon=32x32:"), std::string::npos) << view.out;
  }
  // The temporary folder is gone once the book has closed.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("tmp", 0), std::string::npos) << entry.path();
  }
}

// The author's icon, patched into the book, is the window icon readers see.
TEST_F(BuildToolTest, AuthorsIconIsTheWindowIcon) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  test::TestIcon icon = test::PatternIcon(32, 8, 256, 3);
  test::WriteFileBytes(dir_.File("author.ico"), test::MakeIco({test::IcoOf(icon, 0)}));
  std::string book = dir_.File("with-icon");
  auto build = Run({"-q", "--icon", dir_.File("author.ico"), "-o", book, QB_SAMPLE_BOOK});
  ASSERT_EQ(build.status, 0) << build.err;
  auto view =
      test::RunProgram({book}, {"QB_EBOOK_EXIT_AFTER_LOAD=1",
                                "XDG_CONFIG_HOME=" + dir_.File("config"), "TMPDIR=" + dir_.path()});
  ASSERT_EQ(view.status, 0) << view.err;
  test::Bytes rgba = test::ExpectedRgba(icon);
  char expected[32];
  std::snprintf(expected, sizeof expected, "icon=32x32:%08lx\n",
                crc32(crc32(0L, Z_NULL, 0), rgba.data(), static_cast<uInt>(rgba.size())));
  EXPECT_NE(view.out.find(expected), std::string::npos) << view.out;
}

}  // namespace
}  // namespace qb
