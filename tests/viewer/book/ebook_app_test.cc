/*
 * Checks CEBookApp's start-up and exit without a real window system. A RecordingShell stands in
 * for the window calls and logs their order, a ScriptedPrompt takes the messages and supplies
 * answers, and books are built on a fake 300000-byte stub. After InitInstance, each test checks
 * what was read from the payload (texts, settings, replacement pairs, page URLs and the per-book
 * key), which question was asked, and which window calls were made in what order. PlaceMainWindow
 * is also tested directly. The temporary-folder tests pair InitInstance with ExitInstance, which
 * must unregister the scheme and remove the folder.
 */
#include "viewer/book/ebook_app.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform/prompt.h"
#include "tests/payload/payload_fixture.h"
#include "tests/viewer/book_builder.h"
#include "viewer/book/reader_memory.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Records what start-up and exit asked of the window system.
class RecordingShell : public ViewerShell {
 public:
  // The call is logged even when registerResult makes registration fail, so tests can see that
  // start-up stopped right after it.
  bool RegisterScheme() override {
    calls.push_back("register");
    return registerResult;
  }
  void UnregisterScheme() override { calls.push_back("unregister"); }
  bool CreateMainWindow() override {
    calls.push_back("create");
    return true;
  }
  // A fixed 800x600 window at 10,20 on a 1280x1024 screen. The placement numbers in the window
  // tests below are worked out from these.
  WindowRect MainWindowRect() override { return {10, 20, 800, 600}; }
  WindowRect ScreenRect() override { return {0, 0, 1280, 1024}; }
  // Keeps only the last rect, the one that start-up moved the window to.
  void MoveMainWindow(const WindowRect& rect) override {
    calls.push_back("move");
    moved = rect;
  }
  void ShowMainWindow(bool max) override {
    calls.push_back("show");
    maximized = max;
  }

  std::vector<std::string> calls;
  bool registerResult = true;
  WindowRect moved;
  bool maximized = false;
};

class EBookAppTest : public ::testing::Test {
 protected:
  EBookAppTest() {
    // A stub longer than the checksum range, like the real viewer.
    Bytes stub(300000);
    // i*7 wraps at 256, which gives a varied, non-constant stub.
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7);
    test::WriteFileBytes(stub_, stub);
  }
  std::string MakeBook() {
    builder_.BuildEBook(stub_, book_);
    return book_;
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  RecordingShell shell_;
  test::BookBuilder builder_;
  // Both paths come from sandbox_, which must be declared and constructed before them.
  std::string stub_ = sandbox_.File("stub");
  std::string book_ = sandbox_.File("book");
};

TEST_F(EBookAppTest, FileWithoutPayloadAsksTheChecksumQuestionAndOpensEmpty) {
  CEBookApp app(stub_);
  prompt_.answers.push_back(PromptAnswer::kYes);
  // Answering yes lets start-up continue with an empty book and the default title.
  ASSERT_TRUE(app.InitInstance(shell_));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            "CRC check failed! Probable virus intrusion. To prevent possible damage use "
            "antivirus software.\nDo you want to continue running the e-book?");
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(app.title, "EBook");
  EXPECT_TRUE(app.pages.PageUrls().empty());
  // The key ends in the book's build-time pair, which is 0_0 here because no settings were read.
  EXPECT_EQ(app.registryKey, "Corvane Ltd./EBooks/0_0");
  // There is no move, because without settings there is no window size to place.
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"register", "create", "show"}));
}

TEST_F(EBookAppTest, AnsweringNoEndsStartUpBeforeAnyWindow) {
  CEBookApp app(stub_);
  prompt_.answers.push_back(PromptAnswer::kNo);
  EXPECT_FALSE(app.InitInstance(shell_));
  // The question comes after registration and before any window. A no answer leaves no unregister
  // call in the log.
  EXPECT_EQ(shell_.calls, std::vector<std::string>{"register"});
}

TEST_F(EBookAppTest, SchemeThatCannotBeRegisteredEndsStartUpSilently) {
  CEBookApp app(MakeBook());
  shell_.registerResult = false;
  // The book is intact, so the missing message shows that a failed registration stops start-up
  // without telling the reader.
  EXPECT_FALSE(app.InitInstance(shell_));
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(shell_.calls, std::vector<std::string>{"register"});
}

TEST_F(EBookAppTest, IntactBookLoadsSettingsTextsAndPagesWithoutAsking) {
  builder_.title = "Lighthouse Notes";
  builder_.author = "Mara Quill";
  // These two build-time fields produce the key's suffix checked below, as low_high.
  builder_.settings.buildTimeLow = 3000000000u;
  builder_.settings.buildTimeHigh = 30000000u;
  builder_.settings.startMaximized = 1;
  builder_.Add("index.html", "<p>home</p>");
  builder_.Add("next.html", "<p>next</p>");
  CEBookApp app(MakeBook());
  ASSERT_TRUE(app.InitInstance(shell_));

  EXPECT_TRUE(prompt_.messages.empty());
  // The stored stub checksum matches the one computed, which is why no question was asked.
  EXPECT_EQ(app.computedChecksum, app.settings.stubCrc);
  EXPECT_EQ(app.title, "Lighthouse Notes");
  EXPECT_EQ(app.author, "Mara Quill");
  EXPECT_EQ(app.copyright, "");
  EXPECT_EQ(app.pages.PageUrls(),
            (std::vector<std::string>{"e-book:///index.html", "e-book:///next.html"}));
  EXPECT_TRUE(shell_.maximized);
  EXPECT_EQ(app.registryKey, "Corvane Ltd./EBooks/3000000000_30000000");
  // The profile is an .ini file named after the per-book key, under the sandbox's config
  // directory.
  EXPECT_EQ(app.Profile().FilePath(),
            sandbox_.Config() + "/Corvane Ltd./EBooks/3000000000_30000000.ini");
  EXPECT_FALSE(app.internetReachable);  // no maker's address: no probe
}

TEST_F(EBookAppTest, ChecksumCoversTheFirst250001BytesOnly) {
  builder_.Add("index.html", "x");
  MakeBook();
  Bytes bytes = test::ReadFileBytes(book_);
  struct Case {
    size_t offset;
    bool asks;
  } cases[] = {{250001, false}, {299999, false}, {250000, true}, {0, true}};
  for (const Case& c : cases) {
    Bytes damaged = bytes;
    damaged[c.offset] ^= 0xFF;
    std::string path = sandbox_.File("damaged" + std::to_string(c.offset));
    test::WriteFileBytes(path, damaged);
    ScriptedPrompt prompt;
    ScopedPrompt scoped(&prompt);
    CEBookApp app(path);
    RecordingShell shell;
    // With no answer queued, start-up still succeeds here, so only the message count tells the
    // cases apart.
    ASSERT_TRUE(app.InitInstance(shell)) << c.offset;
    EXPECT_EQ(prompt.messages.size(), c.asks ? 1u : 0u) << c.offset;
  }
}

TEST_F(EBookAppTest, ShortSettingsItemFillsOnlyItsOwnBytes) {
  Bytes settings;
  // The settings item is nine bytes long: two dwords and a single byte.
  test::PutDword(&settings, 1);  // showAboutOnStart
  test::PutDword(&settings, 1);  // startMaximized
  settings.push_back(1);         // half of startFullScreen
  builder_.rawInfo[kInfoSettings] = settings;
  CEBookApp app(MakeBook());
  ASSERT_TRUE(app.InitInstance(shell_));
  EXPECT_EQ(app.settings.showAboutOnStart, 1u);
  EXPECT_EQ(app.settings.startMaximized, 1u);
  // startFullScreen reads 1 from its lone first byte, which shows the fields are read low byte
  // first and the missing bytes are left zero.
  EXPECT_EQ(app.settings.startFullScreen, 1u);  // its first byte only
  EXPECT_EQ(app.settings.stubCrc, 0u);
  // stubCrc lay beyond the short item and stays 0, so the checksum no longer matches and the
  // question is asked.
  EXPECT_EQ(prompt_.messages.size(), 1u);  // stubCrc missing: the question
}

TEST_F(EBookAppTest, LongSettingsItemContributesItsFirst156Bytes) {
  builder_.settings.windowWidth = 640;
  builder_.settings.stubCrc = ComputeFileChecksum(stub_);
  auto record = builder_.settings.Encode();
  Bytes settings(record.begin(), record.end());
  // The encoded record is padded with 0xFF to 200 bytes. If the padding were read, it would fill
  // later fields with ones.
  settings.resize(200, 0xFF);
  builder_.rawInfo[kInfoSettings] = settings;
  // With keepCrc the checksum computed above is the one written. The empty message list below
  // shows that it matched.
  builder_.BuildEBook(stub_, book_, /*keepCrc=*/true);
  CEBookApp app(book_);
  ASSERT_TRUE(app.InitInstance(shell_));
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(app.settings.windowWidth, 640u);
  // showMenu still reads 0, so none of the 0xFF padding reached a field.
  EXPECT_EQ(app.settings.showMenu, 0u);
}

TEST_F(EBookAppTest, ReplacementPairsAreReadTwoAtATime) {
  struct Case {
    Bytes item;
    std::vector<std::string> find;
    std::vector<std::string> replace;
  } cases[] = {
      {test::StringBytes(std::string("a\0b\0", 4)), {"a"}, {"b"}},
      {test::StringBytes(std::string("a\0b\0c\0", 6)), {"a"}, {"b"}},
      {test::StringBytes(std::string("a\0b\0c\0d", 7)), {"a"}, {"b"}},  // "d" has no zero
      {test::StringBytes(std::string("\0x\0", 3)), {""}, {"x"}},
  };
  for (const Case& c : cases) {
    // A fresh builder with only this item, and no pages, so each case reads nothing else.
    test::BookBuilder builder;
    builder.rawInfo[kInfoReplacements] = c.item;
    builder.BuildEBook(stub_, book_);
    CEBookApp app(book_);
    RecordingShell shell;
    ASSERT_TRUE(app.InitInstance(shell));
    EXPECT_EQ(app.findStrings, c.find);
    EXPECT_EQ(app.replaceStrings, c.replace);
  }
}

TEST_F(EBookAppTest, UnreadableFileIsReportedAndOpensEmpty) {
  CEBookApp app(sandbox_.File("not-there"));
  ASSERT_TRUE(app.InitInstance(shell_));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  // The message is the system's error text for the missing file, shown with an error icon.
  // Start-up still succeeds with an empty book.
  EXPECT_EQ(prompt_.messages[0].text, "No such file or directory");
  EXPECT_EQ(prompt_.messages[0].icon, PromptIcon::kError);
  EXPECT_EQ(app.title, "EBook");
}

// Damage to the directory stream: one message, then an empty book.
TEST_F(EBookAppTest, MalformedDirectoryStreamGivesOneMessageAndAnEmptyBook) {
  builder_.title = "Damaged";
  builder_.Add("index.html", "<p>home</p>");
  MakeBook();
  const Bytes good = test::ReadFileBytes(book_);
  const size_t base = 300000;       // the stream starts where the stub ends
  ASSERT_EQ(good[base + 6], 0x01);  // schema of the first class tag

  struct Damage {
    const char* what;
    std::function<void(Bytes*)> apply;
  } damages[] = {
      {"unknown class", [&](Bytes* b) { (*b)[base + 10] = 'X'; }},
      {"wrong schema", [&](Bytes* b) { (*b)[base + 6] = 2; }},
      {"huge group count",
       [&](Bytes* b) {
         (*b)[base + 2] = 0xFF;
         (*b)[base + 3] = 0xFE;
       }},
      {"stream cut short",
       [&](Bytes* b) {
         Bytes cut(b->begin(), b->begin() + base + 40);
         test::PutDword(&cut, static_cast<uint32_t>(base));
         // The cut-down file gets a new trailer: the stream's base as a dword, then the payload
         // magic as a word, six bytes in all.
         test::PutWord(&cut, kPayloadMagic);
         *b = cut;
       }},
      {"trailer beyond the file",
       [&](Bytes* b) {
         // The trailer's base dword starts six bytes from the end. Raising its last byte to 0x7F
         // puts the stored base past the end of the file.
         size_t at = b->size() - 6;
         (*b)[at + 3] = 0x7F;
       }},
  };
  for (const Damage& d : damages) {
    Bytes bytes = good;
    d.apply(&bytes);
    std::string path = sandbox_.File("damaged");
    test::WriteFileBytes(path, bytes);
    ScriptedPrompt prompt;
    ScopedPrompt scoped(&prompt);
    CEBookApp app(path);
    RecordingShell shell;
    ASSERT_TRUE(app.InitInstance(shell)) << d.what;
    ASSERT_EQ(prompt.messages.size(), 1u) << d.what;
    EXPECT_EQ(prompt.messages[0].text.rfind(kDamagedPayloadMessage, 0), 0u) << d.what;
    EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kError) << d.what;
    EXPECT_EQ(app.title, "EBook") << d.what;
    // Nothing from a partly read stream is kept: the store's root has no children.
    EXPECT_TRUE(app.store.Root().children.empty()) << d.what;
    EXPECT_TRUE(app.pages.PageUrls().empty()) << d.what;
  }
}

TEST_F(EBookAppTest, WindowSizeIsClampedAndCentred) {
  struct Case {
    uint32_t width;
    uint32_t height;
    std::optional<WindowRect> expected;
  } cases[] = {
      {0, 0, std::nullopt},
      {640, 480, WindowRect{320, 272, 640, 480}},
      {5000, 0, WindowRect{0, 212, 1280, 600}},  // keeps the current height
      {0, 5000, WindowRect{240, 0, 800, 1024}},
  };
  WindowRect current{10, 20, 800, 600};
  WindowRect screen{0, 0, 1280, 1024};
  for (const Case& c : cases) {
    EBookSettings settings;
    settings.windowWidth = c.width;
    settings.windowHeight = c.height;
    auto placed = PlaceMainWindow(settings, current, screen);
    ASSERT_EQ(placed.has_value(), c.expected.has_value()) << c.width << "x" << c.height;
    if (!placed) continue;
    EXPECT_EQ(placed->x, c.expected->x);
    EXPECT_EQ(placed->y, c.expected->y);
    EXPECT_EQ(placed->width, c.expected->width);
    EXPECT_EQ(placed->height, c.expected->height);
  }

  builder_.settings.windowWidth = 640;
  builder_.settings.windowHeight = 480;
  CEBookApp app(MakeBook());
  ASSERT_TRUE(app.InitInstance(shell_));
  // A placed size adds a move between create and show.
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"register", "create", "move", "show"}));
  EXPECT_EQ(shell_.moved.width, 640);
  EXPECT_EQ(shell_.moved.x, 320);
}

// The author's size and state hold until the reader has closed the book
// once; from then on the window opens as the reader left it, centred and
// kept to the screen. Values that are no window's are not taken.
TEST_F(EBookAppTest, WindowOpensAsTheReaderLeftIt) {
  builder_.settings.windowWidth = 640;
  builder_.settings.windowHeight = 480;
  builder_.settings.startMaximized = 1;
  std::string path = MakeBook();
  struct Case {
    const char* what;
    Settings::Values stored;
    WindowRect moved;
    bool maximized;
  } cases[] = {
      {"first run: the author's", {}, {320, 272, 640, 480}, true},
      {"the reader's size, not maximised",
       {{kWindowWidthValue, "1000"}, {kWindowHeightValue, "700"}, {kWindowMaximizedValue, "0"}},
       {140, 162, 1000, 700},
       false},
      {"larger than the screen: kept to it",
       {{kWindowWidthValue, "3000"}, {kWindowHeightValue, "700"}, {kWindowMaximizedValue, "1"}},
       {0, 162, 1280, 700},
       true},
      {"no window's size: the author's",
       {{kWindowWidthValue, "-5"}, {kWindowHeightValue, "700"}, {kWindowMaximizedValue, "0"}},
       {320, 272, 640, 480},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The book's key comes from its build time.
    Settings profile(PerBookKey(builder_.settings));
    // Each case starts from a missing profile, so a value written by an earlier case or by
    // ExitInstance cannot leak into the next one.
    fs::remove(profile.FilePath());
    if (!c.stored.empty()) {
      ASSERT_TRUE(profile.WriteStrings(kReaderSection, c.stored));
    }
    CEBookApp app(path);
    RecordingShell shell;
    ASSERT_TRUE(app.InitInstance(shell));
    EXPECT_EQ(app.registryKey, PerBookKey(builder_.settings));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"register", "create", "move", "show"}));
    EXPECT_EQ(shell.moved.x, c.moved.x);
    EXPECT_EQ(shell.moved.y, c.moved.y);
    EXPECT_EQ(shell.moved.width, c.moved.width);
    EXPECT_EQ(shell.moved.height, c.moved.height);
    EXPECT_EQ(shell.maximized, c.maximized);
    app.ExitInstance(shell);
  }
}

TEST_F(EBookAppTest, TemporaryFolderModeExtractsAtStartUpAndExitRemovesIt) {
  builder_.settings.extractFromMemory = 1;
  builder_.Add("index.html", "<p>home</p>");
  builder_.Add("chapter1/intro.html", "<p>intro</p>");
  builder_.Add("ebookhelp/faq.html", "<p>faq</p>");
  CEBookApp app(MakeBook());
  ASSERT_TRUE(app.InitInstance(shell_));
  std::string root = app.tempFolder.FolderPath();
  EXPECT_EQ(test::ReadFileBytes(root + "chapter1/intro.html"), test::StringBytes("<p>intro</p>"));
  EXPECT_EQ(app.pages.PageUrls().front(), "file://" + root + "index.html");

  EXPECT_EQ(app.ExitInstance(shell_), 0);
  // Unregistering the scheme is the last window-system call at exit.
  EXPECT_EQ(shell_.calls.back(), "unregister");
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
  // Exit also empties the page map.
  EXPECT_EQ(app.pages.MapSize(), 0u);
}

TEST_F(EBookAppTest, TemporaryFolderThatCannotBeMadeEndsStartUp) {
  builder_.settings.extractFromMemory = 1;
  builder_.Add("index.html", "<p>home</p>");
  MakeBook();
  // TMPDIR points at a directory that does not exist, so the folder cannot be created. ScopedEnv
  // holds the change only for this test.
  test::ScopedEnv tmpdir("TMPDIR", sandbox_.File("missing/dir"));
  CEBookApp app(book_);
  EXPECT_FALSE(app.InitInstance(shell_));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text.rfind("Cannot create temp directory for EBook\n", 0), 0u);
  // The folder is made after registration and before any window, and its failure ends start-up
  // there.
  EXPECT_EQ(shell_.calls, std::vector<std::string>{"register"});
}

}  // namespace
}  // namespace qb
