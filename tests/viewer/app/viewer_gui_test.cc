#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/viewer_harness.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The start page pulls in each resource the checks look for: a style sheet, a script, an SVG
// picture, a link into a subfolder that carries a fragment, and a link to a PDF.
constexpr char kIndex[] =
    "<!DOCTYPE html><html><head><title>Start Page</title>"
    "<link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script></head>"
    "<body><img id=\"pic\" src=\"images/pic.svg\">"
    "<a id=\"next\" href=\"chapter1/intro.html#part\">Next</a>"
    "<a id=\"pdf\" href=\"docs/manual.pdf\">Manual</a></body></html>";
// The back link climbs one folder with "../", so returning to the start page also checks relative
// resolution across folders.
constexpr char kIntro[] =
    "<!DOCTYPE html><html><head><title>Intro</title></head>"
    "<body><a id=\"back\" href=\"../index.html\">Back</a></body></html>";
constexpr char kStyle[] = "body { color: rgb(1, 2, 3); }";
constexpr char kScript[] = "window.scriptRan = 'yes';";
constexpr char kPicture[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"7\">"
    "<rect width=\"10\" height=\"7\" fill=\"red\"/></svg>";
// A minimal one-page PDF. It is stored with kCompressionNone, and the PDF test compares the
// extracted file with these bytes one for one.
constexpr char kPdf[] =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

// What the start page says about its picture, style sheet and script.
constexpr char kResourcesScript[] =
    "var p = document.getElementById('pic');"
    "p.naturalWidth + 'x' + p.naturalHeight + ' ' + getComputedStyle(document.body).color + "
    "' ' + window.scriptRan";
// Must match the picture's declared 10 by 7 size, the body colour in kStyle and the value that
// kScript sets. A picture that fails to load reports 0x0, and a script that never ran reports
// undefined.
constexpr char kResourcesLoaded[] = "10x7 rgb(1, 2, 3) yes";

class ViewerGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test needs a real display for GTK and WebKit, so without one the whole fixture is
    // skipped and the builder is never filled.
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    builder_.title = "Lighthouse Notes";
    builder_.Add("index.html", kIndex);
    builder_.Add("style.css", kStyle, false);
    builder_.Add("script.js", kScript, false);
    builder_.Add("images/pic.svg", kPicture, false);
    builder_.Add("chapter1/intro.html", kIntro);
    builder_.Add("docs/manual.pdf", kPdf, false, kCompressionNone);
    // The background-extraction test compares the folder with every builder file except those that
    // IsHelpEntry accepts.
    builder_.Add("ebookhelp/faq.html", "<title>FAQ</title>");
    builder_.Add("ebookhelp/ad1.html", "<title>Banner</title>", false);
  }
  // The book: the built viewer program with the payload appended.
  std::string MakeBook() {
    // Building here rather than in SetUp lets each test change builder_ first. Each call rewrites
    // the file at book_.
    builder_.BuildEBook(QB_EBOOK_BINARY, book_);
    return book_;
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::BookBuilder builder_;
  // This relies on declaration order: sandbox_ is declared above, so it is constructed before this
  // initialiser asks it for a path.
  std::string book_ = sandbox_.File("Lighthouse Notes");
};

TEST_F(ViewerGuiTest, StartPageOpensWithItsPictureStyleSheetAndScript) {
  builder_.settings.windowWidth = 640;
  builder_.settings.windowHeight = 480;
  test::RunningViewer viewer(MakeBook());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;

  // In memory mode the start page is served through the e-book scheme at the book's root, not from
  // a file.
  EXPECT_EQ(viewer.Uri(), "e-book:///index.html");
  EXPECT_EQ(viewer.TitleOnceItIs("Start Page"), "Start Page");
  EXPECT_EQ(viewer.WindowTitleOnceItIs("Lighthouse Notes: Start Page"),
            "Lighthouse Notes: Start Page");
  EXPECT_EQ(viewer.Evaluate(kResourcesScript), kResourcesLoaded);
  // No scheme request failed, so every resource was found. The missing-picture test expects
  // exactly one failure.
  EXPECT_EQ(viewer.program.Scheme()->Failures(), 0);
  // The streamed front() is evaluated only when the expectation fails, and the list is non-empty
  // then.
  EXPECT_TRUE(prompt_.messages.empty())  // the checksum holds
      << prompt_.messages.front().text;

  int width = 0;
  int height = 0;
  // The window's real size must follow the book's windowWidth and windowHeight set at the top of
  // the test.
  gtk_window_get_size(viewer.program.Frame()->Window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(ViewerGuiTest, LinkToASubfolderPageAndBack) {
  test::RunningViewer viewer(MakeBook());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;

  // The trailing string gives the script a plain result. The click only starts a navigation, so
  // the test then waits for the load count to reach 2.
  viewer.Evaluate("document.getElementById('next').click(); 'clicked'");
  ASSERT_TRUE(viewer.WaitForLoads(2)) << viewer.lastFailure;
  // The fragment from the link's href stays part of the shown URI.
  EXPECT_EQ(viewer.Uri(), "e-book:///chapter1/intro.html#part");
  EXPECT_EQ(viewer.TitleOnceItIs("Intro"), "Intro");

  viewer.Evaluate("document.getElementById('back').click(); 'clicked'");
  ASSERT_TRUE(viewer.WaitForLoads(3)) << viewer.lastFailure;
  EXPECT_EQ(viewer.Uri(), "e-book:///index.html");
  // After going back, the start page loads its picture, sheet and script again, not just its HTML.
  EXPECT_EQ(viewer.Evaluate(kResourcesScript), kResourcesLoaded);
}

TEST_F(ViewerGuiTest, PdfLinkOpensTheFileFromTheTemporaryFolder) {
  test::RunningViewer viewer(MakeBook());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;

  viewer.Evaluate("document.getElementById('pdf').click(); 'clicked'");
  // FolderPath ends in a separator, because the entry name is appended directly.
  std::string file = viewer.app.tempFolder.FolderPath() + "docs/manual.pdf";
  // rfind with position 0 is a starts-with test. The wait lasts until the view leaves the e-book
  // scheme for the extracted file.
  ASSERT_TRUE(test::WaitUntil([&] { return viewer.Uri().rfind("file://", 0) == 0; }))
      << viewer.Uri();
  EXPECT_EQ(viewer.Uri(), "file://" + file);
  EXPECT_EQ(test::ReadFileBytes(file), test::StringBytes(kPdf));

  viewer.Exit();
  // Even in memory mode, the file extracted for the PDF must be gone once the viewer exits.
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

TEST_F(ViewerGuiTest, TemporaryFolderModeShowsTheSamePageFromAFileUrl) {
  builder_.settings.extractFromMemory = 1;
  test::RunningViewer viewer(MakeBook());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;

  std::string folder = viewer.app.tempFolder.FolderPath();
  // The folder must lie under the sandbox's tmp directory, compared through its canonical path so
  // that links in the sandbox path do not break the prefix test.
  ASSERT_EQ(folder.rfind(fs::canonical(sandbox_.Tmp()).string() + "/tmp", 0), 0u) << folder;
  EXPECT_EQ(viewer.Uri(), "file://" + folder + "index.html");
  EXPECT_EQ(viewer.TitleOnceItIs("Start Page"), "Start Page");
  EXPECT_EQ(viewer.WindowTitleOnceItIs("Lighthouse Notes: Start Page"),
            "Lighthouse Notes: Start Page");
  EXPECT_EQ(viewer.Evaluate(kResourcesScript), kResourcesLoaded);

  viewer.Evaluate("document.getElementById('next').click(); 'clicked'");
  ASSERT_TRUE(viewer.WaitForLoads(2)) << viewer.lastFailure;
  // Links resolve inside the folder and keep their fragment.
  EXPECT_EQ(viewer.Uri(), "file://" + folder + "chapter1/intro.html#part");

  EXPECT_EQ(viewer.Exit(), 0);
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

// As the program runs a book: the window is up while the workers still
// write the folder, and the start page opens from its file once it is
// written, the same page as before.
TEST_F(ViewerGuiTest, TemporaryFolderFilledInTheBackgroundOpensTheStartPageOnceWritten) {
  builder_.settings.extractFromMemory = 1;
  test::RunningViewer viewer(MakeBook());
  // Set before Start, so that Start returns while workers still write the folder.
  viewer.app.extractInBackground = true;
  ASSERT_TRUE(viewer.Start());
  // The extraction is still running when Start returns, so the checks below happen during it.
  ASSERT_TRUE(viewer.app.pages.Extracting());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(viewer.program.Frame()->Window())));

  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  // The byte comparison below needs every file written, not just the start page.
  ASSERT_TRUE(test::WaitUntil([&] { return !viewer.app.pages.Extracting(); }));
  std::string folder = viewer.app.tempFolder.FolderPath();
  EXPECT_EQ(viewer.Uri(), "file://" + folder + "index.html");
  EXPECT_EQ(viewer.TitleOnceItIs("Start Page"), "Start Page");
  EXPECT_EQ(viewer.Evaluate(kResourcesScript), kResourcesLoaded);
  for (const test::BookBuilder::File& file : builder_.files) {
    if (IsHelpEntry(file.name)) continue;
    EXPECT_EQ(test::ReadFileBytes(folder + file.name), file.content) << file.name;
  }
  EXPECT_EQ(viewer.Exit(), 0);
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

// The reader asks for the last page as soon as the first is shown, most
// likely while the workers are still writing the pages in between: the page
// view holds the navigation until its file is on disk, and the page opens
// whole, never as a missing file.
TEST_F(ViewerGuiTest, PageAskedForWhileTheFolderFillsOpensOnceWritten) {
  builder_.settings.extractFromMemory = 1;
  std::string filler;
  // Each filler is about 40000 bytes, so the 600 pages make tens of megabytes to write. This keeps
  // the workers busy after the first page shows.
  for (int i = 0; filler.size() < 40000; ++i)
    filler += "word" + std::to_string(i * 7919 % 10007) + " ";
  // These are added after SetUp's files, so more/page599.html is the last entry and the one that
  // the last-page command opens.
  for (int i = 0; i < 600; ++i) {
    builder_.Add("more/page" + std::to_string(i) + ".html",
                 "<html><head><title>More " + std::to_string(i) + "</title></head><body>" + filler +
                     "</body></html>");
  }
  test::RunningViewer viewer(MakeBook());
  viewer.app.extractInBackground = true;
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  // Runs the last-page command and waits for its load to end, failing on a load error.
  ASSERT_TRUE(viewer.RunAndWait(kIdLast)) << viewer.lastFailure;
  std::string folder = viewer.app.tempFolder.FolderPath();
  EXPECT_EQ(viewer.Uri(), "file://" + folder + "more/page599.html");
  EXPECT_EQ(viewer.TitleOnceItIs("More 599"), "More 599");
  EXPECT_EQ(viewer.lastFailure, "");
  EXPECT_EQ(viewer.Exit(), 0);
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

// The reader closes the window before the folder is full: the workers stop,
// the exit removes the folder, and no page was opened.
TEST_F(ViewerGuiTest, ClosingTheWindowDuringTheExtractionLeavesNoFolder) {
  builder_.settings.extractFromMemory = 1;
  test::RunningViewer viewer(MakeBook());
  viewer.app.extractInBackground = true;
  ASSERT_TRUE(viewer.Start());
  // The window closes while the workers are still writing.
  ASSERT_TRUE(viewer.app.pages.Extracting());
  EXPECT_EQ(viewer.Exit(), 0);
  // Exit has stopped the workers before returning.
  EXPECT_FALSE(viewer.app.pages.Extracting());
  // What the stopped extraction left for the main loop runs, and opens
  // nothing.
  test::PumpPending();
  // Even after the pending main-loop work has run, no load has ever finished.
  EXPECT_EQ(viewer.finished, 0);
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

TEST_F(ViewerGuiTest, ViewerWithoutPayloadAsksAndShowsAnEmptyBook) {
  // A plain copy of the viewer carries no payload, so start-up meets the checksum question.
  fs::copy_file(QB_EBOOK_BINARY, book_);
  test::RunningViewer viewer(book_);
  // The answer is queued before Start, because the question is asked during start-up.
  prompt_.answers.push_back(PromptAnswer::kYes);
  ASSERT_TRUE(viewer.Start());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(viewer.WindowTitle(), "EBook");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(viewer.program.Frame()->Window())));
  // Nothing to open: the view stays blank.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(viewer.Uri(), "");
  EXPECT_EQ(viewer.finished, 0);
}

TEST_F(ViewerGuiTest, MissingPageFailsInsteadOfShowingSomethingElse) {
  // files[0] is index.html, the first file SetUp adds. The onerror handler turns a failed picture
  // into a title that can be waited for.
  builder_.files[0].content = test::StringBytes(
      "<html><head><title>Start Page</title></head><body>"
      "<img id=\"pic\" src=\"images/missing.png\" onerror=\"document.title='no picture'\">"
      "</body></html>");
  test::RunningViewer viewer(MakeBook());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  EXPECT_EQ(viewer.TitleOnceItIs("no picture"), "no picture");
  EXPECT_EQ(viewer.program.Scheme()->Failures(), 1);

  webkit_web_view_load_uri(viewer.View(), "e-book:///nothere.html");
  ASSERT_TRUE(test::WaitUntil([&] { return !viewer.lastFailure.empty(); }));
  // The failure text begins with the URL followed by ": ".
  EXPECT_EQ(viewer.lastFailure.rfind("e-book:///nothere.html: ", 0), 0u) << viewer.lastFailure;
}

// status stays -1 when the spawn failed or the child did not exit normally, for example when it
// was killed by a signal.
struct BookRun {
  bool ran = false;
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the e-book as a program of its own, unattended (it reports its
// start page on standard output and exits).
BookRun RunBook(const std::string& book) {
  BookRun run;
  gchar** env = g_get_environ();
  // Tells the book to exit on its own after the first load and report it on standard output.
  env = g_environ_setenv(env, "QB_EBOOK_EXIT_AFTER_LOAD", "1", TRUE);
  // argv needs non-const char pointers, so the path is copied into a string that outlives the
  // call.
  std::string program = book;
  gchar* argv[] = {program.data(), nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  int status = 0;
  // Runs the book to completion and captures its standard output and error together with the wait
  // status.
  run.ran = g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status,
                         nullptr);
  g_strfreev(env);
  if (run.ran) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = out;
    run.err = err;
  }
  g_free(out);
  g_free(err);
  return run;
}

TEST_F(ViewerGuiTest, TheBookRunsAsAProgramOfItsOwn) {
  BookRun run = RunBook(MakeBook());
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.status, 0) << run.err;
  // The stub's own icon follows as the window icon.
  EXPECT_EQ(run.out.rfind("uri=e-book:///index.html\ntitle=Start Page\n"
                          "window-title=Lighthouse Notes: Start Page\nicon=32x32:",
                          0),
            0u)
      << run.out;
  // No message was shown: they would appear here, after the program's name.
  EXPECT_EQ(run.err.find("ebook: "), std::string::npos) << run.err;
}

TEST_F(ViewerGuiTest, TheBookInTemporaryFolderModeLeavesNoFolderBehind) {
  builder_.settings.extractFromMemory = 1;
  BookRun run = RunBook(MakeBook());
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.status, 0) << run.err;
  // In temporary-folder mode the reported URI points into a tmp directory under the canonical
  // sandbox path.
  EXPECT_NE(run.out.find("uri=file://" + fs::canonical(sandbox_.Tmp()).string() + "/tmp"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("/index.html\ntitle=Start Page\n"), std::string::npos) << run.out;
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
}

}  // namespace
}  // namespace qb
