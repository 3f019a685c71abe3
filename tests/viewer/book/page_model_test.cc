#include "viewer/book/page_model.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform/prompt.h"
#include "tests/support/wait_until.h"
#include "tests/viewer/book_builder.h"
#include "viewer/book/page_buffer.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {
namespace {

using test::BookBuilder;
using test::Bytes;

// A store filled from a builder, with the page model over it.
class PageModelTest : public ::testing::Test {
 protected:
  void Build(bool extract = false) {
    builder_.WriteTo(&store_);
    ASSERT_TRUE(pages_.BuildPageMap(extract, &folder_));
  }
  std::string Load(const std::string& path) {
    PageBuffer buffer(pages_);
    EXPECT_TRUE(buffer.LoadEntry(path)) << path;
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  CTempFolder folder_;
  PageModel pages_{store_, find_, replace_};
};

TEST_F(PageModelTest, MemoryModeMapsEveryEntryAndListsTheSequence) {
  builder_.Add("index.html", "<p>home</p>");
  builder_.Add("style.css", "p{}", /*inSequence=*/false);
  builder_.Add("chapter1/intro.html", "<p>intro</p>");
  builder_.Add("ebookhelp/faq.html", "<p>faq</p>");
  Build();

  EXPECT_EQ(pages_.PageUrls(),
            (std::vector<std::string>{"e-book:///index.html", "e-book:///chapter1/intro.html",
                                      "e-book:///ebookhelp/faq.html"}));
  EXPECT_EQ(pages_.Records().size(), 4u);
  EXPECT_EQ(pages_.MapSize(), 4u);
  EXPECT_EQ(Load("style.css"), "p{}");
  EXPECT_EQ(Load("chapter1/intro.html"), "<p>intro</p>");
  EXPECT_FALSE(folder_.Created());
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(PageModelTest, HelpFolderStyleSheetIsNoPageOfTheOrder) {
  builder_.Add("index.html", "<p>home</p>");
  builder_.Add("ebookhelp/faq.html", "<p>faq</p>");
  builder_.Add("ebookhelp/help.css", "p{}");
  builder_.Add("ebookhelp/logo.gif", "GIF89a");
  builder_.Add("ebookhelp/notes.htm", "<p>notes</p>");
  Build();
  EXPECT_EQ(pages_.PageUrls(),
            (std::vector<std::string>{"e-book:///index.html", "e-book:///ebookhelp/faq.html",
                                      "e-book:///ebookhelp/notes.htm"}));
  EXPECT_EQ(Load("ebookhelp/help.css"), "p{}");  // still served
}

TEST_F(PageModelTest, PathWithAQueryFindsTheEntryWithoutIt) {
  builder_.Add("style.css", "plain", false);
  builder_.Add("odd.css?v=2", "whole", false);
  Build();
  EXPECT_EQ(Load("style.css?v=2"), "plain");
  EXPECT_EQ(Load("Style.CSS?v=2&x=?"), "plain");
  EXPECT_EQ(Load("odd.css?v=2"), "whole");  // an entry with the whole path comes first
  EXPECT_EQ(pages_.FindPage("odd.css?v=3"), nullptr);
  EXPECT_EQ(pages_.FindPage("?v=2"), nullptr);
}

TEST_F(PageModelTest, LookupIgnoresCase) {
  builder_.Add("chapter1/intro.html", "a");
  builder_.Add(
      "kapitel/\xC3\xBC"
      "ber.html",
      "b");  // "über"
  Build();
  const PageRecord* record = pages_.FindPage("Chapter1/Intro.HTML");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->name, "chapter1/intro.html");
  EXPECT_NE(pages_.FindPage("KAPITEL/\xC3\x9C"
                            "BER.html"),
            nullptr);  // "ÜBER"
  EXPECT_EQ(pages_.FindPage("chapter1/intro.htm"), nullptr);
}

TEST_F(PageModelTest, HelpEntriesAreThoseNamingEbookhelpAnywhere) {
  struct Case {
    const char* path;
    bool help;
  } cases[] = {{"ebookhelp/faq.html", true},
               {"docs/ebookhelp/x.html", true},
               {"myebookhelpers.html", true},
               {"EBOOKHELP/faq.html", false},
               {"help/faq.html", false}};
  for (const Case& c : cases) EXPECT_EQ(IsHelpEntry(c.path), c.help) << c.path;
}

TEST_F(PageModelTest, EmptyOrMissingPageListGivesAnEmptyBook) {
  builder_.Add("index.html", "x");
  builder_.writePageList = false;
  Build();
  EXPECT_TRUE(pages_.PageUrls().empty());
  EXPECT_EQ(pages_.MapSize(), 0u);
  EXPECT_EQ(pages_.FindPage("index.html"), nullptr);
}

TEST_F(PageModelTest, RecordOverrunningItsItemEndsTheWalk) {
  builder_.Add("a.html", "a");
  builder_.Add("b.html", "b");
  Bytes list = builder_.PageList();
  test::PutText(&list, "c.html");
  list.push_back(0);
  test::PutDword(&list, 3);  // entry id, then nothing: 12 bytes short
  builder_.rawInfo[kInfoPageList] = list;
  Build();
  EXPECT_EQ(pages_.Records().size(), 2u);
  EXPECT_NE(pages_.FindPage("b.html"), nullptr);
  EXPECT_EQ(pages_.FindPage("c.html"), nullptr);
}

TEST_F(PageModelTest, EntryWithoutItsContentItemFailsToLoad) {
  builder_.Add("a.html", "a");
  // A record whose entry id names no content item.
  Bytes list = builder_.PageList();
  PageListRecord record;
  record.name = "missing.html";
  record.entryId = 7;
  record.inSequence = 1;
  AppendPageRecord(record, &list);
  builder_.rawInfo[kInfoPageList] = list;
  Build();
  ASSERT_NE(pages_.FindPage("missing.html"), nullptr);
  PageBuffer buffer(pages_);
  EXPECT_FALSE(buffer.LoadEntry("missing.html"));
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_TRUE(buffer.LoadEntry("a.html"));
}

TEST_F(PageModelTest, DamagedEntryFailsToLoadAndServesNothing) {
  builder_.Add("good.html", std::string(5000, 'g'));
  builder_.Add("bad.html", std::string(5000, 'b'));
  builder_.WriteTo(&store_);
  // Cut the packed stream of bad.html in half.
  const CUpdateElem* item = store_.Find(kContentGroup, 2);
  Bytes cut(item->Data(), item->Data() + item->size / 2);
  store_.SetItem(kContentGroup, 2, cut.data(), static_cast<uint32_t>(cut.size()));
  ASSERT_TRUE(pages_.BuildPageMap(false, &folder_));

  PageBuffer buffer(pages_);
  ASSERT_TRUE(buffer.LoadEntry("good.html"));
  EXPECT_EQ(buffer.Length(), 5000u);
  EXPECT_FALSE(buffer.LoadEntry("bad.html"));
  EXPECT_EQ(buffer.Length(), 0u);
  char byte;
  EXPECT_EQ(buffer.Read(&byte, 1), 0u);
}

TEST_F(PageModelTest, TemporaryFolderModeWritesEntriesAndKeysThemByFileUrl) {
  builder_.Add("index.html", "<p>home</p>");
  builder_.Add("chapter1/images/a.gif", "GIF89a", /*inSequence=*/false);
  builder_.Add("ebookhelp/faq.html", "<p>faq</p>");
  Build(/*extract=*/true);

  ASSERT_TRUE(folder_.Created());
  std::string root = folder_.FolderPath();
  EXPECT_EQ(test::ReadFileBytes(root + "index.html"), test::StringBytes("<p>home</p>"));
  EXPECT_EQ(test::ReadFileBytes(root + "chapter1/images/a.gif"), test::StringBytes("GIF89a"));
  EXPECT_FALSE(std::filesystem::exists(root + "ebookhelp"));

  std::string index_url = "file://" + root + "index.html";
  EXPECT_EQ(pages_.PageUrls(),
            (std::vector<std::string>{index_url, "e-book:///ebookhelp/faq.html"}));
  EXPECT_EQ(pages_.FindPage("index.html"), nullptr);
  ASSERT_NE(pages_.FindPage(index_url), nullptr);

  // A file in the folder loads as nothing: WebKit reads it from disk. A help
  // entry is decompressed from memory.
  PageBuffer buffer(pages_);
  EXPECT_TRUE(buffer.LoadEntry(index_url));
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_EQ(Load("ebookhelp/faq.html"), "<p>faq</p>");
}

TEST_F(PageModelTest, TemporaryFolderModeReportsEachDamagedEntryOnce) {
  builder_.Add("good.html", "g");
  builder_.Add("bad.html", "b");
  builder_.WriteTo(&store_);
  const uint8_t junk[] = {1, 0, 0, 0, 0, 0xFF, 0xFF};
  store_.SetItem(kContentGroup, 2, junk, sizeof junk);
  ASSERT_TRUE(pages_.BuildPageMap(true, &folder_));

  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Error occured during uncompressing file");
  EXPECT_EQ(prompt_.messages[0].caption, "ERROR");
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kOk);
  EXPECT_EQ(pages_.MapSize(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.FolderPath() + "bad.html"));
}

// A book of many files over nested folders, some sharing a folder, with a
// help entry that stays in memory.
void AddManyFiles(BookBuilder* builder) {
  for (int i = 0; i < 300; ++i) {
    std::string name = i % 3 == 0
                           ? "page" + std::to_string(i) + ".html"
                           : "part" + std::to_string(i % 7) + "/sub" + std::to_string(i % 2) +
                                 "/page" + std::to_string(i) + ".html";
    builder->Add(name, "<p>page " + std::to_string(i) + "</p>" + std::string(i * 37, 'x'),
                 /*inSequence=*/i % 5 != 0);
  }
  builder->Add("ebookhelp/faq.html", "<p>faq</p>");
}

// In the background, the workers write every entry while the caller goes
// on; WhenExtracted runs on the main loop once all are on disk. Either way
// every file holds its entry's bytes and every entry is in the map.
TEST_F(PageModelTest, WorkersWriteEveryEntryInTheBackgroundOrBeforeReturning) {
  AddManyFiles(&builder_);
  builder_.WriteTo(&store_);
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "before returning");
    CTempFolder folder;
    PageModel pages{store_, find_, replace_};
    ASSERT_TRUE(pages.BuildPageMap(true, &folder, background));
    bool told = false;
    pages.WhenExtracted([&told] { told = true; });
    if (background) {
      EXPECT_TRUE(pages.Extracting());
      EXPECT_FALSE(told);
      ASSERT_TRUE(test::WaitUntil([&] { return told; }, 20));
    }
    EXPECT_TRUE(told);
    EXPECT_FALSE(pages.Extracting());
    EXPECT_EQ(pages.MapSize(), builder_.files.size());
    EXPECT_EQ(pages.PageUrls().size(), 241u);  // the sequence, and the help page
    for (const BookBuilder::File& file : builder_.files) {
      if (IsHelpEntry(file.name)) continue;
      EXPECT_EQ(test::ReadFileBytes(folder.FolderPath() + file.name), file.content) << file.name;
      EXPECT_TRUE(folder.IsExtracted(file.name)) << file.name;
      EXPECT_NE(pages.FindPage(folder.FileUrl(file.name)), nullptr) << file.name;
    }
    EXPECT_TRUE(prompt_.messages.empty());
    folder.Cleanup();
  }
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

// While the workers write, a page is ready to show once its own file and
// every file that is not an HTML page are on disk, whatever the page-sequence
// flags say: a documentation tree lists its style sheets, the sheets they
// import and their pictures after hundreds of pages, all in the sequence.
// A URL outside the folder always is ready.
TEST_F(PageModelTest, APageIsReadyToShowOnceItAndEveryFileThatIsNoPageAreWritten) {
  // Pages large enough that the ones listed before the resources take the
  // workers a while.
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i * 7919 % 100003) + " ";
  for (int i = 0; i < 300; ++i) builder_.Add("big/page" + std::to_string(i) + ".html", text);
  AddManyFiles(&builder_);
  const std::vector<std::pair<std::string, bool>> resources = {
      {"_static/basic.css", true},     {"_static/theme.css", true},    {"_static/logo.png", true},
      {"_static/fonts/a.woff2", true}, {"_static/doctools.js", false}, {"_images/figure.svg", true},
      {"_sources/index.rst.txt", true}};
  for (const auto& [name, inSequence] : resources) {
    builder_.Add(name, name + std::string(20000, 'r'), inSequence);
  }
  builder_.WriteTo(&store_);
  ASSERT_TRUE(pages_.BuildPageMap(true, &folder_, /*inBackground=*/true));
  EXPECT_TRUE(pages_.ReadyToShow("e-book:///ebookhelp/faq.html"));
  for (const std::string page : {"big/page0.html", "part5/sub1/page299.html"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(
        test::WaitUntil([&] { return pages_.ReadyToShow(folder_.FileUrl(page) + "#top"); }, 20));
    EXPECT_NE(pages_.FindPage(folder_.FileUrl(page)), nullptr);
    for (const auto& resource : resources) {
      test::Bytes written = test::ReadFileBytes(folder_.FolderPath() + resource.first);
      EXPECT_EQ(std::string(written.begin(), written.end()),
                resource.first + std::string(20000, 'r'))
          << resource.first;
    }
  }
  pages_.FinishExtraction();
  EXPECT_TRUE(pages_.ReadyToShow(folder_.FileUrl("anything.html")));
}

// Exit while the workers write: they stop, nothing joins the map, nothing
// is reported, WhenExtracted never runs, and the cleanup leaves no folder.
TEST_F(PageModelTest, ExitDuringTheExtractionStopsItAndLeavesNoFolder) {
  AddManyFiles(&builder_);
  builder_.WriteTo(&store_);
  ASSERT_TRUE(pages_.BuildPageMap(true, &folder_, /*inBackground=*/true));
  bool told = false;
  pages_.WhenExtracted([&told] { told = true; });
  ASSERT_TRUE(pages_.Extracting());
  pages_.Clear();
  folder_.Cleanup();
  EXPECT_FALSE(pages_.Extracting());
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(told);
  EXPECT_EQ(pages_.MapSize(), 0u);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

// A name listed twice is written once, by the first of its records that
// unpacks, and the map keeps the last that unpacks, as the one-by-one walk
// did; each record that does not unpack is reported.
TEST_F(PageModelTest, ANameListedTwiceIsWrittenByItsFirstGoodRecord) {
  const uint8_t junk[] = {1, 0, 0, 0, 0, 0xFF, 0xFF};
  struct Case {
    const char* label;
    bool firstDamaged;
    const char* written;
    size_t mappedIndex;
    size_t messages;
  } cases[] = {
      {"both good", false, "first", 2, 0},
      {"first damaged", true, "second", 2, 1},
  };
  for (const Case& c : cases) {
    for (bool background : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (background ? ", background" : ""));
      BookBuilder builder;
      builder.Add("index.html", "home");
      builder.Add("dup.html", "first");
      builder.Add("dup.html", "second");
      CUpdateStore store;
      builder.WriteTo(&store);
      if (c.firstDamaged) store.SetItem(kContentGroup, 2, junk, sizeof junk);
      CTempFolder folder;
      PageModel pages{store, find_, replace_};
      prompt_.messages.clear();
      ASSERT_TRUE(pages.BuildPageMap(true, &folder, background));
      ASSERT_TRUE(test::WaitUntil([&] { return !pages.Extracting(); }, 20));
      EXPECT_EQ(test::ReadFileBytes(folder.FolderPath() + "dup.html"),
                test::StringBytes(c.written));
      EXPECT_EQ(pages.FindPage(folder.FileUrl("dup.html")), pages.Records()[c.mappedIndex].get());
      EXPECT_EQ(prompt_.messages.size(), c.messages);
      folder.Cleanup();
    }
  }
}

// A damaged entry found by a worker is reported on the main loop, once, and
// stays out of the map, as it does without workers.
TEST_F(PageModelTest, BackgroundExtractionReportsEachDamagedEntryOnce) {
  builder_.Add("good.html", "g");
  builder_.Add("bad.html", "b");
  builder_.WriteTo(&store_);
  const uint8_t junk[] = {1, 0, 0, 0, 0, 0xFF, 0xFF};
  store_.SetItem(kContentGroup, 2, junk, sizeof junk);
  ASSERT_TRUE(pages_.BuildPageMap(true, &folder_, /*inBackground=*/true));
  EXPECT_TRUE(prompt_.messages.empty());
  ASSERT_TRUE(test::WaitUntil([&] { return !pages_.Extracting(); }, 20));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, "Error occured during uncompressing file");
  EXPECT_EQ(pages_.MapSize(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.FolderPath() + "bad.html"));
}

TEST_F(PageModelTest, NamesThatCouldLeaveTheFolderAreNeverWritten) {
  const char* hostile[] = {"../escape.html", "/tmp/absolute.html", "a\\..\\..\\b.html",
                           "x/../../up.html", ".."};
  for (const char* name : hostile) builder_.Add(name, "evil");
  builder_.Add("fine.html", "ok");
  Build(/*extract=*/true);

  EXPECT_EQ(pages_.MapSize(), 1u);
  EXPECT_EQ(pages_.PageUrls().size(), 1u);
  EXPECT_EQ(sandbox_.TmpEntries().size(), 1u);  // only the folder itself
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.Tmp())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().filename(), "fine.html");
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.html"));
}

// Replacement pairs, applied to the zero-terminated page text.
TEST(ApplyReplacementsTest, Table) {
  struct Case {
    const char* text;
    std::vector<std::string> find;
    std::vector<std::string> replace;
    std::string expected;
    bool replaced;
  } cases[] = {
      {"no match here", {"zzz"}, {"y"}, "no match here", false},
      {"a cat", {"cat"}, {"dog"}, "a dog", true},
      {"aaaa", {"aa"}, {"b"}, "bb", true},                       // left to right, no overlap
      {"Cat cat", {"cat"}, {"dog"}, "Cat dog", true},            // case-sensitive
      {"abc", {"", "b"}, {"x", "B"}, "aBc", true},               // empty find changes nothing
      {"one", {"one", "two"}, {"two", "three"}, "three", true},  // later pairs see earlier
      {"grow", {"o"}, {"ooo"}, "grooow", true},
      {"gone", {"gone"}, {""}, "", true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    std::optional<uint32_t> served =
        ApplyReplacements(&buffer, static_cast<uint32_t>(text.size()), c.find, c.replace);
    ASSERT_TRUE(served) << c.text;
    uint32_t length = *served;
    if (!c.replaced) {
      EXPECT_EQ(length, text.size()) << c.text;
      EXPECT_EQ(std::string(buffer.begin(), buffer.end() - 1), text) << c.text;
      continue;
    }
    // The served length counts one trailing zero byte.
    ASSERT_EQ(length, c.expected.size() + 1) << c.text;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.expected + '\0') << c.text;
  }
}

// Pairs that would grow a page past the bound leave it alone and fail: a
// page of "a" with "a" to a hundred "b" would take the program's memory.
TEST(ApplyReplacementsTest, GrowthPastTheBoundFailsAndLeavesTheBufferAlone) {
  const std::string grown(100, 'b');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> find;
    std::vector<std::string> replace;
  } cases[] = {
      {"in one pair", std::string(kMaxReplacedPageSize / 100 + 1, 'a'), {"a"}, {grown}},
      {"over two pairs",
       std::string(kMaxReplacedPageSize / 200 + 1, 'a'),
       {"a", "b"},
       {"bb", grown}},
      {"in the text after the last hit",
       "b" + std::string(kMaxReplacedPageSize - 2, 'a'),
       {"b"},
       {"bbbb"}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(c.text.begin(), c.text.end());
    buffer.push_back(0);
    const std::vector<uint8_t> before = buffer;
    EXPECT_EQ(ApplyReplacements(&buffer, static_cast<uint32_t>(c.text.size()), c.find, c.replace),
              std::nullopt)
        << c.what;
    EXPECT_TRUE(buffer == before) << c.what;
  }
  // Up to the bound the pairs apply.
  std::vector<uint8_t> buffer(kMaxReplacedPageSize / 100, 'a');
  buffer.push_back(0);
  EXPECT_EQ(ApplyReplacements(&buffer, static_cast<uint32_t>(buffer.size() - 1), {"a"}, {grown}),
            kMaxReplacedPageSize / 100 * 100 + 1);
}

// Pairs whose total work passes the bound fail the page, however little
// each one grows it: fifteen pairs that double every "a" (3 MB of them in
// the end) pass, a hundred and twenty more that each replace every "a" by
// itself do not.
TEST(ApplyReplacementsTest, WorkPastTheBoundFailsAndLeavesTheBufferAlone) {
  std::vector<std::string> find(15, "a");
  std::vector<std::string> replace(15, "aa");
  const std::string text = "<p>" + std::string(100, 'a') + "</p>";
  struct Case {
    const char* what;
    size_t idlePairs;
    bool served;
  } cases[] = {{"doubling pairs only", 0, true}, {"and 120 idle pairs", 120, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> f = find;
    std::vector<std::string> r = replace;
    f.insert(f.end(), c.idlePairs, "a");
    r.insert(r.end(), c.idlePairs, "a");
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    const std::vector<uint8_t> before = buffer;
    std::optional<uint32_t> served =
        ApplyReplacements(&buffer, static_cast<uint32_t>(text.size()), f, r);
    EXPECT_EQ(served.has_value(), c.served);
    if (!c.served) EXPECT_TRUE(buffer == before);
  }
}

TEST_F(PageModelTest, ReplacementPastTheBoundFailsThePageWithAReason) {
  find_ = {"a"};
  replace_ = {std::string(100, 'b')};
  builder_.Add("bomb.html", std::string(kMaxReplacedPageSize / 100 + 1, 'a'));
  builder_.Add("fine.html", "<p>a</p>");
  Build();
  PageBuffer buffer(pages_);
  EXPECT_FALSE(buffer.LoadEntry("bomb.html"));
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_NE(buffer.Error().find("bomb.html: the replacement pairs make the page larger than"),
            std::string::npos)
      << buffer.Error();
  EXPECT_TRUE(buffer.LoadEntry("fine.html"));
  EXPECT_EQ(buffer.Error(), "");
}

TEST_F(PageModelTest, ReplacementsApplyToSequencePagesOnly) {
  find_ = {"$NAME$"};
  replace_ = {"Ada"};
  builder_.Add("page.html", "<p>$NAME$</p>");
  builder_.Add("plain.html", "<p>none</p>");
  builder_.Add("style.css", "/* $NAME$ */", /*inSequence=*/false);
  Build();
  EXPECT_EQ(Load("page.html"), std::string("<p>Ada</p>") + '\0');
  EXPECT_EQ(Load("plain.html"), "<p>none</p>");  // byte for byte
  EXPECT_EQ(Load("style.css"), "/* $NAME$ */");
}

TEST_F(PageModelTest, ReadHandsOutThePageInPieces) {
  builder_.Add("page.html", "0123456789", true, kCompressionBest);
  builder_.Add("other.html", "abc");
  Build();
  PageBuffer buffer(pages_);
  ASSERT_TRUE(buffer.LoadEntry("page.html"));
  std::string got;
  char piece[4];
  for (uint32_t n; (n = buffer.Read(piece, sizeof piece)) > 0;) got.append(piece, n);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(buffer.Read(piece, sizeof piece), 0u);
  // A second entry in the same buffer keeps the read position.
  ASSERT_TRUE(buffer.LoadEntry("other.html"));
  EXPECT_EQ(buffer.Length(), 3u);
  EXPECT_EQ(buffer.Read(piece, sizeof piece), 0u);
}

}  // namespace
}  // namespace qb
