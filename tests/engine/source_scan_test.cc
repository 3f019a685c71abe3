// The scan of a source folder into the file list, the home-page choice and
// the collection of help files.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/platform/document_kind.h"
#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/entry_name.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace qb {
namespace {

struct Flags {
  std::string name;
  int inSequence;
  int searchable;
  int included;
};

bool operator==(const Flags& a, const Flags& b) {
  return a.name == b.name && a.inSequence == b.inSequence && a.searchable == b.searchable &&
         a.included == b.included;
}

std::ostream& operator<<(std::ostream& out, const Flags& f) {
  return out << "{" << f.name << " " << f.inSequence << f.searchable << f.included << "}";
}

std::vector<Flags> FlagsOf(const PieceList& list) {
  std::vector<Flags> out;
  for (const auto& p : list) out.push_back({p->name, p->inSequence, p->searchable, p->included});
  return out;
}

std::vector<std::string> NamesOf(const PieceList& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p->name);
  return out;
}

std::set<std::string> NameSet(const PieceList& list) {
  std::vector<std::string> names = NamesOf(list);
  return std::set<std::string>(names.begin(), names.end());
}

class RecordingBusy : public BusyIndicator {
 public:
  explicit RecordingBusy(const ScriptedPrompt* prompt) : prompt_(prompt) {}
  void BeginBusy() override { events.push_back("begin"); }
  void EndBusy() override {
    events.push_back("end after " + std::to_string(prompt_->messages.size()) + " messages");
  }
  std::vector<std::string> events;

 private:
  const ScriptedPrompt* prompt_;
};

class SourceScanTest : public ::testing::Test {
 protected:
  SourceScanTest() { project_.compilerSettings = &settings_; }

  void Touch(const std::string& relative) { test::WriteFileText(dir_.File(relative), "x"); }
  // Puts entries into the list as an earlier scan or the author left them.
  void Preset(std::initializer_list<const char*> names) {
    for (const char* name : names) project_.files.push_back(std::make_unique<CPieceElem>(name));
  }
  void Scan() { project_.ScanSourceFolder(dir_.path()); }

  test::TempDir dir_;
  ScriptedPrompt prompt_;
  ScopedPrompt scope_{&prompt_};
  CompilerSettings settings_;
  EBookProject project_;
};

TEST_F(SourceScanTest, DefaultPageIsFoundWhateverItsCaseAndMovedToTheFront) {
  Touch("a.htm");
  Touch("Index.HTML");
  Scan();
  EXPECT_EQ(FlagsOf(project_.files)[0], (Flags{"Index.HTML", 1, 1, 1}));
  ASSERT_EQ(project_.files.size(), 2u);
  EXPECT_EQ(FlagsOf(project_.files)[1], (Flags{"a.htm", 1, 1, 1}));
  EXPECT_EQ(project_.sourceFolder, dir_.path());
  EXPECT_EQ(settings_.lastSourceFolder, dir_.path());
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(SourceScanTest, HomePageChoiceFollowsListOrderAndWholeNames) {
  struct Case {
    const char* name;
    std::vector<const char*> list;  // order before the scan
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"list order beats the order of default names",
       {"other.htm", "default.htm", "index.htm"},
       {"default.htm", "other.htm", "index.htm"}},
      {"the other way round",
       {"other.htm", "index.htm", "default.htm"},
       {"index.htm", "other.htm", "default.htm"}},
      {"a default name in a subfolder is no default page",
       {"chapter.htm", "sub\\index.htm"},
       {"chapter.htm", "sub\\index.htm"}},
      {"so the first page stays first",
       {"sub\\index.htm", "chapter.htm"},
       {"sub\\index.htm", "chapter.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    project_.files.clear();
    for (const char* name : c.list) {
      std::string path = name;
      std::replace(path.begin(), path.end(), '\\', '/');
      test::WriteFileText(dir.File(path), "x");
      project_.files.push_back(std::make_unique<CPieceElem>(name));
    }
    project_.ScanSourceFolder(dir.path());
    EXPECT_EQ(NamesOf(project_.files), c.after);
  }
}

TEST_F(SourceScanTest, PagesThatAreNotInTheSequenceAreNeverHome) {
  Touch("a.htm");
  Touch("index.htm");
  Preset({"a.htm", "index.htm"});
  project_.files[1]->inSequence = 0;
  Scan();
  EXPECT_EQ(NamesOf(project_.files), (std::vector<std::string>{"a.htm", "index.htm"}));
}

TEST_F(SourceScanTest, ExtensionsDecideWhatIsAddedAndWhatIsAPage) {
  for (const char* name :
       {"page.ht", "pic.PNG", "data.bin", "README", "setup.exe", "Tool.EXE", "book.ebp", "pack.zip",
        "x.", "sub/deeper/notes.txt", "manual.pdf", "letter.doc", "_static/basic.css",
        "_static/searchtools.js", "fonts/sans.woff2", "media/intro.mp4", "index.xhtml"}) {
    Touch(name);
  }
  Scan();
  std::vector<Flags> flags = FlagsOf(project_.files);
  std::sort(flags.begin(), flags.end(),
            [](const Flags& a, const Flags& b) { return a.name < b.name; });
  // name, in the page sequence, searchable, included
  EXPECT_EQ(flags, (std::vector<Flags>{
                       {"_static\\basic.css", 0, 0, 1},  // resources: in the book only
                       {"_static\\searchtools.js", 0, 0, 1},
                       {"data.bin", 0, 0, 1},
                       {"fonts\\sans.woff2", 0, 0, 1},
                       {"index.xhtml", 1, 1, 1},
                       {"letter.doc", 1, 0, 1},  // documents: read, not searched
                       {"manual.pdf", 1, 0, 1},
                       {"media\\intro.mp4", 0, 0, 1},
                       {"page.ht", 1, 1, 1},  // "ht" occurs in "html"
                       {"pic.PNG", 0, 0, 1},
                       {"sub\\deeper\\notes.txt", 1, 1, 1},
                   }));
}

TEST_F(SourceScanTest, HiddenFilesAndFoldersAreLeftOut) {
  Touch("index.htm");
  Touch(".secret.htm");
  Touch(".git/config.htm");
  Touch("sub/.cache/page.htm");
  Touch("sub/shown.htm");
  Scan();
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", "sub\\shown.htm"}));
}

TEST_F(SourceScanTest, LinksAreFollowedButNeverWalkedInALoop) {
  Touch("index.htm");
  Touch("sub/page.htm");
  ASSERT_EQ(symlink("..", dir_.File("sub/up").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("sub/page.htm").c_str(), dir_.File("alias.htm").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("gone.htm").c_str(), dir_.File("broken.htm").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("pipe.htm").c_str(), 0600), 0);
  Scan();
  EXPECT_EQ(NameSet(project_.files),
            (std::set<std::string>{"index.htm", "sub\\page.htm", "alias.htm"}));
}

// An unreadable file stays in the list, so that the compile names it
// instead of building a book without it; a folder that cannot be listed
// has nothing to offer and is left out.
TEST_F(SourceScanTest, UnreadableFileStaysWithItsFlagsAndUnreadableFolderIsLeftOut) {
  Touch("index.htm");
  Touch("locked/page.htm");
  Touch("secret.htm");
  Preset({"index.htm", "secret.htm"});
  project_.files[1]->inSequence = 0;
  project_.files[1]->searchable = 0;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.File("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.File("secret.htm").c_str(), 0), 0);
  Touch("later.htm");
  ASSERT_EQ(chmod(dir_.File("later.htm").c_str(), 0), 0);
  auto result = test::RunUnprivileged([&] {
    Scan();
    return FlagsOf(project_.files) == std::vector<Flags>{{"index.htm", 1, 0, 1},
                                                         {"secret.htm", 0, 0, 1},
                                                         {"later.htm", 1, 1, 1}} &&
           prompt_.messages.empty();
  });
  EXPECT_EQ(result, test::Unprivileged::kPassed) << "wrong entries or a message";
  chmod(dir_.File("locked").c_str(), 0755);
}

TEST_F(SourceScanTest, RescanKeepsFlagsDropsVanishedFilesAndAppendsNewOnes) {
  Touch("index.htm");
  Touch("b.htm");
  Touch("c.gif");
  Preset({"index.htm", "b.htm", "C.GIF", "gone.htm"});
  project_.files[1]->inSequence = 0;
  project_.files[1]->included = 0;
  project_.files[2]->searchable = 1;
  Scan();
  EXPECT_EQ(FlagsOf(project_.files),
            (std::vector<Flags>{{"index.htm", 1, 0, 1}, {"b.htm", 0, 0, 0}, {"c.gif", 1, 1, 1}}));
  Touch("new.htm");
  Touch("new.dat");
  std::filesystem::remove(dir_.File("index.htm"));
  Scan();
  std::vector<Flags> flags = FlagsOf(project_.files);
  ASSERT_EQ(flags.size(), 4u);
  // b.htm is no page in the sequence, so c.gif (a page by its extension)
  // becomes the home page.
  EXPECT_EQ(flags[0], (Flags{"c.gif", 1, 1, 1}));
  EXPECT_EQ(flags[1], (Flags{"b.htm", 0, 0, 0}));
  std::sort(flags.begin() + 2, flags.end(),
            [](const Flags& a, const Flags& b) { return a.name < b.name; });
  EXPECT_EQ(flags[2], (Flags{"new.dat", 0, 0, 1}));
  EXPECT_EQ(flags[3], (Flags{"new.htm", 1, 1, 1}));
}

// A file renamed to another case is the same entry: it keeps the author's
// flags and takes the spelling that can be opened. A spelling that is on
// disk as it stands is kept.
TEST_F(SourceScanTest, RescanTakesTheSpellingFoundOnDisk) {
  Touch("intro.htm");
  Touch("sub/pic.gif");
  Touch("page.htm");
  Touch("Page.htm");
  Preset({"Intro.HTM", "SUB\\Pic.GIF", "page.htm"});
  project_.files[0]->searchable = 0;
  project_.files[1]->included = 0;
  Scan();
  EXPECT_EQ(FlagsOf(project_.files),
            (std::vector<Flags>{
                {"intro.htm", 1, 0, 1}, {"sub\\pic.gif", 1, 0, 0}, {"page.htm", 1, 0, 1}}));
}

// "\\" separates folders in entry names, so a file or folder whose own
// name holds one cannot be stored. It is left out, and one warning names
// every such name as it is on disk.
TEST_F(SourceScanTest, NamesHoldingABackslashAreLeftOutWithOneWarning) {
  Touch("index.htm");
  Touch("odd\\name.htm");
  Touch("x/y.html");
  Touch("x\\y.html");
  Touch("back\\slash/in.htm");
  Scan();
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", "x\\y.html"}));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  const std::string text = prompt_.messages[0].text;
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kWarning);
  EXPECT_EQ(text.rfind("Left out of the file list:", 0), 0u) << text;
  for (const char* name : {"\nodd\\name.htm", "\nx\\y.html", "\nback\\slash/"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
  }
  EXPECT_EQ(text.find("x/y.html"), std::string::npos) << text;

  // Every scan warns again, once.
  Scan();
  ASSERT_EQ(prompt_.messages.size(), 2u);
  EXPECT_EQ(prompt_.messages[1].text, text);
}

// Names that a book cannot hold are left out at the scan, each named (bytes
// that are not UTF-8 shown as \xNN) in the scan's one warning; the rest of
// the folder is scanned as usual.
TEST_F(SourceScanTest, NamesThatAreNotUtf8AreLeftOutWithOneWarning) {
  Touch("index.htm");
  Touch("caf\xC3\xA9.htm");  // UTF-8: kept
  Touch("\xFF\xFE.html");
  Touch("latin\xE9/page.htm");
  Touch("ok/half\xC3.htm");
  Scan();
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", "caf\xC3\xA9.htm"}));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  const std::string& text = prompt_.messages[0].text;
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kWarning);
  EXPECT_EQ(text.rfind("Left out of the file list:", 0), 0u) << text;
  for (const char* name :
       {"\n\\xFF\\xFE.html (the name is not UTF-8)", "\nlatin\\xE9/ (the name is not UTF-8)",
        "\nok/half\\xC3.htm (the name is not UTF-8)"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
  }
  EXPECT_TRUE(g_utf8_validate(text.c_str(), -1, nullptr));
}

// Links that lead out of the source folder: a folder is never walked into
// (a link to "/" would walk the whole system), and a file is taken but
// named, with where it lies, so that the author sees what leaves with the
// book. Links within the folder are followed without a word.
TEST_F(SourceScanTest, LinksLeadingOutsideTheFolderAreNamedAndFoldersNotWalked) {
  test::TempDir outside;
  test::WriteFileText(outside.File("secret.txt"), "secret");
  test::WriteFileText(outside.File("tree/deep.htm"), "deep");
  Touch("index.htm");
  Touch("sub/page.htm");
  struct Link {
    std::string target;
    const char* name;
  } links[] = {
      {outside.File("secret.txt"), "shadow.txt"},
      {outside.File("tree"), "tree"},
      {"/", "root"},
      {"../..", "sub/up"},
      {"sub/page.htm", "alias.htm"},
  };
  for (const Link& link : links) {
    ASSERT_EQ(symlink(link.target.c_str(), dir_.File(link.name).c_str()), 0) << link.name;
  }
  Scan();
  EXPECT_EQ(NameSet(project_.files),
            (std::set<std::string>{"index.htm", "sub\\page.htm", "shadow.txt", "alias.htm"}));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  const std::string& text = prompt_.messages[0].text;
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kWarning);
  char* real = realpath(outside.File("secret.txt").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string secret = real;
  free(real);
  for (const std::string& line :
       {std::string("Left out of the file list:\n"),
        std::string("\ntree/ (a link to a folder outside the source folder)"),
        std::string("\nroot/ (a link to a folder outside the source folder)"),
        std::string("\nsub/up/ (a link to a folder outside the source folder)"),
        "\n\nLinks in the source folder bring these files from outside it into the "
        "book:\nshadow.txt -> " +
            secret}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  }
  EXPECT_EQ(text.find("alias"), std::string::npos) << text;
}

// A file whose path would pass the system's limit cannot be read by the
// compile: it is left out and named; one just within the limit is taken.
TEST_F(SourceScanTest, PathsPastTheSystemsLimitAreLeftOutAndNamed) {
  Touch("index.htm");
  const std::string folder(200, 'f');
  // Relative names may be as long as the limit less the source folder, a
  // "/" and the closing zero.
  const size_t longest = PATH_MAX - 1 - (dir_.path().size() + 1);
  std::string relative;
  while (relative.size() + folder.size() + 1 + 10 < longest) relative += folder + "/";
  const std::string fits = relative + std::string(longest - relative.size() - 4, 'a') + ".htm";
  const std::string too_long = relative + std::string(longest - relative.size() - 3, 'b') + ".htm";
  for (const std::string& name : {fits, too_long}) {
    int fd = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
      std::string part = name.substr(start, slash - start);
      mkdirat(fd, part.c_str(), 0755);
      int inner = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = inner;
    }
    ASSERT_GE(fd, 0);
    int file = openat(fd, name.substr(start).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0) << name.size();
    close(file);
    close(fd);
  }
  Scan();
  std::string fits_entry = fits;
  std::replace(fits_entry.begin(), fits_entry.end(), '/', '\\');
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", fits_entry}));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Left out of the file list:\n" + too_long +
                                          " (the path is longer than the system allows)");
}

// Makes folder/d/d/.../d/leaf, depth folders down, one level at a time:
// the whole path is longer than the system takes in one call.
void MakeDeepFile(const std::string& folder, int depth, const char* leaf) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < depth && fd >= 0; ++level) {
    mkdirat(fd, "d", 0755);
    int inner = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = inner;
  }
  ASSERT_GE(fd, 0);
  int file = openat(fd, leaf, O_WRONLY | O_CREAT, 0644);
  close(fd);
  ASSERT_GE(file, 0);
  close(file);
}

// The walk holds no descriptor per level: a folder deeper than the process
// may have files open is walked whole.
TEST_F(SourceScanTest, DeepFoldersAreWalkedWithinTheOpenFileLimit) {
  constexpr int kDepth = 1100;
  Touch("index.htm");
  MakeDeepFile(dir_.path(), kDepth, "page.htm");
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  rlimit low = old_limit;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Scan();
  setrlimit(RLIMIT_NOFILE, &old_limit);
  std::string entry;
  for (int level = 0; level < kDepth; ++level) entry += "d\\";
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", entry + "page.htm"}));
  EXPECT_TRUE(prompt_.messages.empty());
}

// A folder the walk cannot open for want of descriptors is named in the
// scan's warning, never dropped without a word. Each folder reached
// through a link holds one while the walk is inside it.
TEST_F(SourceScanTest, FolderLeftOutAtTheOpenFileLimitIsNamed) {
  Touch("index.htm");
  std::string link = dir_.File("x");
  for (int level = 0; level < 8; ++level) {
    std::string real = dir_.File(".store/r" + std::to_string(level));
    std::filesystem::create_directories(real);
    test::WriteFileText(real + "/page.htm", "x");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    link = real + "/y";
  }
  int first_free = dup(0);
  ASSERT_GE(first_free, 0);
  close(first_free);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  rlimit low = old_limit;
  low.rlim_cur = static_cast<rlim_t>(first_free) + 4;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Scan();
  setrlimit(RLIMIT_NOFILE, &old_limit);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kWarning);
  const std::string& text = prompt_.messages[0].text;
  EXPECT_EQ(text.rfind("Left out of the file list:\nx/y/", 0), 0u) << text;
  EXPECT_NE(text.find("y/ (Too many open files)"), std::string::npos) << text;
  EXPECT_EQ(NameSet(project_.files).count("x\\page.htm"), 1u);
}

TEST_F(SourceScanTest, FolderWithoutPagesIsReportedButTheScanSucceeds) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    size_t entries;
  };
  const Case cases[] = {
      {"empty folder", {}, 0},
      {"only ignored files", {"a.exe", "b.zip"}, 0},
      {"only resources", {"a.bin", "b.dat"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    for (const char* name : c.files) test::WriteFileText(dir.File(name), "x");
    prompt_.messages.clear();
    project_.files.clear();
    RecordingBusy busy(&prompt_);
    project_.busyIndicator = &busy;
    EXPECT_TRUE(project_.ScanSourceFolder(dir.path()));
    project_.busyIndicator = nullptr;
    EXPECT_EQ(project_.files.size(), c.entries);
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text,
              "No files in the source folder. Please go back to Step 1 and select a folder "
              "with files.");
    EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kNone);
    EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kOk);
    // The message is shown while the scan is still busy.
    EXPECT_EQ(busy.events, (std::vector<std::string>{"begin", "end after 1 messages"}));
    EXPECT_EQ(settings_.lastSourceFolder, dir.path());
  }
}

TEST_F(SourceScanTest, FolderGivenWithTrailingSlashGivesTheSameNames) {
  Touch("index.htm");
  Touch("img/a.gif");
  project_.ScanSourceFolder(dir_.path() + "/");
  EXPECT_EQ(NameSet(project_.files), (std::set<std::string>{"index.htm", "img\\a.gif"}));
}

TEST_F(SourceScanTest, WalkingASubfolderNamesEntriesFromTheSourceFolder) {
  Touch("index.htm");
  Touch("sub/deep/a.htm");
  project_.sourceFolder = dir_.path();
  project_.WalkFolder(dir_.File("sub"));
  EXPECT_EQ(NamesOf(project_.files), (std::vector<std::string>{"sub\\deep\\a.htm"}));
}

TEST_F(SourceScanTest, HelpFilesLeaveOutOnlyTheExactlySpelledHelpPages) {
  test::TempDir help;
  for (const char* name : {"FAQ.html", "faq.html", "support.htm", "troubleshooting.html",
                           "help.css", "tool.exe", "img/logo.png", ".hidden.html"}) {
    test::WriteFileText(help.File(name), "x");
  }
  project_.CollectHelpFiles(true, help.path() + "/");
  EXPECT_EQ(NameSet(project_.helpFiles),
            (std::set<std::string>{"FAQ.html", "help.css", "tool.exe", "img\\logo.png"}));
  for (const auto& piece : project_.helpFiles) {
    EXPECT_EQ(piece->searchable, 0) << piece->name;
    EXPECT_EQ(piece->included, 1) << piece->name;
    EXPECT_EQ(piece->inSequence, piece->name == "FAQ.html" ? 1 : 0) << piece->name;
  }

  project_.CollectHelpFiles(false, help.path() + "/");
  EXPECT_EQ(project_.helpFiles.size(), 7u);

  project_.CollectHelpFiles(false, help.File("missing/"));
  EXPECT_TRUE(project_.helpFiles.empty());
}

TEST_F(SourceScanTest, MakeHomePageRotatesTheEntriesBeforeIt) {
  struct Case {
    size_t index;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {2, {"c", "a", "b", "d"}},
      {0, {"a", "b", "c", "d"}},
      {3, {"d", "a", "b", "c"}},
      {4, {"a", "b", "c", "d"}},  // past the end: nothing moves
  };
  for (const Case& c : cases) {
    project_.files.clear();
    Preset({"a", "b", "c", "d"});
    project_.MakeHomePage(c.index);
    EXPECT_EQ(NamesOf(project_.files), c.after) << c.index;
  }
}

TEST(ExtensionTest, ListTestsAreSubstringTests) {
  EBookProject project;
  EXPECT_TRUE(project.IsPageExtension("ht"));
  EXPECT_TRUE(project.IsPageExtension("ml"));
  EXPECT_TRUE(project.IsPageExtension(""));
  EXPECT_FALSE(project.IsPageExtension("exe"));
  EXPECT_TRUE(project.IsIgnoredExtension("exe"));
  EXPECT_TRUE(project.IsIgnoredExtension(""));
  EXPECT_FALSE(project.IsIgnoredExtension("htm"));
  project.pageExtensions = "";
  EXPECT_FALSE(project.IsPageExtension("htm"));
}

TEST(ExtensionTest, ExtensionIsTheTextAfterTheLastDotUnlessItLeadsTheName) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.htm", "htm"}, {"archive.tar.GZ", "GZ"}, {"README", ""}, {".profile", ""},
      {"x.", ""},       {"..htm", "htm"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(FileExtension(name), extension) << name;
}

TEST(ExtensionTest, WordDocumentsAreDocAndRtfInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"a.doc", true}, {"sub\\Report.DOC", true},  {"b.rtf", true},      {"a.docx", false},
      {"doc", false},  {"dir.doc\\readme", false}, {"sub\\.doc", false}, {"a.pdf", false},
  };
  for (const auto& [name, word] : cases) {
    EXPECT_EQ(KindOfDocument(name) == DocumentKind::kWord, word) << name;
  }
}

TEST(ExtensionTest, LowerNameLowersUtf8AndAscii) {
  EXPECT_EQ(LowerName("Index.HTML"), "index.html");
  EXPECT_EQ(LowerName("\xC3\x84RGER.htm"), "\xC3\xA4rger.htm");  // ÄRGER
  EXPECT_EQ(LowerName("A\xFF"
                      "B"),
            "a\xFF"
            "b");  // not UTF-8
}

}  // namespace
}  // namespace qb
