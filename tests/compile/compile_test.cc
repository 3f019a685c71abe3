#include "compiler/engine/compile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"
#include "viewer/search/trigram_index.h"

namespace qb {
namespace {

using test::Bytes;

class RecordingProgress : public BuildProgress {
 public:
  void SetRange(int lower, int upper) override { range = {lower, upper}; }
  void Step() override { ++steps; }
  void SetStatusText(const std::string& text) override { status = text; }
  void ShowStatus() override { shown.push_back(status); }

  std::pair<int, int> range{-1, -1};
  int steps = 0;
  std::string status;
  std::vector<std::string> shown;
};

class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    umask(022);
    stub_.resize(300000);
    for (size_t i = 0; i < stub_.size(); ++i) stub_[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    source_ = dir_.File("source");
    help_ = dir_.File("ebookhelp");
    std::filesystem::create_directories(source_);
    std::filesystem::create_directories(help_);
    project_.sourceFolder = source_;
    project_.ebookPath = dir_.File("book");
    project_.compression = kCompressionNormal;
    project_.integrateHelp = 0;
    project_.title = "Gull Point";
    project_.author = "A. Keeper";
    inputs_.stub = stub_.data();
    inputs_.stubSize = stub_.size();
    inputs_.helpFolder = help_;
  }

  // Adds a source file and its project entry.
  void AddFile(const std::string& name, const std::string& contents, int inSequence = 1,
               int included = 1, int searchable = 1) {
    std::string path = name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    test::WriteFileText(source_ + "/" + path, contents);
    auto piece = std::make_unique<CPieceElem>();
    piece->name = name;
    piece->inSequence = inSequence;
    piece->included = included;
    piece->searchable = searchable;
    project_.files.push_back(std::move(piece));
  }

  // Compiles, and shows a failure's message through the prompt, as the
  // wizard and the command-line builder do.
  bool Run() {
    ScopedPrompt scope(&prompt_);
    return ShowIfFailed(Compile(project_, inputs_, progress_));
  }

  std::vector<PageListRecord> PageList(const CUpdateStore& store) {
    const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return {};
    return ParsePageList(list->Data(), list->size);
  }

  Bytes Unpacked(const CUpdateStore& store, uint16_t id) {
    const CUpdateElem* item = store.Find(kContentGroup, id);
    EXPECT_NE(item, nullptr) << id;
    if (item == nullptr) return {};
    Bytes out;
    EXPECT_TRUE(DecompressEntry(item->Data(), item->size, &out));
    out.pop_back();
    return out;
  }

  test::TempDir dir_;
  Bytes stub_;
  std::string source_;
  std::string help_;
  EBookProject project_;
  CompileInputs inputs_;
  ScriptedPrompt prompt_;
  RecordingProgress progress_;
};

TEST_F(CompileTest, BookHoldsStubItemsAndInfoInOrder) {
  AddFile("index.htm", "<html>home</html>");
  AddFile("pics\\Logo.PNG", "png bytes", 0, 1, 0);
  ASSERT_TRUE(Run()) << (prompt_.messages.empty() ? "" : prompt_.messages[0].text);
  EXPECT_TRUE(prompt_.messages.empty());

  Bytes file = test::ReadFileBytes(project_.ebookPath);
  ASSERT_GT(file.size(), stub_.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + stub_.size()), stub_);
  struct stat st;
  ASSERT_EQ(stat(project_.ebookPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // umask 022, set in SetUp

  CUpdateStore store;
  ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
  EXPECT_EQ(store.PayloadBase(), stub_.size());
  EXPECT_EQ(Unpacked(store, 1), test::StringBytes("<html>home</html>"));
  EXPECT_EQ(Unpacked(store, 2), test::StringBytes("png bytes"));

  auto records = PageList(store);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "index.htm");
  EXPECT_EQ(records[0].entryId, 1u);
  EXPECT_EQ(records[0].inSequence, 1u);
  EXPECT_EQ(records[0].searchable, 1u);
  EXPECT_EQ(records[1].name, "pics/logo.png");
  EXPECT_EQ(records[1].inSequence, 0u);

  // Info items in the order they were set; the search index of the
  // searchable pages comes last.
  const auto& groups = store.Root().children;
  ASSERT_EQ(groups.size(), 2u);
  std::vector<uint16_t> ids;
  for (const auto& item : static_cast<const CUpdateDir&>(*groups[1]).children)
    ids.push_back(item->id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 17, 14, 19}));
  auto text = [&](uint16_t id) {
    const CUpdateElem* item = store.Find(kInfoGroup, id);
    return std::string(reinterpret_cast<const char*>(item->Data()), item->size);
  };
  EXPECT_EQ(text(kInfoTitle), std::string("Gull Point", 11));
  EXPECT_EQ(text(kInfoAuthor), std::string("A. Keeper", 10));
  EXPECT_EQ(text(kInfoReserved4), std::string(1, '\0'));
  EXPECT_EQ(text(kInfoMarker), std::string("EBOOK", 6));
  EXPECT_EQ(text(kInfoBuildDate).size(), 11u);

  EBookSettings settings;
  const CUpdateElem* record = store.Find(kInfoGroup, kInfoSettings);
  ASSERT_EQ(record->size, kSettingsSize);
  settings.Decode(record->Data(), record->size);
  EXPECT_EQ(settings.stubCrc, ComputeFileChecksum(project_.ebookPath));
  EXPECT_EQ(settings.startMaximized, static_cast<uint32_t>(project_.startMaximized));
  EXPECT_EQ(settings.showToolbar, project_.removeToolbar == 0 ? 1u : 0u);
  EXPECT_NE(settings.buildTimeHigh, 0u);
  EXPECT_EQ(project_.sizeBefore, 17u + 9u);
}

// The search index lists the searchable pages that were compiled, by
// content id, with the trigrams of their lowered page text; a compile
// without it, or a book without searchable pages, writes the info items of
// before and nothing else.
TEST_F(CompileTest, SearchIndexHoldsTheSearchablePagesOnly) {
  AddFile("index.htm", "<title>Home</title><p>The LANTERN is lit</p>");
  AddFile("notes.doc", "lantern notes");                // left out from memory
  AddFile("pics\\logo.png", "lantern bytes", 0, 1, 0);  // not searchable
  AddFile("tides.htm", "<p>caf&eacute; at dusk</p>");
  project_.extractFromMemory = 0;
  ASSERT_TRUE(Run());
  CUpdateStore store;
  ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
  const CUpdateElem* item = store.Find(kInfoGroup, kInfoSearchIndex);
  ASSERT_NE(item, nullptr);
  TrigramIndex index;
  ASSERT_TRUE(index.Open(item->Data(), item->size));
  ASSERT_EQ(index.Pages(), 2u);
  EXPECT_EQ(index.EntryId(0), 1u);
  EXPECT_EQ(index.EntryId(1), 4u);
  std::vector<bool> pages;
  ASSERT_TRUE(index.MayHold("lantern", &pages));
  EXPECT_EQ(pages, (std::vector<bool>{true, false}));
  ASSERT_TRUE(index.MayHold("caf\xC3\xA9", &pages));  // decoded as the browser shows it
  EXPECT_EQ(pages, (std::vector<bool>{false, true}));
  ASSERT_TRUE(index.MayHold("bytes", &pages));
  EXPECT_EQ(pages, (std::vector<bool>{false, false}));

  for (bool indexAskedFor : {false, true}) {
    SCOPED_TRACE(indexAskedFor ? "no searchable page" : "no index asked for");
    inputs_.searchIndex = indexAskedFor;
    for (auto& piece : project_.files) piece->searchable = indexAskedFor ? 0 : 1;
    ASSERT_TRUE(Run());
    CUpdateStore again;
    ASSERT_TRUE(again.Open(project_.ebookPath, true).ok() && again.HasPayload());
    std::vector<uint16_t> ids;
    for (const auto& info : static_cast<const CUpdateDir&>(*again.Root().children[1]).children)
      ids.push_back(info->id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 17, 14}));
  }
}

TEST_F(CompileTest, OnlyWordFilesFromMemoryWriteNothing) {
  AddFile("a.doc", "doc");
  AddFile("b.rtf", "rtf");
  project_.extractFromMemory = 0;
  EXPECT_FALSE(Run());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "No files to include in EBook");
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
  EXPECT_FALSE(std::filesystem::exists(project_.ebookPath));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            2);  // source and ebookhelp only
}

TEST_F(CompileTest, SkippedEntriesKeepTheIdsOfLaterFiles) {
  AddFile("index.htm", "home");
  AddFile("notes.doc", "word");            // left out from memory
  AddFile("draft.htm", "draft", 1, 0, 1);  // not included
  AddFile("sub\\end.htm", "end");
  project_.extractFromMemory = 0;
  ASSERT_TRUE(Run());
  CUpdateStore store;
  ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
  EXPECT_NE(store.Find(kContentGroup, 1), nullptr);
  EXPECT_EQ(store.Find(kContentGroup, 2), nullptr);
  EXPECT_EQ(store.Find(kContentGroup, 3), nullptr);
  EXPECT_EQ(Unpacked(store, 4), test::StringBytes("end"));
  auto records = PageList(store);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].entryId, 4u);
  EXPECT_EQ(records[1].name, "sub/end.htm");
  // Every position steps the bar and shows its name, compiled or not.
  EXPECT_EQ(progress_.range, std::make_pair(0, 4));
  EXPECT_EQ(progress_.steps, 4);
  EXPECT_EQ(progress_.shown,
            (std::vector<std::string>{
                "Compiling resources: index.htm", "Compiling resources: notes.doc",
                "Compiling resources: draft.htm", "Compiling resources: sub\\end.htm"}));
}

TEST_F(CompileTest, BestCompressionSwitchesToBzip2From131072Bytes) {
  // Numbered lines: text that bzip2 packs a few times over, as it does pages.
  std::string large;
  for (int line = 0; large.size() < 200000; ++line) large += "line " + std::to_string(line) + "\n";
  large.resize(200000);
  AddFile("small.htm", std::string(100000, 'a'));
  AddFile("large.htm", large);
  AddFile("empty.htm", "");
  project_.compression = kCompressionBest;
  ASSERT_TRUE(Run());
  CUpdateStore store;
  ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
  EXPECT_EQ(store.Find(kContentGroup, 1)->Data()[4], kMethodZlib);
  EXPECT_EQ(store.Find(kContentGroup, 2)->Data()[4], kMethodBzip2);
  EXPECT_EQ(Unpacked(store, 2), test::StringBytes(large));
  EXPECT_EQ(Unpacked(store, 3), Bytes());
}

// Photographs and films are packed already: each method stores them, whole
// or in pieces, and packs the pages beside them as it always does.
TEST_F(CompileTest, WhatIsPackedAlreadyIsStoredByEveryMethod) {
  std::string photo(300000, '\0');
  std::string film(900000, '\0');
  uint32_t x = 11;
  for (std::string* noise : {&photo, &film}) {
    for (char& c : *noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  }
  std::string page;
  for (int line = 0; page.size() < 200000; ++line) page += "line " + std::to_string(line) + "\n";
  AddFile("photo.jpg", photo);
  AddFile("film.webm", film);
  AddFile("page.htm", page);
  inputs_.searchIndex = false;
  inputs_.streamedFileSize = 500000;  // the film is packed in pieces
  for (int method : {kCompressionNormal, kCompressionMedium, kCompressionBest}) {
    SCOPED_TRACE(method);
    project_.compression = method;
    ASSERT_TRUE(Run());
    CUpdateStore store;
    ASSERT_TRUE(store.Open(project_.ebookPath, true).ok());
    const std::pair<uint16_t, const std::string*> entries[] = {{1, &photo}, {2, &film}, {3, &page}};
    for (const auto& [id, contents] : entries) {
      SCOPED_TRACE(id);
      const CUpdateElem* item = store.Find(kContentGroup, id);
      ASSERT_NE(item, nullptr);
      std::vector<uint8_t> expected;
      const auto* data = reinterpret_cast<const uint8_t*>(contents->data());
      ASSERT_TRUE(Pack(data, contents->size(), id == 3 ? method : kCompressionNone, &expected));
      EXPECT_TRUE(Bytes(item->Data(), item->Data() + item->size) == expected);
      EXPECT_EQ(Unpacked(store, id), test::StringBytes(*contents));
    }
  }
}

TEST_F(CompileTest, HelpPagesFollowIntegrateHelp) {
  AddFile("index.htm", "home");
  test::WriteFileText(help_ + "/faq.html", "faq");
  test::WriteFileText(help_ + "/ad1.html", "banner");
  for (int integrate : {0, 1}) {
    SCOPED_TRACE(integrate);
    project_.integrateHelp = integrate;
    ASSERT_TRUE(Run());
    CUpdateStore store;
    ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
    std::vector<std::string> names;
    for (const auto& r : PageList(store)) names.push_back(r.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "ebookhelp/ad1.html"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "ebookhelp/faq.html") != names.end(),
              integrate == 1);
  }
}

TEST_F(CompileTest, VanishedSourceFileLeavesTheOldBookAlone) {
  test::WriteFileText(project_.ebookPath, "the book that was here");
  AddFile("index.htm", "home");
  AddFile("gone.htm", "soon gone");
  std::filesystem::remove(source_ + "/gone.htm");
  EXPECT_FALSE(Run());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            "Cannot read file " + source_ + "/gone.htm\nNo such file or directory");
  EXPECT_EQ(test::ReadFileBytes(project_.ebookPath), test::StringBytes("the book that was here"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            3);  // source, ebookhelp and the old book: no temporary file left
}

TEST_F(CompileTest, UnwritableTargetIsReported) {
  AddFile("index.htm", "home");
  project_.ebookPath = dir_.File("no/such/folder/book");
  EXPECT_FALSE(Run());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Cannot save EBook file:\nNo such file or directory");
}

// A target that can never become a file is refused at once: nothing is
// packed, and nothing is left behind.
TEST_F(CompileTest, TargetThatCannotBeAFileStopsBeforeAnythingIsPacked) {
  AddFile("index.htm", "home");
  struct Case {
    std::string target;
    const char* reason;
  };
  const Case cases[] = {
      {source_, "Is a directory"},
      {"", "No such file or directory"},
      {dir_.File("no/such/folder/book"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    prompt_.messages.clear();
    progress_.shown.clear();
    project_.ebookPath = c.target;
    EXPECT_FALSE(Run());
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text, std::string("Cannot save EBook file:\n") + c.reason);
    EXPECT_TRUE(progress_.shown.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              2);  // source and ebookhelp only
  }
}

// A file the compiler cannot read stops the compile with its name, as it
// is found by the scan, instead of a book that lacks it.
TEST_F(CompileTest, UnreadableSourceFileStopsTheCompile) {
  test::WriteFileText(source_ + "/index.htm", "home");
  test::WriteFileText(source_ + "/secret.htm", "secret");
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((source_ + "/secret.htm").c_str(), 0), 0);
  auto result = test::RunUnprivileged([&] {
    {
      ScopedPrompt scope(&prompt_);
      project_.ScanSourceFolder(source_);
    }
    return !Run() && prompt_.messages.size() == 1 &&
           prompt_.messages[0].text ==
               "Cannot read file " + source_ + "/secret.htm\nPermission denied" &&
           !std::filesystem::exists(project_.ebookPath);
  });
  EXPECT_EQ(result, test::Unprivileged::kPassed) << "built, or a different message";
}

// The reader takes an e-book's length as a 32-bit number, so no offset into
// a larger file can be addressed.
TEST(EBookSizeTest, BoundCoversStubItemsAndDirectory) {
  EXPECT_EQ(kMaxEBookBytes, 0xFFFFFFFFu);
  uint64_t small = EBookSizeBound(300000, 1000, 3);
  EXPECT_GE(small, 300000u + 1000u + 3u * 8u + 6u);
  EXPECT_LE(small, 300000u + 1000u + 3u * 8u + 128u);
  // Sizes add up in 64 bits: nothing wraps at 4 GiB.
  EXPECT_GT(EBookSizeBound(300000, 4294700000u, 2), kMaxEBookBytes);
  EXPECT_GT(EBookSizeBound(0, uint64_t{1} << 40, 1), uint64_t{1} << 40);
}

// Sparse files make sources of several gigabytes without the disk space:
// the compile refuses them from their sizes, before it reads them.
TEST_F(CompileTest, BookLargerThanAReaderCanAddressIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    int compression;
    std::vector<uint64_t> sizes;
  };
  const Case cases[] = {
      {"one file beyond 32 bits, whatever the compression", kCompressionBest, {uint64_t{1} << 32}},
      {"stored files that add up beyond 32 bits", kCompressionNone, {2200000000u, 2200000000u}},
  };
  test::WriteFileText(project_.ebookPath, "the book that was here");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir source;
    project_.files.clear();
    project_.sourceFolder = source.path();
    project_.compression = c.compression;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      std::string name = "big" + std::to_string(i) + ".bmp";
      test::WriteFileText(source.File(name), "");
      ASSERT_EQ(truncate(source.File(name).c_str(), static_cast<off_t>(c.sizes[i])), 0);
      project_.files.push_back(std::make_unique<CPieceElem>(name));
    }
    prompt_.messages.clear();
    progress_.shown.clear();
    EXPECT_FALSE(Run());
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text.rfind("Cannot save EBook file:\n", 0), 0u);
    EXPECT_NE(prompt_.messages[0].text.find("4294967295 bytes"), std::string::npos)
        << prompt_.messages[0].text;
    EXPECT_TRUE(progress_.shown.empty());
    EXPECT_EQ(test::ReadFileBytes(project_.ebookPath), test::StringBytes("the book that was here"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              3);  // source, ebookhelp and the old book
  }
}

// Files that do not pack can only be found too large by packing them: the
// compile stops as soon as a block grows past the room the book has left,
// in that file, not once the file has been packed whole. (The test holds
// the book to a few megabytes instead of 4 GiB.)
TEST_F(CompileTest, PackingStopsAsSoonAsTheBookCannotHoldTheBlock) {
  std::mt19937 random(11);
  auto noise = [&random](size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  AddFile("a.bin", noise(3u << 20), 0);
  AddFile("b.bin", noise(3u << 20), 0);
  AddFile("c.bin", noise(3u << 20), 0);
  test::WriteFileText(project_.ebookPath, "the book that was here");
  project_.compression = kCompressionNormal;
  inputs_.packedBookLimit = stub_.size() + (7u << 20);
  // Packed in list order, c.bin finds the room a.bin and b.bin left and
  // stops there. Packed ahead on two threads, it may start before they are
  // counted, and is then refused once it is its turn.
  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    inputs_.packThreads = threads;
    prompt_.messages.clear();
    EXPECT_FALSE(Run());
    ASSERT_EQ(prompt_.messages.size(), 1u);
    if (threads == 1) {
      EXPECT_EQ(
          prompt_.messages[0].text,
          "Cannot save EBook file:\nWith " + source_ +
              "/c.bin packed, the EBook would "
              "take more than the 4294967295 bytes an EBook file can address. Leave files out "
              "or choose a stronger compression.");
    } else {
      EXPECT_EQ(prompt_.messages[0].text.rfind("Cannot save EBook file:\n", 0), 0u);
    }
    EXPECT_EQ(test::ReadFileBytes(project_.ebookPath), test::StringBytes("the book that was here"));
  }
}

TEST_F(CompileTest, SplashPictureFollowsThePageList) {
  AddFile("index.htm", "home");
  test::WriteFileText(dir_.File("splash.bmp"), "BM splash bytes");
  project_.useSplash = 1;
  project_.splashPath = dir_.File("splash.bmp");
  ASSERT_TRUE(Run());
  CUpdateStore store;
  ASSERT_TRUE(store.Open(project_.ebookPath, true).ok() && store.HasPayload());
  const auto& info = static_cast<const CUpdateDir&>(*store.Root().children[1]);
  ASSERT_GE(info.children.size(), 3u);
  EXPECT_EQ(info.children[0]->id, kInfoPageList);
  EXPECT_EQ(info.children[1]->id, kInfoSplash);
  EXPECT_EQ(info.children[2]->id, kInfoSettings);
  const CUpdateElem* splash = store.Find(kInfoGroup, kInfoSplash);
  Bytes out;
  ASSERT_TRUE(DecompressEntry(splash->Data(), splash->size, &out));
  EXPECT_EQ(Bytes(out.begin(), out.end() - 1), test::StringBytes("BM splash bytes"));
  // The splash picture is not counted as source bytes.
  EXPECT_EQ(project_.sizeBefore, 4u);

  // Switched off, or without a file name, there is no splash item.
  project_.splashPath.clear();
  ASSERT_TRUE(Run());
  CUpdateStore again;
  ASSERT_TRUE(again.Open(project_.ebookPath, true).ok() && again.HasPayload());
  EXPECT_EQ(again.Find(kInfoGroup, kInfoSplash), nullptr);
}

TEST_F(CompileTest, MissingSplashPictureIsReportedAndNothingIsWritten) {
  AddFile("index.htm", "home");
  project_.useSplash = 1;
  project_.splashPath = dir_.File("gone.bmp");
  EXPECT_FALSE(Run());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            "Cannot read file " + dir_.File("gone.bmp") + "\nNo such file or directory");
  EXPECT_FALSE(std::filesystem::exists(project_.ebookPath));
}

TEST_F(CompileTest, StubCrcIsTheSameForEveryBook) {
  AddFile("index.htm", "home");
  ASSERT_TRUE(Run());
  auto crcOf = [&]() {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(project_.ebookPath, true).ok());
    EBookSettings s;
    s.Decode(store.Find(kInfoGroup, kInfoSettings)->Data(), kSettingsSize);
    return s.stubCrc;
  };
  uint32_t first = crcOf();
  AddFile("more.htm", std::string(5000, 'm'));
  project_.compression = kCompressionBest;
  ASSERT_TRUE(Run());
  EXPECT_EQ(crcOf(), first);
  EXPECT_EQ(first, ComputeFileChecksum(project_.ebookPath));
}

// Where needle first occurs in haystack; haystack.size() when it does not.
size_t Find(const Bytes& haystack, const Bytes& needle) {
  return static_cast<size_t>(
      std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) -
      haystack.begin());
}

uint64_t FileTimeOf(int64_t utcSeconds) {
  return (static_cast<uint64_t>(utcSeconds) + 11644473600ULL) * 10000000ULL;
}

// With SOURCE_DATE_EPOCH the build time is that moment, not now: one project
// built twice gives the same bytes, and another moment changes the build
// time and the build date and nothing else.
TEST_F(CompileTest, SourceDateEpochMakesTheBookReproducible) {
  test::ScopedEnv zone("TZ", "UTC0");
  tzset();
  AddFile("index.htm", "<html>home</html>");
  AddFile("notes.txt", std::string(200000, 'n'));
  auto build = [&](const std::string& epoch, const std::string& name) {
    test::ScopedEnv env("SOURCE_DATE_EPOCH", epoch);
    project_.ebookPath = dir_.File(name);
    EXPECT_TRUE(Run()) << (prompt_.messages.empty() ? "" : prompt_.messages[0].text);
    return test::ReadFileBytes(project_.ebookPath);
  };
  Bytes first = build("1700000000", "first");
  Bytes second = build("1700000000", "second");
  Bytes later = build("1700090000", "later");
  EXPECT_EQ(first, second);
  ASSERT_EQ(later.size(), first.size());

  struct Expected {
    const char* name;
    int64_t epoch;
    const char* date;
  };
  const Expected expected[] = {{"first", 1700000000, "2023-11-14"},
                               {"later", 1700090000, "2023-11-15"}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    CUpdateStore store;
    ASSERT_TRUE(store.Open(dir_.File(e.name), true).ok() && store.HasPayload());
    EBookSettings settings = store.InfoSettings();
    EXPECT_EQ(uint64_t{settings.buildTimeHigh} << 32 | settings.buildTimeLow, FileTimeOf(e.epoch));
    EXPECT_EQ(store.InfoText(kInfoBuildDate), e.date);
  }

  // The bytes that differ lie in the settings' build time and in the date.
  CUpdateStore store;
  ASSERT_TRUE(store.Open(dir_.File("first"), true).ok() && store.HasPayload());
  const CUpdateElem* record = store.Find(kInfoGroup, kInfoSettings);
  ASSERT_NE(record, nullptr);
  size_t settingsAt = Find(first, Bytes(record->Data(), record->Data() + record->size));
  size_t dateAt = Find(first, test::StringBytes("2023-11-14"));
  ASSERT_LT(settingsAt, first.size());
  ASSERT_LT(dateAt, first.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] != later[i]) differing.push_back(i);
  }
  EXPECT_FALSE(differing.empty());
  for (size_t i : differing) {
    bool inBuildTime = i >= settingsAt + 84 && i < settingsAt + 92;
    bool inDate = i >= dateAt && i < dateAt + 10;
    EXPECT_TRUE(inBuildTime || inDate) << "byte " << i;
  }
  tzset();
}

TEST_F(CompileTest, SourceDateEpochThatIsNoTimeIsRefused) {
  const char* values[] = {"soon",        "1700000000.5", "-1",
                          " 1700000000", "253402300800", "99999999999999999999999"};
  test::WriteFileText(project_.ebookPath, "the book that was here");
  AddFile("index.htm", "home");
  for (const char* value : values) {
    SCOPED_TRACE(value);
    test::ScopedEnv env("SOURCE_DATE_EPOCH", value);
    prompt_.messages.clear();
    EXPECT_FALSE(Run());
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text,
              std::string("Cannot save EBook file:\nSOURCE_DATE_EPOCH must be a whole number of "
                          "seconds since 1970-01-01 00:00:00 UTC, at most 253402300799, not \"") +
                  value + "\"");
    EXPECT_EQ(test::ReadFileBytes(project_.ebookPath), test::StringBytes("the book that was here"));
  }
}

// A folder of many files of mixed sizes and kinds: empty, small, text past
// bzip2's threshold, random bytes that do not pack, and a larger mixture.
std::vector<std::pair<std::string, std::string>> MixedFiles(int count) {
  std::vector<std::pair<std::string, std::string>> files;
  std::mt19937 rng(11);
  for (int i = 0; i < count; ++i) {
    std::string contents;
    switch (i % 6) {
      case 0:
        break;
      case 1:
        contents = "<html>page " + std::to_string(i) + "</html>";
        break;
      case 2:
        while (contents.size() < 140000)
          contents += "the keeper trims the lamp " + std::to_string(rng() % 97) + "\n";
        break;
      case 3:
        contents.resize(90000 + rng() % 200000);
        for (char& c : contents) c = static_cast<char>(rng());
        break;
      case 4:
        contents.resize(200000 + rng() % 200000);
        for (size_t k = 0; k < contents.size(); ++k) {
          contents[k] = (k / 4096) % 2 == 0 ? static_cast<char>(rng()) : "tide "[k % 5];
        }
        break;
      default:
        contents.assign(3000 + rng() % 5000, static_cast<char>('a' + i % 26));
        break;
    }
    files.emplace_back("dir" + std::to_string(i % 4) + "\\file" + std::to_string(i) + ".htm",
                       std::move(contents));
  }
  return files;
}

struct PackCase {
  const char* name;
  int compression;
};

class ParallelPackingTest : public CompileTest, public ::testing::WithParamInterface<PackCase> {};

// However many threads pack, however far they may run ahead, and whether
// the larger files are packed whole or in pieces as they are written, the
// book holds the same bytes, and the progress reports the same steps in the
// same order, as when the calling thread packs every file whole. The folder
// holds a file larger than the smaller budgets.
TEST_P(ParallelPackingTest, BookIsByteForByteTheOneThreadBook) {
  test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
  std::vector<std::pair<std::string, std::string>> files = MixedFiles(35);
  std::string film;
  for (uint32_t x = 5; film.size() < 1500000; x = x * 1103515245u + 12345u) {
    film += (film.size() / 20000) % 2 == 0 ? static_cast<char>(x >> 24) : 'f';
  }
  files.insert(files.begin() + 20, {"media\\film.bin", film});
  // Silence: bzip2 packs it past what a reader takes for sound, so Best
  // packs it with zlib, whole or in pieces alike.
  files.insert(files.begin() + 30, {"media\\silence.bin", std::string(1200000, '\0')});
  for (auto& [name, contents] : files) AddFile(name, contents);
  // The search index reads searchable pages whole; this test is about how
  // files are packed, so every file is packed as the setup says.
  inputs_.searchIndex = false;
  project_.compression = GetParam().compression;
  struct Setup {
    const char* name;
    unsigned threads;
    uint64_t budget;
    uint64_t streamedFileSize;
  };
  const uint64_t whole = UINT64_MAX;
  const Setup setups[] = {
      {"one thread", 1, PackPool::kDefaultBudget, whole},
      {"one per core", 0, PackPool::kDefaultBudget, whole},
      {"four threads", 4, PackPool::kDefaultBudget, whole},
      {"three threads, one file ahead", 3, 1, whole},
      {"two threads, a small budget", 2, 600000, whole},
      {"the film in pieces, a small budget", 2, 600000, 1000000},
      {"every file in pieces", 1, PackPool::kDefaultBudget, 0},
  };
  Bytes reference;
  std::vector<std::string> referenceShown;
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    inputs_.packThreads = setup.threads;
    inputs_.packBudget = setup.budget;
    inputs_.streamedFileSize = setup.streamedFileSize;
    progress_ = RecordingProgress();
    project_.ebookPath =
        dir_.File(std::string("book-") + std::to_string(setup.threads) + "-" +
                  std::to_string(setup.budget) + "-" + std::to_string(setup.streamedFileSize));
    ASSERT_TRUE(Run()) << (prompt_.messages.empty() ? "" : prompt_.messages[0].text);
    Bytes book = test::ReadFileBytes(project_.ebookPath);
    ASSERT_EQ(progress_.steps, 37);
    if (reference.empty()) {
      reference = book;
      referenceShown = progress_.shown;
      continue;
    }
    EXPECT_TRUE(book == reference) << "the book differs from the one-thread book";
    EXPECT_EQ(progress_.shown, referenceShown);
  }
  // The reference itself holds every file.
  CUpdateStore store;
  ASSERT_TRUE(store
                  .Open(dir_.File("book-1-" + std::to_string(PackPool::kDefaultBudget) + "-" +
                                  std::to_string(whole)),
                        true)
                  .ok());
  EXPECT_EQ(Unpacked(store, 21), test::StringBytes(film));
  EXPECT_EQ(Unpacked(store, 37), test::ReadFileBytes(source_ + "/dir2/file34.htm"));
  EXPECT_EQ(Unpacked(store, 31), test::Bytes(1200000, 0));
  EXPECT_EQ(Unpacked(store, 1), Bytes());
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, ParallelPackingTest,
                         ::testing::Values(PackCase{"none", kCompressionNone},
                                           PackCase{"normal", kCompressionNormal},
                                           PackCase{"medium", kCompressionMedium},
                                           PackCase{"best", kCompressionBest}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read stops the compile at that file, in list
// order, even when the threads have packed the files after it.
TEST_F(CompileTest, UnreadableFileAmongPackedOnesStopsAtItsTurn) {
  test::WriteFileText(project_.ebookPath, "the book that was here");
  for (auto& [name, contents] : MixedFiles(30)) AddFile(name, contents);
  std::filesystem::remove(source_ + "/dir0/file12.htm");
  std::filesystem::remove(source_ + "/dir0/file24.htm");
  inputs_.packThreads = 4;
  EXPECT_FALSE(Run());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            "Cannot read file " + source_ + "/dir0/file12.htm\nNo such file or directory");
  ASSERT_EQ(progress_.shown.size(), 13u);
  EXPECT_EQ(progress_.shown.back(), "Compiling resources: dir0\\file12.htm");
  EXPECT_EQ(test::ReadFileBytes(project_.ebookPath), test::StringBytes("the book that was here"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            3);  // source, ebookhelp and the old book: no temporary file left
}

}  // namespace
}  // namespace qb
