// What a page may make of the reader's own input, on real books in the real
// viewer, with keys and clicks sent through the X server: a page's script
// cannot turn a key press, a click on its text or a timer into a program or
// document handed to the desktop, and cannot keep the print dialog coming
// back. Only a link the reader clicks hands a file over, and a program only
// after the reader says yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/real_input.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/ui/navigation_filter.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::HtmlPage;
using test::RunningViewer;

// Each trap sets the title to "fired" just before it sends the page to the
// program, so that the test knows the script ran.
constexpr char kFire[] = "document.title = 'fired'; location = 'run.exe';";

class ReaderInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  // A book whose start page links to a program and a spreadsheet, followed
  // by pages that turn the reader's input into navigation to the program.
  std::string Build(const std::string& dir, bool extract) {
    test::CompiledBook book(dir);
    book.Set("extractFromMemory", extract ? 1 : 0);
    book.Add("index.html", HtmlPage("Home",
                                    "<p><a id=\"program\" href=\"run.exe\">run</a></p>"
                                    "<p><a id=\"sheet\" href=\"sheet.xls\">sheet</a></p>"));
    book.Add("keys.html", HtmlPage("Keys", std::string("<p id=\"text\">Press a key.</p><script>"
                                                       "onkeydown = () => { ") +
                                               kFire + " };</script>"));
    book.Add("press.html", HtmlPage("Press", std::string("<p id=\"text\">Plain text.</p><script>"
                                                         "onmousedown = () => { ") +
                                                 kFire + " };</script>"));
    book.Add("later.html", HtmlPage("Later", std::string("<p id=\"text\">Plain text.</p><script>"
                                                         "onclick = () => setTimeout(() => { ") +
                                                 kFire + " }, 800);</script>"));
    // A key press or a click on text makes the page click a link to a
    // document itself.
    const std::string relay =
        "<a id=\"relay\" href=\"sheet.xls\"></a><p id=\"text\">Plain text.</p><script>"
        "onkeydown = onclick = e => { if (e.target.id == 'relay') return; "
        "document.title = 'fired'; document.getElementById('relay').click(); };</script>";
    book.Add("relay.html", HtmlPage("Relay", relay));
    book.Add("relay2.html", HtmlPage("Relay 2", relay));
    book.Add("run.exe",
             "\x7F"
             "ELF program",
             0);
    book.Add("sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "sheet", 0);
    return book.Build();
  }

  std::function<std::string(const std::string&)> Runner(RunningViewer& viewer) {
    return [&viewer](const std::string& script) { return viewer.Evaluate(script); };
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
};

TEST_F(ReaderInputTest, OnlyALinkTheReaderClicksHandsAProgramOverAndOnlyAfterAYes) {
  for (bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "temporary folder" : "memory");
    test::TempDir dir;
    RunningViewer viewer(Build(dir.path(), extract));
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
    test::RealInput input(viewer.View());
    ASSERT_TRUE(input.Available());
    const std::string program = viewer.app.tempFolder.FolderPath() + "run.exe";

    // Each trap page: the reader's key press or click makes its script
    // send the page to the program (or click a link to a document);
    // nothing goes to the desktop, nothing is asked, and in memory mode
    // the program is not even written.
    struct Trap {
      const char* title;
      bool key;
    } traps[] = {
        {"Keys", true}, {"Press", false}, {"Later", false}, {"Relay", true}, {"Relay 2", false}};
    for (const Trap& trap : traps) {
      SCOPED_TRACE(trap.title);
      ASSERT_TRUE(viewer.RunAndWait(kIdNext));
      ASSERT_EQ(viewer.TitleOnceItIs(trap.title), trap.title);
      if (trap.key) {
        input.Key(XK_Next);
      } else {
        ASSERT_TRUE(input.Click("text", Runner(viewer)));
      }
      ASSERT_TRUE(test::WaitUntil([&] { return viewer.Title() == "fired"; }, 10));
      ASSERT_TRUE(test::Settle(viewer.View()));
      ASSERT_TRUE(test::Settle(viewer.View()));
      EXPECT_TRUE(desktop_.opened.empty()) << desktop_.opened.front();
      EXPECT_TRUE(prompt_.messages.empty()) << prompt_.messages.front().text;
      if (!extract) {
        EXPECT_FALSE(fs::exists(program));
      }
    }

    // The reader's click on the link: the program is named in a question;
    // No opens nothing, Yes hands it over. A document goes without one.
    ASSERT_TRUE(viewer.RunAndWait(kIdHome));
    prompt_.answers = {PromptAnswer::kNo, PromptAnswer::kYes};
    ASSERT_TRUE(input.Click("program", Runner(viewer)));
    ASSERT_TRUE(test::WaitUntil([&] { return prompt_.messages.size() == 1; }));
    EXPECT_EQ(prompt_.messages[0].text, StartProgramQuestion("run.exe"));
    EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kYesNo);
    ASSERT_TRUE(test::Settle(viewer.View()));
    EXPECT_TRUE(desktop_.opened.empty()) << desktop_.opened.front();
    ASSERT_TRUE(input.Click("program", Runner(viewer)));
    ASSERT_TRUE(test::WaitUntil([&] { return !desktop_.opened.empty(); }));
    EXPECT_EQ(desktop_.opened, std::vector<std::string>{"file://" + program});
    EXPECT_EQ(prompt_.messages.size(), 2u);

    desktop_.opened.clear();
    ASSERT_TRUE(input.Click("sheet", Runner(viewer)));
    ASSERT_TRUE(test::WaitUntil([&] { return !desktop_.opened.empty(); }));
    EXPECT_EQ(desktop_.opened, std::vector<std::string>{
                                   "file://" + viewer.app.tempFolder.FolderPath() + "sheet.xls"});
    EXPECT_EQ(prompt_.messages.size(), 2u);
    desktop_.opened.clear();
    prompt_.messages.clear();
  }
}

// Counts the print dialogs a page's script asks WebKit for, in the
// dialog's place: connected after the page view's own handler, it sees
// only what the view lets through.
gboolean CountPrint(WebKitWebView*, WebKitPrintOperation*, int* count) {
  ++*count;
  return TRUE;
}

// A page that asks for the print dialog on load, three times per click and
// again after every print gets it once per click of the reader's, never on
// its own; Exit then ends the book.
TEST_F(ReaderInputTest, PagePrintsByScriptAtMostOncePerReadersClick) {
  test::TempDir dir;
  test::CompiledBook book(dir.path());
  book.Add("index.html", HtmlPage("Print",
                                  "<button id=\"print\" onclick=\"print(); print(); print();\">"
                                  "print</button><script>onload = () => print();"
                                  "onafterprint = () => print();"
                                  "setInterval(() => print(), 50);</script>"));
  RunningViewer viewer(book.Build());
  ASSERT_TRUE(viewer.Start());
  int prints = 0;
  g_signal_connect(viewer.View(), "print", G_CALLBACK(CountPrint), &prints);
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  test::RealInput input(viewer.View());
  ASSERT_TRUE(input.Available());

  ASSERT_TRUE(test::Settle(viewer.View()));
  EXPECT_EQ(prints, 0);
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    ASSERT_TRUE(input.Click("print", Runner(viewer)));
    ASSERT_TRUE(test::WaitUntil([&] { return prints >= click; }));
    ASSERT_TRUE(test::Settle(viewer.View()));
    ASSERT_TRUE(test::Settle(viewer.View()));
    EXPECT_EQ(prints, click);
  }

  g_signal_handlers_disconnect_by_data(viewer.View(), &prints);
  gpointer window = viewer.Frame().Window();
  g_object_add_weak_pointer(G_OBJECT(window), &window);
  viewer.Frame().Execute(kIdExit);
  EXPECT_TRUE(test::WaitUntil([&] { return window == nullptr; }));
  if (window != nullptr) g_object_remove_weak_pointer(G_OBJECT(window), &window);
}

}  // namespace
}  // namespace qb
