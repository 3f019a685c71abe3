// How the real viewer serves a book's entries as WebKit asks for them, on
// real books: the ways pages name entries (backslashes, queries, names
// outside ASCII), files that WebKit cannot show, which navigations may hand
// a file to the desktop, and what a page of the book may not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/platform/prompt.h"
#include "common/platform/settings.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/recording_log.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/ui/navigation_filter.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::HtmlPage;
using test::RunningViewer;

constexpr char kPicture[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"7\">"
    "<rect width=\"10\" height=\"7\" fill=\"red\"/></svg>";

// A red picture of one pixel.
constexpr char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00!\xF9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

// The natural widths of the page's pictures once all have loaded or failed.
constexpr char kPictureWidths[] =
    "await Promise.all(Array.from(document.images).map(i => i.decode().catch(() => 0)));"
    "return Array.from(document.images).map(i => i.naturalWidth).join(',');";

class PageServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  std::unique_ptr<RunningViewer> Open(const std::string& path) {
    auto viewer = std::make_unique<RunningViewer>(path);
    EXPECT_TRUE(viewer->Start());
    return viewer;
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
  test::CompiledBook book_{sandbox_.File("work")};
};

// Authors on other systems write folders with '\'; WebKit leaves them in
// e-book: URLs, and the book takes them as '/'.
TEST_F(PageServingTest, BackslashesInLinksSeparateFolders) {
  book_.Add("index.html",
            HtmlPage("Home",
                     "<img src=\"img\\pic.svg\"><img src=\"chapter\\..\\img\\pic.svg\">"
                     "<a id=\"next\" href=\"chapter\\page.html\">next</a>"));
  book_.Add("img\\pic.svg", kPicture, 0);
  book_.Add("chapter\\page.html", HtmlPage("Chapter", "<p>chapter</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;

  EXPECT_EQ(viewer->Call(kPictureWidths), "10,10");
  viewer->Click("next");
  ASSERT_TRUE(viewer->WaitForLoads(2)) << viewer->lastFailure;
  EXPECT_EQ(viewer->TitleOnceItIs("Chapter"), "Chapter");
  EXPECT_EQ(viewer->CurrentPage(), 1);
  EXPECT_EQ(viewer->program.Scheme()->Failures(), 0);
}

// Documentation generators and static-site tools add a query to the files
// a page links, to defeat caches.
TEST_F(PageServingTest, StyleSheetScriptAndPictureLinkedWithAQueryAreFound) {
  book_.Add("index.html",
            HtmlPage("Home",
                     "<link rel=\"stylesheet\" href=\"style.css?v=2\">"
                     "<script src=\"app.js?digest=1f3a\"></script><img src=\"img/pic.svg?w=10\">"));
  book_.Add("style.css", "body { color: rgb(1, 2, 3); }", 0);
  book_.Add("app.js", "window.appRan = 'yes';", 0);
  book_.Add("img\\pic.svg", kPicture, 0);
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;

  EXPECT_EQ(viewer->Evaluate("getComputedStyle(document.body).color + ' ' + window.appRan"),
            "rgb(1, 2, 3) yes");
  EXPECT_EQ(viewer->Call(kPictureWidths), "10");
  EXPECT_EQ(viewer->program.Scheme()->Failures(), 0);
}

// WebKit names the page "caf%C3%A9.html"; the book's order spells it
// "café.html". Links, Back and a search's page all find it there, and the
// book reopens on it.
TEST_F(PageServingTest, PageNamedOutsideAsciiKeepsItsPlaceInTheOrder) {
  book_.Set("startOnLastPage", 1);
  book_.Add("index.html", HtmlPage("Home", "<a id=\"cafe\" href=\"caf\xC3\xA9.html\">caf</a>"));
  book_.Add("caf\xC3\xA9.html", HtmlPage("Cafe", "<p>coffee</p>"));
  book_.Add("end.html", HtmlPage("End", "<p>end</p>"));
  std::string path = book_.Build();
  std::string key;
  {
    auto viewer = Open(path);
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    key = viewer->app.registryKey;
    viewer->Click("cafe");
    ASSERT_TRUE(viewer->WaitForLoads(2)) << viewer->lastFailure;
    EXPECT_EQ(viewer->Uri(), "e-book:///caf%C3%A9.html");
    EXPECT_EQ(viewer->CurrentPage(), 1);
    ASSERT_TRUE(viewer->RunAndWait(kIdNext));
    EXPECT_EQ(viewer->Uri(), "e-book:///end.html");
    ASSERT_TRUE(viewer->RunAndWait(kIdBack));
    EXPECT_EQ(viewer->CurrentPage(), 1);
    ASSERT_TRUE(viewer->RunAndWait(kIdHome));
    // The search opens its pages by their page URL list entry.
    viewer->Frame().PageView().OpenForReader(viewer->app.pages.PageUrls()[1]);
    ASSERT_TRUE(viewer->WaitForLoads(6)) << viewer->lastFailure;
    EXPECT_EQ(viewer->CurrentPage(), 1);
    EXPECT_EQ(viewer->Exit(), 0);
  }
  EXPECT_EQ(Settings(key).GetInt("Options", "LastPageViewed", -1), 1);
  auto viewer = Open(path);
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  EXPECT_EQ(viewer->Uri(), "e-book:///caf%C3%A9.html");
}

// Files that WebKit cannot show go to the desktop's application for them,
// written to the temporary folder first, as in temporary-folder mode.
TEST_F(PageServingTest, FilesWebKitCannotShowGoToTheDesktopFromTheTemporaryFolder) {
  struct File {
    const char* name;
    std::string content;
  } files[] = {
      {"sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "sheet"},
      {"letter.docx", std::string("PK\x03\x04", 4) + "letter"},
      {"app.jar", std::string("PK\x03\x04", 4) + "jar"},
  };
  const std::string tune = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "tune";
  book_.Add("tune.mid", tune);  // the start page
  std::string links;
  for (const File& file : files) {
    links += std::string("<a id=\"") + file.name + "\" href=\"" + file.name + "\">x</a>";
    book_.Add(file.name, file.content, 0);
  }
  book_.Add("index.html", HtmlPage("Home", links));
  auto viewer = Open(book_.Build());
  std::string folder = viewer->app.tempFolder.FolderPath();

  ASSERT_TRUE(test::PumpUntil([&] { return desktop_.opened.size() == 1; }));
  EXPECT_EQ(desktop_.opened[0], "file://" + folder + "tune.mid");
  EXPECT_EQ(test::ReadFileBytes(folder + "tune.mid"), test::StringBytes(tune));
  // The view stays empty; its load of the tune has ended.
  ASSERT_TRUE(test::PumpUntil([&] { return viewer->finished == 1; }));
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");

  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    desktop_.opened.clear();
    ASSERT_TRUE(viewer->PointerClick(file.name));
    ASSERT_TRUE(test::PumpUntil([&] { return !desktop_.opened.empty(); }));
    EXPECT_EQ(desktop_.opened, std::vector<std::string>{"file://" + folder + file.name});
    EXPECT_EQ(test::ReadFileBytes(folder + file.name), test::StringBytes(file.content));
    EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  }
}

// A page's own script cannot start a program or a document of the book:
// only the reader's click hands them to the desktop, in both serving modes.
TEST_F(PageServingTest, ScriptsCannotHandFilesToTheDesktopButTheReadersClickCan) {
  struct Case {
    bool extract;
    const char* target;
  } cases[] = {{false, "run.exe"}, {false, "sheet.xls"}, {true, "run.exe"}, {true, "sheet.xls"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extract ? "temporary folder, " : "memory, ") + c.target);
    test::TempDir dir;
    test::CompiledBook book(dir.path());
    book.Set("extractFromMemory", c.extract ? 1 : 0);
    book.Add("index.html",
             HtmlPage("Home", std::string("<a id=\"open\" href=\"") + c.target + "\">open</a>"));
    // Once loaded, the page sends itself on to the file.
    book.Add("auto.html", HtmlPage("Auto", std::string("<script>onload = () => setTimeout(() => "
                                                       "location.href = '") +
                                               c.target + "', 0);</script>"));
    book.Add("run.exe",
             "\x7F"
             "ELF program",
             0);
    book.Add("sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "sheet", 0);
    auto viewer = Open(book.Build());
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    std::string file = viewer->app.tempFolder.FolderPath() + c.target;

    ASSERT_TRUE(viewer->RunAndWait(kIdNext));
    EXPECT_EQ(viewer->TitleOnceItIs("Auto"), "Auto");
    ASSERT_TRUE(test::Settle(viewer->View()));
    ASSERT_TRUE(test::Settle(viewer->View()));
    EXPECT_TRUE(desktop_.opened.empty()) << desktop_.opened.front();
    if (!c.extract) {
      EXPECT_FALSE(fs::exists(file));  // nothing was written either
    }

    ASSERT_TRUE(viewer->RunAndWait(kIdHome));
    ASSERT_TRUE(viewer->PointerClick("open"));
    ASSERT_TRUE(test::PumpUntil([&] { return !desktop_.opened.empty(); }));
    EXPECT_EQ(desktop_.opened, std::vector<std::string>{"file://" + file});
    desktop_.opened.clear();
  }
}

// Pages read the book's own files (data, templates) with fetch and
// XMLHttpRequest, as they do on a web site.
TEST_F(PageServingTest, PageReadsTheBooksOwnFilesWithFetchAndXmlHttpRequest) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  book_.Add("data\\tides.json", "{\"high\": \"06:12\"}", 0);
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  EXPECT_EQ(viewer->Call("const r = await fetch('data/tides.json');"
                         "return r.status + ' ' + (await r.json()).high;"),
            "200 06:12");
  EXPECT_EQ(viewer->Call("return await new Promise(done => {"
                         "  const r = new XMLHttpRequest();"
                         "  r.onload = () => done(r.responseText);"
                         "  r.onerror = () => done('refused');"
                         "  r.open('GET', 'data/tides.json'); r.send();"
                         "});"),
            "{\"high\": \"06:12\"}");
}

// A large entry (a film, a recording) is unpacked as the page reads it and
// comes out whole; a byte range of it, as a film's player asks when the
// reader scrubs, comes as that range. The same holds for a small entry,
// unpacked in one piece.
TEST_F(PageServingTest, LargeEntriesStreamWholeAndInTheRangesAsked) {
  std::string film;
  for (uint32_t x = 1; film.size() < 20u * 1000 * 1000; x = x * 1664525u + 1013904223u) {
    film += (film.size() / 8192) % 2 == 0 ? static_cast<char>(x >> 24) : 'w';
  }
  uint32_t sum = 0;
  for (unsigned char c : film) sum = sum * 31 + c;
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  book_.Add("media\\film.bin", film);
  book_.Add("media\\short.bin", film.substr(0, 100000));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // Read to the end through the body's stream, summing as it comes.
  const char* readAll =
      "const r = await fetch('media/film.bin');"
      "const reader = r.body.getReader(); let n = 0, sum = 0;"
      "for (;;) { const {done, value} = await reader.read(); if (done) break;"
      "  for (const b of value) sum = (Math.imul(sum, 31) + b) >>> 0; n += value.length; }"
      "return [r.status, r.headers.get('content-length'), n, sum].join(' ');";
  EXPECT_EQ(viewer->Call(readAll), "200 20000000 20000000 " + std::to_string(sum));
  for (const char* name : {"film.bin", "short.bin"}) {
    SCOPED_TRACE(name);
    std::string range = viewer->Call(
        std::string("const r = await fetch('media/") + name +
        "', {headers: {Range: 'bytes=65530-65539'}});"
        "const b = new Uint8Array(await r.arrayBuffer());"
        "return [r.status, r.headers.get('content-range'), Array.from(b).join(',')].join(' ');");
    std::string expected;
    for (int i = 65530; i < 65540; ++i) {
      expected +=
          (expected.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(film[i]));
    }
    std::string size = std::string(name) == "film.bin" ? "20000000" : "100000";
    EXPECT_EQ(range, "206 bytes 65530-65539/" + size + " " + expected);
  }
}

// Replacement pairs that make a page grow past every bound, or take more
// work than the bound allows (fifteen pairs doubling every "a", then a
// hundred and twenty that each scan the grown page), fail that page alone,
// with a message in the log; the book goes on.
TEST_F(PageServingTest, ReplacementThatGrowsWithoutBoundFailsThatPageOnly) {
  std::vector<std::pair<std::string, std::string>> busy(15, {"a", "aa"});
  busy.insert(busy.end(), 120, {"a", "a"});
  struct Case {
    const char* what;
    std::string bomb;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"growth", std::string(700 * 1024, 'a'), {{"a", std::string(100, 'b')}}},
      {"work", std::string(100, 'a'), busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::BookBuilder builder;
    builder.Add("index.html", "<title>Home</title><p>Home</p>");
    builder.Add("bomb.html", "<title>Bomb</title><!--" + c.bomb + "-->");
    builder.replacements = c.pairs;
    builder.settings.btnHome = 1;  // the way back
    builder.BuildEBook(QB_EBOOK_BINARY, sandbox_.File("bomb-book"));
    test::RecordingLog log;
    auto viewer = Open(sandbox_.File("bomb-book"));
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;

    webkit_web_view_load_uri(viewer->View(), "e-book:///bomb.html");
    ASSERT_TRUE(test::PumpUntil([&] { return !viewer->lastFailure.empty(); }));
    EXPECT_EQ(viewer->lastFailure.rfind("e-book:///bomb.html: ", 0), 0u) << viewer->lastFailure;
    ASSERT_FALSE(log.messages.empty());
    EXPECT_NE(log.messages[0].find("bomb.html"), std::string::npos) << log.messages[0];

    ASSERT_TRUE(viewer->RunAndWait(kIdHome));
    EXPECT_EQ(viewer->TitleOnceItIs("Home"), "Home");
  }
}

// A book without the banner's page leaves the banner pane empty.
TEST_F(PageServingTest, MissingBannerPageLeavesTheBannerEmpty) {
  book_.AddHelp("faq.html", HtmlPage("Questions", "<p>faq</p>"));
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  WebKitWebView* banner = viewer->Frame().Banner().WebView();
  ASSERT_TRUE(test::PumpUntil([&] { return !webkit_web_view_is_loading(banner); }));
  ASSERT_TRUE(test::Settle(banner));
  EXPECT_EQ(viewer->Evaluate("document.body ? document.body.innerText : ''", banner), "");
}

// A page of the book never reads the reader's files: fetch, XMLHttpRequest
// and a picture's pixels from file: URLs are refused.
TEST_F(PageServingTest, PageOfTheBookCannotReadLocalFilesOutsideIt) {
  const std::string gif(kGif, sizeof kGif - 1);
  std::string outside = "file://" + sandbox_.File("outside");
  test::WriteFileText(sandbox_.File("outside/note.txt"), "private");
  test::WriteFileText(sandbox_.File("outside/pic.gif"), gif);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(gif.data()), gif.size());
  const std::string dataGif = std::string("data:image/gif;base64,") + encoded;
  g_free(encoded);
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;

  std::string script =
      "const fetched = url => fetch(url).then(r => r.text()).then(t => 'read', () => "
      "'refused');"
      "const requested = url => new Promise(done => {"
      "  const r = new XMLHttpRequest();"
      "  r.onload = () => done(r.responseText ? 'read' : 'refused');"
      "  r.onerror = () => done('refused');"
      "  try { r.open('GET', url); r.send(); } catch (e) { done('refused'); }"
      "});"
      "const pixels = url => new Promise(done => {"
      "  const i = new Image();"
      "  i.onload = () => {"
      "    const g = document.createElement('canvas').getContext('2d');"
      "    g.drawImage(i, 0, 0);"
      "    try { g.getImageData(0, 0, 1, 1); done('read'); } catch (e) { done('refused'); }"
      "  };"
      "  i.onerror = () => done('refused');"
      "  i.src = url;"
      "});"
      "return [await fetched('file:///etc/hostname'), await fetched('" +
      outside + "/note.txt'), await requested('file:///etc/hostname'), await requested('" +
      outside + "/note.txt'), await pixels('" + outside +
      "/pic.gif'), await fetched('data:text/plain,x'), await pixels('" + dataGif + "')].join(' ');";
  // The same reads of data the page holds itself show that the checks can
  // see a read.
  EXPECT_EQ(viewer->Call(script), "refused refused refused refused refused read read");
}

// Nor does it load anything else from file: URLs outside the book: a
// script (which could read a program's settings file by defining what it
// calls), a style sheet, a picture's size, or whether a file is there at
// all, in either mode. The book's own files load, from the temporary folder
// in that mode.
TEST_F(PageServingTest, PageLoadsNothingFromFileUrlsOutsideTheBook) {
  const std::string gif(kGif, sizeof kGif - 1);
  const std::string outside = "file://" + sandbox_.File("outside");
  test::WriteFileText(sandbox_.File("outside/prefs.js"), "user_pref('mail.password', 'x');");
  test::WriteFileText(sandbox_.File("outside/style.css"), "body { margin-left: 77px; }");
  test::WriteFileText(sandbox_.File("outside/pic.gif"), gif);
  const std::string script =
      "window.user_pref = (key) => { window.leaked = key; };"
      "const loaded = (tag, attributes) => new Promise(done => {"
      "  const e = document.createElement(tag);"
      "  Object.assign(e, attributes);"
      "  e.onload = () => done(e);"
      "  e.onerror = () => done(null);"
      "  document.head.appendChild(e);"
      "});"
      "const s = await loaded('script', {src: '" +
      outside +
      "/prefs.js'});"
      "await loaded('link', {rel: 'stylesheet', href: '" +
      outside +
      "/style.css'});"
      "const p = await loaded('img', {src: '" +
      outside +
      "/pic.gif'});"
      "const own = await loaded('img', {src: 'own.gif'});"
      "const there = await loaded('script', {src: '" +
      outside +
      "/style.css'});"
      "const none = await loaded('script', {src: '" +
      outside +
      "/none.js'});"
      "return [window.leaked ? 'read' : 'refused',"
      "        getComputedStyle(document.body).marginLeft == '77px' ? 'read' : 'refused',"
      "        p && p.naturalWidth ? 'read' : 'refused',"
      "        (there != null) != (none != null) ? 'told' : 'untold',"
      "        own && own.naturalWidth ? 'own read' : 'own refused'].join(' ');";
  for (bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "temporary folder" : "memory");
    test::TempDir dir;
    test::CompiledBook book(dir.path());
    book.Set("extractFromMemory", extract ? 1 : 0);
    book.Add("index.html", HtmlPage("Home", "<p>home</p>"));
    book.Add("own.gif", gif, 0);
    auto viewer = Open(book.Build());
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    EXPECT_EQ(viewer->Call(script), "refused refused refused untold own read");
  }
}

// A page whose script allocates without end has its web process ended at
// the memory limit (here 400 MB instead of the program's 2 GB): the view
// says so in the page's place, and the window goes on with the book.
TEST_F(PageServingTest, RunawayPageIsEndedWithAMessageAndTheWindowGoesOn) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  book_.Add("hog.html",
            HtmlPage("Hog",
                     "<script>const kept = [];"
                     "const grow = () => {"
                     "  for (let i = 0; i < 8; ++i) kept.push(new Float64Array(1 << 20).fill(i));"
                     "  setTimeout(grow, 0);"
                     "};"
                     "grow();</script>"));
  test::RecordingLog log;
  RunningViewer viewer(book_.Build());
  viewer.program.pageMemoryLimitMb = 400;
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  ASSERT_TRUE(viewer.RunAndWait(kIdNext));
  ASSERT_TRUE(test::PumpUntil([&] { return viewer.Title() == "Page ended"; }, 60))
      << "the page was never ended: " << viewer.Title();
  EXPECT_EQ(viewer.Evaluate("document.body.innerText"), PageEndedText(true));
  ASSERT_FALSE(log.messages.empty());
  EXPECT_NE(log.messages.back().find("hog.html: " + PageEndedText(true)), std::string::npos)
      << log.messages.back();
  ASSERT_TRUE(viewer.RunAndWait(kIdHome));
  EXPECT_EQ(viewer.TitleOnceItIs("Home"), "Home");
}

}  // namespace
}  // namespace qb
