// Saving and loading ".ebp" project files: the bytes written, files made by
// hand, older versions, and every kind of damage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/payload/update_dir.h"
#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "tests/engine/project_bytes.h"

namespace qb {
namespace {

using test::Bytes;
using test::HandPiece;
using test::ProjectBytes;

// The saved fields, listed once for the checks below; a list that the
// formatter would fold into a staircase.
// clang-format off
#define QB_SAVED_STRING_FIELDS(X)                                                               \
  X(title) X(author) X(copyright) X(url) X(email) X(aboutText) X(splashPath) X(iconPath)        \
  X(ebookPath) X(sourceFolder)
// Each field-list macro applies X to every field name in turn, so one list drives the fill, the
// comparison and the field-name messages; the file holds 33 DWORDs, more than these 25 int fields,
// so some DWORDs have no field here.
#define QB_SAVED_INT_FIELDS(X)                                                                  \
  X(showAboutOnStart) X(windowWidth) X(windowHeight) X(startMaximized) X(startFullScreen)       \
  X(alwaysOnTop) X(removeToolbar) X(btnHome) X(btnPrevNext) X(btnBackForward) X(btnStop)        \
  X(btnCopy) X(btnSearch) X(btnFullScreen) X(btnFontSize) X(btnPrint) X(btnAbout) X(btnExit)    \
  X(useSplash) X(useIcon) X(compression) X(integrateHelp) X(startOnLastPage)                    \
  X(extractFromMemory) X(removeMenu)
// clang-format on

class ProjectFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_.File(name); }

  // A project worth saving: three files and a value in every saved field
  // that differs from its reset value and from every other field.
  static void FillDistinct(EBookProject* p) {
    // Save writes nothing unless sourceValid is set, as the test of a project without source
    // shows.
    p->sourceValid = 1;
    const char* names[] = {"index.html", "Images\\Logo.GIF", "notes.txt"};
    // With flag running 0, 1, 2 the three entries get inSequence 0,1,0, searchable 1,0,1 and
    // included 1,1,0, so each flag takes both values and no two entries match.
    int flag = 0;
    for (const char* name : names) {
      auto piece = std::make_unique<CPieceElem>(name);
      piece->inSequence = flag % 2;
      piece->searchable = (flag + 1) % 2;
      piece->included = flag < 2 ? 1 : 0;
      p->files.push_back(std::move(piece));
      ++flag;
    }
    // The 25 int fields get 10 to 34 in list order, far from the 0/1 and 3 reset values;
    // windowWidth, the second field, is then overwritten from 11 to -5.
    int next = 10;
#define QB_FILL_STRING(f) p->f = std::string(#f) + " value";
#define QB_FILL_INT(f) p->f = next++;
    QB_SAVED_STRING_FIELDS(QB_FILL_STRING)
    QB_SAVED_INT_FIELDS(QB_FILL_INT)
#undef QB_FILL_STRING
#undef QB_FILL_INT
    p->windowWidth = -5;  // stored as a DWORD, read back as the same int
  }

  // Fields are compared by name through the macro lists so a mismatch names its field; entries are
  // compared by index, so order counts, and reserved is checked though no setter in these tests
  // changes it.
  static void ExpectSameSavedFields(const EBookProject& a, const EBookProject& b) {
#define QB_EXPECT_SAME(f) EXPECT_EQ(a.f, b.f) << #f;
    QB_SAVED_STRING_FIELDS(QB_EXPECT_SAME)
    QB_SAVED_INT_FIELDS(QB_EXPECT_SAME)
#undef QB_EXPECT_SAME
    ASSERT_EQ(a.files.size(), b.files.size());
    for (size_t i = 0; i < a.files.size(); ++i) {
      EXPECT_EQ(a.files[i]->name, b.files[i]->name) << i;
      EXPECT_EQ(a.files[i]->inSequence, b.files[i]->inSequence) << i;
      EXPECT_EQ(a.files[i]->searchable, b.files[i]->searchable) << i;
      EXPECT_EQ(a.files[i]->included, b.files[i]->included) << i;
      EXPECT_EQ(a.files[i]->reserved, b.files[i]->reserved) << i;
    }
  }

  // Checks a sample of reset values, chosen as exactly the fields MakeDirty changes, so a stale
  // value left by a load shows here.
  static void ExpectReset(const EBookProject& p) {
    EXPECT_TRUE(p.files.empty());
    EXPECT_EQ(p.title, "EBook");
    EXPECT_EQ(p.compression, 3);
    EXPECT_EQ(p.extractFromMemory, 1);
    EXPECT_EQ(p.removeMenu, 0);
    EXPECT_EQ(p.sourceFolder, "");
    EXPECT_EQ(p.btnPrint, 0);
    EXPECT_EQ(p.sourceValid, 0);
  }

  // A project that differs from a reset one, so a load that resets shows.
  static void MakeDirty(EBookProject* p) {
    p->files.push_back(std::make_unique<CPieceElem>("old.htm"));
    p->title = "Before";
    p->compression = 0;
    p->extractFromMemory = 0;
    p->removeMenu = 1;
    p->btnPrint = 1;
    p->sourceFolder = "/somewhere";
    p->sourceValid = 1;
  }

  // Always writes to the same hand.ebp, so each call replaces the previous case's file.
  bool LoadBytes(EBookProject* p, const Bytes& bytes) {
    std::string path = PathOf("hand.ebp");
    test::WriteFileBytes(path, bytes);
    p->projectPath = path;
    return ShowIfFailed(p->Load());
  }

  test::TempDir dir_;
  ScriptedPrompt prompt_;
  // Declared after prompt_, so prompt_ is built before and destroyed after the scope that hands it
  // to the code under test.
  ScopedPrompt scope_{&prompt_};
};

TEST_F(ProjectFileTest, SavedProjectReadsBackFieldForField) {
  EBookProject saved;
  FillDistinct(&saved);
  // Save writes to lastProjectFile, not projectPath, and on success sets lastProjectFile to
  // projectPath.
  saved.lastProjectFile = PathOf("book.ebp");
  saved.projectPath = PathOf("next.ebp");
  ASSERT_TRUE(ShowIfFailed(saved.Save()));
  EXPECT_EQ(saved.lastProjectFile, PathOf("next.ebp"));

  EBookProject loaded;
  loaded.projectPath = PathOf("book.ebp");
  // Load reads projectPath; these preset values show it leaves lastProjectFile and sourceValid
  // alone.
  loaded.lastProjectFile = "kept";
  loaded.sourceValid = 1;
  ASSERT_TRUE(ShowIfFailed(loaded.Load()));
  ExpectSameSavedFields(saved, loaded);
  EXPECT_EQ(loaded.files[1]->name, "Images\\Logo.GIF");  // order and case kept
  // seen is not stored, so every loaded entry has it at 0.
  for (const auto& piece : loaded.files) EXPECT_EQ(piece->seen, 0);
  // Load leaves the paths and the validity flag to the caller.
  EXPECT_EQ(loaded.projectPath, PathOf("book.ebp"));
  EXPECT_EQ(loaded.lastProjectFile, "kept");
  EXPECT_EQ(loaded.sourceValid, 1);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(ProjectFileTest, SavedBytesMatchTheFileLayout) {
  EBookProject project;
  project.sourceValid = 1;
  project.lastProjectFile = PathOf("book.ebp");
  // New entries start as inSequence 1, reserved 0, searchable 0, included 1, as the expected bytes
  // show for index.htm.
  for (const char* name : {"index.htm", "a\\b.gif", "c.css"}) {
    project.files.push_back(std::make_unique<CPieceElem>(name));
  }
  project.files[1]->inSequence = 0;
  project.files[2]->searchable = 1;
  project.files[2]->included = 0;
  project.title = "T";
  project.author = "Au";
  project.copyright = "C";
  project.url = "U";
  project.email = "E";
  project.aboutText = "About";
  project.splashPath = "s.bmp";
  project.iconPath = "i.ico";
  project.ebookPath = "/out/book";
  project.sourceFolder = "/src";
  project.windowWidth = 800;
  project.windowHeight = 600;
  project.removeMenu = 1;
  ASSERT_TRUE(ShowIfFailed(project.Save()));

  // Traced: S1 to S3 stay empty, S4 to S9 take title to aboutText, S10 stays empty, S11 to S14
  // take splashPath to sourceFolder; D2 800 and D3 600 are the window size, D33 is removeMenu, and
  // the other non-zero DWORDs are reset values, such as compression 3 in D28.
  Bytes expected = ProjectBytes(
      0x00010011, {{"index.htm", 1, 0, 0, 1}, {"a\\b.gif", 0, 0, 0, 1}, {"c.css", 1, 0, 1, 0}},
      {{4, "T"},
       {5, "Au"},
       {6, "C"},
       {7, "U"},
       {8, "E"},
       {9, "About"},
       {11, "s.bmp"},
       {12, "i.ico"},
       {13, "/out/book"},
       {14, "/src"}},
      {{2, 800},
       {3, 600},
       {4, 1},
       {12, 1},
       {13, 1},
       {14, 1},
       {15, 1},
       {16, 1},
       {17, 1},
       {19, 1},
       {21, 1},
       {22, 1},
       {28, 3},
       {29, 1},
       {30, 1},
       {31, 1},
       {33, 1}},
      33);
  // The whole file is compared, so any byte out of place fails.
  EXPECT_EQ(test::ReadFileBytes(PathOf("book.ebp")), expected);
}

TEST_F(ProjectFileTest, LongTitleGetsTheWordLengthPrefix) {
  EBookProject project;
  project.sourceValid = 1;
  project.lastProjectFile = PathOf("book.ebp");
  project.title = std::string(300, 'x');
  ASSERT_TRUE(ShowIfFailed(project.Save()));
  Bytes bytes = test::ReadFileBytes(PathOf("book.ebp"));
  // 300 is 0x012C and does not fit a BYTE, so the prefix is FF then the WORD low byte first.
  Bytes prefixed = {0xFF, 0x2C, 0x01};
  prefixed.insert(prefixed.end(), 300, 'x');
  // Version, N = 0, three empty reserved strings, then the title.
  Bytes head = {0x11, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0};
  head.insert(head.end(), prefixed.begin(), prefixed.end());
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

  EBookProject loaded;
  loaded.projectPath = PathOf("book.ebp");
  ASSERT_TRUE(ShowIfFailed(loaded.Load()));
  EXPECT_EQ(loaded.title, project.title);
}

TEST_F(ProjectFileTest, ProjectWithoutSourceSavesNothingAndSucceeds) {
  EBookProject project;
  project.lastProjectFile = PathOf("book.ebp");
  project.projectPath = PathOf("other.ebp");
  // Without sourceValid the save is skipped yet reported as a success, and lastProjectFile is not
  // moved to projectPath.
  EXPECT_TRUE(ShowIfFailed(project.Save()));
  EXPECT_FALSE(std::filesystem::exists(PathOf("book.ebp")));
  EXPECT_EQ(project.lastProjectFile, PathOf("book.ebp"));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(ProjectFileTest, SaveIntoMissingFolderIsReported) {
  EBookProject project;
  project.sourceValid = 1;
  project.lastProjectFile = PathOf("missing/book.ebp");
  project.projectPath = PathOf("other.ebp");
  EXPECT_FALSE(ShowIfFailed(project.Save()));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  // The second line of the message is the system's text for the failed open.
  EXPECT_EQ(prompt_.messages[0].text, "Cannot save EBook Project\nNo such file or directory");
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
  // A failed save keeps lastProjectFile, unlike the successful save above.
  EXPECT_EQ(project.lastProjectFile, PathOf("missing/book.ebp"));
}

// A write that fails half-way (the file-size limit stands in for a full
// disk) must leave the project file that was there, and no temporary file.
TEST_F(ProjectFileTest, FailedWriteKeepsTheOldProjectFile) {
  EBookProject project;
  FillDistinct(&project);
  project.lastProjectFile = PathOf("book.ebp");
  ASSERT_TRUE(ShowIfFailed(project.Save()));
  Bytes before = test::ReadFileBytes(PathOf("book.ebp"));
  // The first file must fit under the limit set below, so only the second save can pass it.
  ASSERT_LT(before.size(), 16384u);

  // The first Save moved lastProjectFile to projectPath, so it is pointed at book.ebp again.
  project.lastProjectFile = PathOf("book.ebp");
  // 100000 bytes of about text push the file well past the 16384-byte limit.
  project.aboutText = std::string(100000, 'a');
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 16384;
  // With SIGXFSZ ignored, passing the limit makes the write fail with EFBIG instead of ending the
  // test process.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = ShowIfFailed(project.Save());
  // Limit and handler go back before any check, so a failed check cannot leave later tests writing
  // under the limit.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            std::string("Cannot save EBook Project\n") + std::strerror(EFBIG));
  EXPECT_EQ(test::ReadFileBytes(PathOf("book.ebp")), before);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  // The temporary folder holds only book.ebp, so the failed save left no other file behind.
  EXPECT_EQ(entries, 1u);
}

// The 99s in D8, D23 and D32 and the texts in S1 and S10 have no field to land in; the empty
// aboutText shows S10 did not reach S9's field.
TEST_F(ProjectFileTest, HandMadeCurrentVersionLoadsAndDropsReservedFields) {
  Bytes bytes = ProjectBytes(
      0x00010011, {{"Start.HTM", 1, 0, 1, 1}, {"pics\\a.png", 0, 7, 0, 0}},
      {{1, "reserved one"}, {4, "Hand Title"}, {5, "Ann"}, {10, "reserved ten"}, {14, "/books/x"}},
      {{1, 1}, {2, 1024}, {3, 768}, {4, 0}, {8, 99}, {23, 99}, {28, 2}, {31, 0}, {32, 99}, {33, 1}},
      33);
  EBookProject project;
  ASSERT_TRUE(LoadBytes(&project, bytes));
  ASSERT_EQ(project.files.size(), 2u);
  EXPECT_EQ(project.files[0]->name, "Start.HTM");
  EXPECT_EQ(project.files[0]->searchable, 1);
  EXPECT_EQ(project.files[1]->name, "pics\\a.png");
  // reserved is kept per entry, unlike the reserved project fields.
  EXPECT_EQ(project.files[1]->reserved, 7);
  EXPECT_EQ(project.files[1]->included, 0);
  EXPECT_EQ(project.title, "Hand Title");
  EXPECT_EQ(project.author, "Ann");
  EXPECT_EQ(project.aboutText, "");
  EXPECT_EQ(project.sourceFolder, "/books/x");
  EXPECT_EQ(project.showAboutOnStart, 1);
  EXPECT_EQ(project.windowWidth, 1024);
  EXPECT_EQ(project.windowHeight, 768);
  EXPECT_EQ(project.startMaximized, 0);
  EXPECT_EQ(project.btnHome, 0);  // D12 was written 0
  EXPECT_EQ(project.compression, 2);
  EXPECT_EQ(project.extractFromMemory, 0);
  EXPECT_EQ(project.removeMenu, 1);
}

struct OldVersionCase {
  uint32_t version;
  int dword_count;
  int extract_from_memory;  // expected after loading
};

TEST_F(ProjectFileTest, OlderVersionsKeepResetValuesForFieldsTheyLack) {
  // The older versions carry 30 and 32 DWORDs; fields past that count keep their reset values,
  // while D31 written as 0 in the 32-DWORD file is read as 0.
  const OldVersionCase cases[] = {
      {0x00010005, 30, 1},  // D31 and D33 missing
      {0x00010010, 32, 0},  // D33 missing; D31 read as 0
  };
  for (const OldVersionCase& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes bytes = ProjectBytes(c.version, {{"index.htm", 1, 0, 1, 1}}, {{4, "Old"}},
                               {{1, 1}, {28, 0}, {30, 0}}, c.dword_count);
    EBookProject project;
    // MakeDirty set extractFromMemory 0 and removeMenu 1, so the expected 1 and 0 prove the load
    // reset the project before reading.
    MakeDirty(&project);
    ASSERT_TRUE(LoadBytes(&project, bytes));
    EXPECT_EQ(project.title, "Old");
    EXPECT_EQ(project.showAboutOnStart, 1);
    EXPECT_EQ(project.compression, 0);
    EXPECT_EQ(project.startOnLastPage, 0);
    EXPECT_EQ(project.extractFromMemory, c.extract_from_memory);
    EXPECT_EQ(project.removeMenu, 0);
    ASSERT_EQ(project.files.size(), 1u);
    EXPECT_TRUE(prompt_.messages.empty());
  }
}

TEST_F(ProjectFileTest, UnknownVersionIsRefusedAndLeavesAResetProject) {
  // 0x00010012 is one past the current version, with 34 DWORDs.
  Bytes bytes = ProjectBytes(0x00010012, {{"index.htm", 1, 0, 1, 1}}, {{4, "New"}}, {}, 34);
  EBookProject project;
  MakeDirty(&project);
  EXPECT_FALSE(LoadBytes(&project, bytes));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Old version of .EBP file. Please regenerate.");
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
  // Even a refused version leaves the dirty values replaced by reset ones.
  ExpectReset(project);
}

TEST_F(ProjectFileTest, MissingFileIsReportedAndLeavesTheProjectUnchanged) {
  EBookProject project;
  MakeDirty(&project);
  project.projectPath = PathOf("nothing.ebp");
  // The open fails before anything is reset, so the dirty values survive.
  EXPECT_FALSE(ShowIfFailed(project.Load()));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Cannot open EBook Project\nNo such file or directory");
  EXPECT_EQ(project.title, "Before");
  EXPECT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.sourceValid, 1);
}

struct Damage {
  const char* name;
  Bytes file;
  const char* detail;  // part of the message after "Cannot open EBook Project\n"
};

TEST_F(ProjectFileTest, DamagedFilesAreReportedAndLeaveAResetProject) {
  const std::vector<HandPiece> two = {{"index.htm", 1, 0, 1, 1}, {"b.htm", 1, 0, 1, 1}};
  // Two entries, title "T", all other strings empty and all 33 DWORDs zero.
  Bytes good = ProjectBytes(0x00010011, two, {{4, "T"}}, {}, 33);

  // A long second name, cut in its middle: the count still fits the bytes
  // left, the name does not.
  Bytes long_name =
      ProjectBytes(0x00010011, {two[0], {std::string(400, 'n'), 1, 0, 1, 1}}, {}, {}, 33);
  // 8 header bytes, 42 for the first entry (6-byte class header, "CPieceElem", 10 bytes of name,
  // 16 of flags), the 2-byte tag, the 3-byte FF + WORD prefix for 400, then only 300 of the 400
  // name bytes.
  Bytes cut_name(long_name.begin(), long_name.begin() + 8 + 42 + 2 + 3 + 300);

  Bytes huge_count;
  test::PutDword(&huge_count, 0x00010011);
  // A count of 0xFFFFFFFF entries with two entries' bytes behind it.
  test::PutDword(&huge_count, 0xFFFFFFFF);
  test::Append(&huge_count, test::PieceBytes(two));

  Bytes wrong_class;
  test::PutDword(&wrong_class, 0x00010011);
  test::PutDword(&wrong_class, 1);
  test::PutWord(&wrong_class, 0xFFFF);
  test::PutWord(&wrong_class, 1);
  test::PutWord(&wrong_class, 11);
  test::PutText(&wrong_class, "CUpdateElem");
  // Padding so the failure comes from the class name, not from the file ending.
  test::Append(&wrong_class, Bytes(200, 0));

  Bytes unknown_class = test::ProjectBytes(0x00010011, two, {}, {}, 33);
  // Offset 8 + 6 skips FFFF, the schema WORD and the length WORD to the class name; the new name
  // keeps its 10 bytes.
  std::memcpy(unknown_class.data() + 8 + 6, "CPieceElex", 10);

  Bytes wrong_schema = good;
  // The low byte of the schema WORD, making schema 1 into 2.
  wrong_schema[8 + 2] = 2;

  Bytes bad_tag = good;  // the second entry's tag names an object, not a class
  size_t second_tag = 8 + test::PieceBytes({two[0]}).size();
  // second_tag is 8 + 42 = 50, the low byte of the WORD 0x8001; it becomes 0x8002.
  bad_tag[second_tag] = 0x02;

  Bytes null_tag = good;
  null_tag[second_tag] = 0x00;
  // Both bytes zero give the tag 0x0000.
  null_tag[second_tag + 1] = 0x00;

  Bytes long_string;  // the title claims 2 GB
  test::PutDword(&long_string, 0x00010011);
  test::PutDword(&long_string, 0);
  // Three empty reserved strings, then FF and WORD FFFF, after which a DWORD gives the length
  // 0x7FFFFFFF with only five text bytes and 200 padding bytes behind it.
  long_string.insert(long_string.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});
  test::PutDword(&long_string, 0x7FFFFFFF);
  test::PutText(&long_string, "short");
  test::Append(&long_string, Bytes(200, 0));

  const Damage cases[] = {
      {"empty file", {}, "ends early"},
      {"cut inside the version", Bytes(good.begin(), good.begin() + 3), "ends early"},
      {"cut inside the entries", Bytes(good.begin(), good.begin() + 30), "cannot fit"},
      {"cut inside a name", cut_name, "string length 400"},
      {"cut before the last DWORD", Bytes(good.begin(), good.end() - 2), "ends early"},
      {"count larger than the file", huge_count, "cannot fit"},
      {"another class", wrong_class, "CUpdateElem"},
      {"unknown class name", unknown_class, "CPieceElex"},
      {"other schema", wrong_schema, "schema 2"},
      {"tag of an object", bad_tag, "names no class"},
      {"null object tag", null_tag, "unexpected object tag"},
      {"string longer than the file", long_string, "string length"},
  };
  // Without this, CUpdateElem would fail as an unknown name rather than as a known class of the
  // wrong kind.
  RegisterPayloadClasses();  // so that a known class of the wrong kind is found
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so each case must produce exactly one message of its own.
    prompt_.messages.clear();
    EBookProject project;
    MakeDirty(&project);
    EXPECT_FALSE(LoadBytes(&project, c.file));
    ASSERT_EQ(prompt_.messages.size(), 1u);
    const std::string& text = prompt_.messages[0].text;
    // rfind at position 0 checks the message starts with the prefix.
    EXPECT_EQ(text.rfind("Cannot open EBook Project\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
    ExpectReset(project);
  }
}

TEST_F(ProjectFileTest, FolderOfPathExistsChecksOnlyTheFolderPart) {
  // A plain file, so a path through it puts a file where a folder should be.
  test::WriteFileText(PathOf("plain.txt"), "x");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {"book.ebp", true},          // no folder part at all
      {PathOf("book.ebp"), true},  // the file itself need not exist
      {PathOf("missing/book.ebp"), false},
      {PathOf("plain.txt/book.ebp"), false},  // a file is not a folder
      {"/book.ebp", true},                    // the root folder
      {"a\\b.ebp", true},                     // "\" is part of a Linux file name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EBookProject::FolderOfPathExists(c.path), c.exists) << c.path;
  }
}

}  // namespace
}  // namespace qb
