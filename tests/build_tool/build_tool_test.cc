#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <climits>
#include <cstdlib>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "common/payload/packed_block.h"
#include "common/payload/update_store.h"
#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "tests/build_tool/program_run.h"
#include "tests/resources/icon_fixtures.h"
#include "tests/support/sphinx_tree.h"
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

  // Runs the tool under the shell with shell_setup done first (a ulimit).
  test::ProgramRun RunUnder(const std::string& shell_setup, std::vector<std::string> args) {
    std::string command = shell_setup + "; exec \"$0\" \"$@\"";
    args.insert(args.begin(), {"/bin/sh", "-c", command, QB_BUILD_TOOL});
    return test::RunProgram(
        args, {"XDG_CONFIG_HOME=" + dir_.File("config"), "TMPDIR=" + dir_.path()}, dir_.path());
  }

  // Starts the tool without waiting for it; its output is dropped.
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> strings = {QB_BUILD_TOOL};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string config = "XDG_CONFIG_HOME=" + dir_.File("config");
    std::string tmp = "TMPDIR=" + dir_.path();
    char* envp[] = {config.data(), tmp.data(), nullptr};
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp);
      _exit(127);
    }
    return child;
  }

  // The names in the test's folder that hold text.
  std::vector<std::string> NamesHolding(const std::string& text) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      if (name.find(text) != std::string::npos) names.push_back(name);
    }
    return names;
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
  // Names as a person reads them on this system.
  EXPECT_NE(run.err.find("Compiling resources: chapter1/intro.html\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\\'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Wrote " + book + ": "), std::string::npos) << run.err;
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

// A documentation folder with the start values and --order links: its
// title, its pages only in the sequence, in the order of their links.
TEST_F(BuildToolTest, OrderLinksPutsTheDocumentationInReadingOrder) {
  test::WriteSphinxTree(dir_.File("docs/html"));
  auto run = Run({"--order", "links", dir_.File("docs/html")});
  ASSERT_EQ(run.status, 0) << run.err;
  // "Wrote <book>: 633.7 KB (648,898 bytes) from 4.0 KB (4,053 bytes) of source files"
  EXPECT_NE(run.err.find(" KB ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" bytes) of source files\n"), std::string::npos) << run.err;
  auto list = Run({"--list", dir_.File("html")});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(std::string("Title: ") + test::kSphinxTitleShown + "\n"),
            std::string::npos)
      << list.out;
  std::vector<std::string> pages;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // "        size       packed  PS    name"
    size_t flags = line.find("  P");
    if (flags == std::string::npos || line.find("ebookhelp/") != std::string::npos) continue;
    pages.push_back(line.substr(line.find_first_not_of(' ', flags + 5)));
  }
  EXPECT_EQ(pages, test::SphinxReadingOrder());
  EXPECT_EQ(Run({"--order", "title", dir_.File("docs/html")}).status, 2);
}

TEST_F(BuildToolTest, DefaultOutputIsTheFolderNameInTheCurrentDirectory) {
  test::WriteFileText(dir_.File("sources/My Book/index.htm"), "<title>x</title>");
  auto run = Run({"-q", "-c", "best", dir_.File("sources/My Book/")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  CUpdateStore store;
  ASSERT_TRUE(store.Open(dir_.File("My Book"), true).ok() && store.HasPayload());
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
    ASSERT_TRUE(project.Save().ok());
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

// Run from the folder's parent, the default e-book name would be the
// folder itself: the book gets the folder's name with ".ebook" instead.
TEST_F(BuildToolTest, DefaultOutputIsNeverTheSourceFolder) {
  test::WriteFileText(dir_.File("book/index.htm"), "<title>x</title>");
  for (const char* input : {"book", "book/", "./book"}) {
    SCOPED_TRACE(input);
    auto run = Run({"-q", input});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_directory(dir_.File("book")));
    CUpdateStore store;
    ASSERT_TRUE(store.Open(dir_.File("book.ebook"), true).ok() && store.HasPayload());
    EXPECT_NE(store.Find(349, 1), nullptr);
  }
}

// A target that can never be a file stops the build before anything is
// packed.
TEST_F(BuildToolTest, OutputThatIsAFolderFailsBeforePacking) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  fs::create_directories(dir_.File("out"));
  auto run = Run({"-o", dir_.File("out"), dir_.File("src")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillbind-build: Cannot save EBook file:\nIs a directory\n");
  EXPECT_TRUE(fs::is_empty(dir_.File("out")));
}

TEST_F(BuildToolTest, NamesHoldingABackslashAreNamedInAWarning) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  test::WriteFileText(dir_.File("src/sub/odd\\name.htm"), "odd");
  auto run = Run({"-q", "-o", dir_.File("book"), dir_.File("src")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("quillbind-build: Left out of the file list:\nsub/odd\\name.htm (", 0),
            0u)
      << run.err;
}

// A book its file cannot take (the file size limit here, a full disk
// alike): the build says which file failed to be written and why, exits 1,
// leaves the old book as it was and no temporary file. The limit's signal
// does not end the builder.
TEST_F(BuildToolTest, ABookTheDiskCannotTakeFailsAsAWriteAndKeepsTheOldOne) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  std::string noise;
  for (uint32_t x = 1; noise.size() < 3000000; x = x * 1103515245u + 12345u) {
    noise += static_cast<char>(x >> 24);
  }
  test::WriteFileText(dir_.File("src/noise.bin"), noise);
  test::WriteFileText(dir_.File("book"), "the old book");
  auto run = RunUnder("ulimit -f 2000", {"-q", "-o", dir_.File("book"), dir_.File("src")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "quillbind-build: Cannot write EBook file " + dir_.File("book") + ": " +
                         std::strerror(EFBIG) + "\n");
  EXPECT_EQ(test::ReadFileBytes(dir_.File("book")), test::StringBytes("the old book"));
  EXPECT_EQ(NamesHolding(".qbtmp-"), std::vector<std::string>{});
}

// A file larger than the address space the builder may have is packed in
// pieces as it is written, never held whole: the build succeeds under that
// limit, and the book holds the whole file.
TEST_F(BuildToolTest, AFileLargerThanTheBuildersMemoryIsPackedInPieces) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  std::string big = dir_.File("src/big.bin");
  test::WriteFileText(big, "");
  ASSERT_EQ(truncate(big.c_str(), 300 << 20), 0);  // sparse: no disk space taken
  auto run = RunUnder("ulimit -v 200000", {"-q", "-o", dir_.File("book"), dir_.File("src")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(NamesHolding(".qbtmp-"), std::vector<std::string>{});
  CUpdateStore store;
  ASSERT_TRUE(store.Open(dir_.File("book"), true).ok() && store.HasPayload());
  const CUpdateElem* item = store.Find(349, 2);
  ASSERT_NE(item, nullptr);
  std::vector<uint8_t> unpacked;
  ASSERT_TRUE(DecompressEntry(item->Data(), item->size, &unpacked));
  EXPECT_EQ(unpacked.size() - 1, size_t{300} << 20);
}

// A source folder that takes a few seconds to pack: incompressible bytes,
// packed as hard as the tool can.
void WriteSlowSource(const std::string& folder) {
  test::WriteFileText(folder + "/index.htm", "<title>x</title>");
  std::mt19937 random(7);
  test::Bytes noise(24 << 20);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  test::WriteFileBytes(folder + "/noise.jpg", noise);
}

// Waits until the build has made its temporary file.
bool TemporaryFileAppears(const std::function<bool()>& seen) {
  for (int i = 0; i < 20000 && !seen(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return seen();
}

// SIGINT, SIGTERM and SIGHUP end a build as they would, and take its
// temporary file with it; the book that was there stays as it was.
TEST_F(BuildToolTest, InterruptedBuildLeavesTheOldBookAndNoTemporaryFile) {
  WriteSlowSource(dir_.File("src"));
  test::WriteFileText(dir_.File("book"), "the book that was here");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t build = Start({"-q", "-c", "best", "-o", dir_.File("book"), dir_.File("src")});
    ASSERT_GT(build, 0);
    bool appeared = TemporaryFileAppears([&] { return !NamesHolding(".qbtmp-").empty(); });
    kill(build, sig);
    int status = 0;
    ASSERT_EQ(waitpid(build, &status, 0), build);
    ASSERT_TRUE(appeared);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(NamesHolding(".qbtmp-"), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFileBytes(dir_.File("book")), test::StringBytes("the book that was here"));
  }
}

// A killed build cannot tidy up; the next build of the same target does.
TEST_F(BuildToolTest, NextBuildRemovesWhatAKilledBuildLeft) {
  WriteSlowSource(dir_.File("src"));
  test::WriteFileText(dir_.File("small/index.htm"), "<title>x</title>");
  pid_t build = Start({"-q", "-c", "best", "-o", dir_.File("book"), dir_.File("src")});
  ASSERT_GT(build, 0);
  bool appeared = TemporaryFileAppears([&] { return !NamesHolding(".qbtmp-").empty(); });
  kill(build, SIGKILL);
  waitpid(build, nullptr, 0);
  ASSERT_TRUE(appeared);
  ASSERT_EQ(NamesHolding(".qbtmp-").size(), 1u);
  auto run = Run({"-q", "-o", dir_.File("book"), dir_.File("small")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(NamesHolding(".qbtmp-"), std::vector<std::string>{});
}

// Names reach the terminal with their control characters escaped, so a
// file name cannot retitle or clear the terminal; other UTF-8 stays as it is.
TEST_F(BuildToolTest, ControlCharactersInNamesAreEscaped) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  test::WriteFileText(dir_.File("src/bad\x1b]0;owned\x07\x1b[2J.htm"), "x");
  test::WriteFileText(dir_.File("src/caf\xC3\xA9\t\x7f.htm"), "x");
  test::WriteFileText(dir_.File("src/csi\xC2\x9b"
                                "2J.htm"),
                      "x");  // U+009B, a C1 control
  std::string book = dir_.File("book");
  auto run = Run({"-o", book, "-t", "Title\x1b[31m", dir_.File("src")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Compiling resources: bad\\e]0;owned\\a\\e[2J.htm\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Compiling resources: caf\xC3\xA9\\t\\x7f.htm\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Compiling resources: csi\\u009b2J.htm\n"), std::string::npos) << run.err;
  auto list = Run({"--list", book});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Title: Title\\e[31m\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" bad\\e]0;owned\\a\\e[2j.htm\n"), std::string::npos) << list.out;
  auto json = Run({"--list", "--json", book});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"bad\\u001b]0;owned\\u0007\\u001b[2j.htm\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"csi\\u009b2j.htm\""), std::string::npos) << json.out;
  for (const auto& text : {run.err, list.out, json.out}) {
    EXPECT_EQ(text.find_first_of("\x1b\x07\x7f\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC2\x9b"), std::string::npos) << text;
  }
}

// Only a regular file can be read to its end: a FIFO given as an icon,
// splash picture, book to list or project is refused instead of waiting
// for a writer that never comes.
TEST_F(BuildToolTest, FilesThatAreNotRegularAreRefused) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> cases[] = {
      {"-o", dir_.File("book"), "--icon", fifo, dir_.File("src")},
      {"-o", dir_.File("book"), "--splash", fifo, dir_.File("src")},
      {"--list", fifo},
      {"-o", dir_.File("book"), fifo},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[args.size() - 2]);
    std::vector<std::string> timed = {"/usr/bin/timeout", "10", QB_BUILD_TOOL};
    timed.insert(timed.end(), args.begin(), args.end());
    auto run = test::RunProgram(timed, {"XDG_CONFIG_HOME=" + dir_.File("config")}, dir_.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillbind-build: " + fifo + ": not a regular file\n");
    EXPECT_FALSE(fs::exists(dir_.File("book")));
  }
}

// A FIFO named in a project file (here swapped in for a page after the
// scan) stops the build at once with its name: it is never opened to wait
// for a writer.
TEST_F(BuildToolTest, FifoNamedInAProjectStopsTheBuildAtOnce) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  test::WriteFileText(dir_.File("src/pipe.htm"), "<title>pipe</title>");
  {
    ScriptedPrompt quiet;
    ScopedPrompt scope(&quiet);
    EBookProject project;
    project.ScanSourceFolder(dir_.File("src"));
    project.ebookPath = dir_.File("book");
    project.sourceValid = 1;
    project.lastProjectFile = dir_.File("book.ebp");
    ASSERT_TRUE(project.Save().ok());
  }
  fs::remove(dir_.File("src/pipe.htm"));
  ASSERT_EQ(mkfifo(dir_.File("src/pipe.htm").c_str(), 0600), 0);
  auto run =
      test::RunProgram({"/usr/bin/timeout", "10", QB_BUILD_TOOL, "-q", dir_.File("book.ebp")},
                       {"XDG_CONFIG_HOME=" + dir_.File("config")}, dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillbind-build: Cannot read file " + dir_.File("src/pipe.htm") +
                         "\nnot a regular file\n");
  EXPECT_FALSE(fs::exists(dir_.File("book")));
}

// What the scan leaves out (a name that is not UTF-8, a path past the
// system's limit, a link to a folder outside) and what links bring in from
// outside the folder are named in one warning; the book holds the rest,
// the outside file included.
TEST_F(BuildToolTest, ScanWarningNamesWhatIsLeftOutAndWhatLinksBringIn) {
  test::WriteFileText(dir_.File("src/index.htm"), "<title>x</title>");
  test::WriteFileText(dir_.File("src/\xFF\xFE.html"), "<title>odd</title>");
  test::WriteFileText(dir_.File("outside/secret.txt"), "secret");
  ASSERT_EQ(symlink(dir_.File("outside/secret.txt").c_str(), dir_.File("src/shadow.txt").c_str()),
            0);
  ASSERT_EQ(symlink("/", dir_.File("src/root").c_str()), 0);
  // Folders deep enough that a file in the last one passes the limit.
  const std::string part(250, 'd');
  std::string deep = dir_.File("src");
  int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  std::string relative;
  while (PATH_MAX - (deep.size() + 1 + relative.size()) > 200) {
    ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
    int inner = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = inner;
    ASSERT_GE(fd, 0);
    relative += part + "/";
  }
  // Its path with the closing zero is one byte too long.
  const std::string far =
      std::string(PATH_MAX - (deep.size() + 1 + relative.size()) - 4, 'f') + ".htm";
  int file = openat(fd, far.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);

  auto run = Run({"-q", "-o", dir_.File("book"), dir_.File("src")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("quillbind-build: Left out of the file list:\n", 0), 0u) << run.err;
  char* secret = realpath(dir_.File("outside/secret.txt").c_str(), nullptr);
  ASSERT_NE(secret, nullptr);
  for (const std::string& line :
       {std::string("\n\\xFF\\xFE.html (the name is not UTF-8)\n"),
        std::string("\nroot/ (a link to a folder outside the source folder)\n"),
        "\n" + relative + far + " (the path is longer than the system allows)\n",
        "\nLinks in the source folder bring these files from outside it into the book:\n"
        "shadow.txt -> " +
            std::string(secret) + "\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << " in " << run.err;
  }
  free(secret);
  EXPECT_EQ(run.err.find("quillbind-build:", 1), std::string::npos) << "more than one message";
  auto list = Run({"--list", dir_.File("book")});
  EXPECT_NE(list.out.find("shadow.txt\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find(std::string(40, 'f')), std::string::npos) << list.out;
}

TEST_F(BuildToolTest, HelpAndVersionGoToStandardOutput) {
  auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("--list BOOK"), std::string::npos);
  EXPECT_NE(help.out.find("followed by \".ebook\""), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_NE(help.out.find("SOURCE_DATE_EPOCH"), std::string::npos);
  auto version = Run({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quillbind-build ") + QB_VERSION + "\n");
}

// With SOURCE_DATE_EPOCH set, a folder built twice is the same book byte for
// byte; a value that is no moment stops the build before it writes.
TEST_F(BuildToolTest, SameSourceDateEpochBuildsTheSameBook) {
  std::vector<std::string> epoch = {"SOURCE_DATE_EPOCH=1700000000"};
  auto first = Run({"-q", "-c", "best", "-o", dir_.File("first"), QB_SAMPLE_BOOK}, epoch);
  ASSERT_EQ(first.status, 0) << first.err;
  auto second = Run({"-q", "-c", "best", "-o", dir_.File("second"), QB_SAMPLE_BOOK}, epoch);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(test::ReadFileBytes(dir_.File("first")) == test::ReadFileBytes(dir_.File("second")));

  auto wrong = Run({"-q", "-o", dir_.File("third"), QB_SAMPLE_BOOK}, {"SOURCE_DATE_EPOCH=now"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err,
            "quillbind-build: Cannot save EBook file:\nSOURCE_DATE_EPOCH must be a whole number of "
            "seconds since 1970-01-01 00:00:00 UTC, at most 253402300799, not \"now\"\n");
  EXPECT_FALSE(fs::exists(dir_.File("third")));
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
