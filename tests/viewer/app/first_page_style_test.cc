// A documentation tree shown from the temporary folder on a busy machine:
// the page that opens while the workers still write the folder must look
// exactly as it does after a reload, with its style sheets, the sheet they
// import and the picture a sheet sets, though the tree lists all of those
// after hundreds of pages and puts every file into the page sequence.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/viewer_harness.h"

namespace qb {
namespace {

// Every page: the theme through a sheet that imports it, a box whose
// colour and picture come from the imported sheet.
std::string TreePage(const std::string& title, const std::string& up) {
  // About 100 KB of words, as a long reference page has.
  std::string text;
  for (int i = 0; text.size() < 100000; ++i)
    text += "word" + std::to_string(i * 7919 % 100003) + " ";
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><link rel=\"stylesheet\" href=\"" + up + "_static/basic.css\"><script src=\"" +
         up + "_static/doctools.js\"></script></head><body><div id=\"hero\"></div><ul><li>" + text +
         "</li></ul></body></html>";
}

constexpr char kBasicCss[] =
    "@import url(\"theme.css\");\n"
    "body { margin: 0; font-family: serif; color: rgb(20, 30, 40); }\n"
    "ul { list-style: none; padding: 0; margin: 0 0 0 17px; }\n";
constexpr char kThemeCss[] =
    "#hero { width: 120px; height: 80px; background-color: rgb(200, 0, 0);\n"
    "        background-image: url(\"hero.svg\"); }\n";
constexpr char kHeroSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
    "<rect width=\"120\" height=\"80\" fill=\"rgb(10, 200, 30)\"/></svg>";
constexpr char kDoctoolsJs[] = "window.doctools = 'ready';";

// What a page shows of its style: computed values from both sheets, the
// script, and the colour painted in the middle of the box (the picture's
// green, the sheet's red behind a missing picture, white without style).
constexpr char kStyleScript[] =
    "var s = getComputedStyle(document.body), h = "
    "getComputedStyle(document.getElementById('hero'));"
    "[s.color, s.fontFamily, s.marginLeft, "
    "getComputedStyle(document.querySelector('ul')).marginLeft,"
    " h.width, h.height, h.backgroundColor, window.doctools].join(' | ')";
constexpr char kStyled[] =
    "rgb(20, 30, 40) | serif | 0px | 17px | 120px | 80px | rgb(200, 0, 0) | ready";

// Two processes that keep both cores busy for the life of the scope.
class CpuLoad {
 public:
  CpuLoad() {
    for (int i = 0; i < 2; ++i) {
      const char* argv[] = {"/bin/sh", "-c", "while :; do :; done", nullptr};
      GPid pid = 0;
      if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                        nullptr, nullptr, &pid, nullptr)) {
        pids_.push_back(pid);
      }
    }
  }
  ~CpuLoad() {
    for (GPid pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  size_t Count() const { return pids_.size(); }

 private:
  std::vector<GPid> pids_;
};

// The colour of the pixel in the middle of the box, from WebKit's own
// picture of the visible page.
std::string HeroPixel(test::RunningViewer& viewer) {
  std::string at = viewer.Evaluate(
      "var r = document.getElementById('hero').getBoundingClientRect();"
      "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
  int x = -1;
  int y = -1;
  if (std::sscanf(at.c_str(), "%d %d", &x, &y) != 2) return "no box: " + at;
  struct Shot {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } shot;
  webkit_web_view_get_snapshot(
      viewer.View(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Shot*>(data);
        out->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        out->done = true;
      },
      &shot);
  if (!test::WaitUntil([&] { return shot.done; }) || shot.surface == nullptr) return "no picture";
  cairo_surface_flush(shot.surface);
  std::string colour = "outside";
  if (x < cairo_image_surface_get_width(shot.surface) &&
      y < cairo_image_surface_get_height(shot.surface)) {
    const unsigned char* row = cairo_image_surface_get_data(shot.surface) +
                               y * cairo_image_surface_get_stride(shot.surface);
    uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    colour = std::to_string((pixel >> 16) & 0xFF) + "," + std::to_string((pixel >> 8) & 0xFF) +
             "," + std::to_string(pixel & 0xFF);
  }
  cairo_surface_destroy(shot.surface);
  return colour;
}

// The page as shown now, then as shown after a reload.
struct Looks {
  std::string first;
  std::string reloaded;
};

Looks LookThenReload(test::RunningViewer& viewer) {
  Looks looks;
  looks.first = viewer.Evaluate(kStyleScript) + " | " + HeroPixel(viewer);
  int before = viewer.finished;
  webkit_web_view_reload(viewer.View());
  if (!viewer.WaitForLoads(before + 1)) return looks;
  looks.reloaded = viewer.Evaluate(kStyleScript) + " | " + HeroPixel(viewer);
  return looks;
}

class FirstPageStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }
  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::BookBuilder builder_;
};

// Twenty starts under load, every other one reopening the page viewed last
// (deep in the tree); in each, the page asked for by name while the folder
// may still fill opens whole too.
TEST_F(FirstPageStyleTest, PagesShownWhileTheFolderFillsLookAsAfterAReload) {
  builder_.title = "Busy Docs";
  builder_.settings.extractFromMemory = 1;
  builder_.settings.startOnLastPage = 1;
  builder_.Add("index.html", TreePage("Home", ""));
  const std::string deep = "library/page650.html";
  for (int i = 1; i <= 700; ++i) {
    if (i == 400) {
      builder_.Add("_static/basic.css", kBasicCss);
      builder_.Add("_static/theme.css", kThemeCss);
      builder_.Add("_static/hero.svg", kHeroSvg);
      builder_.Add("_static/doctools.js", kDoctoolsJs);
    }
    builder_.Add("library/page" + std::to_string(i) + ".html",
                 TreePage("Page " + std::to_string(i), "../"));
  }
  std::string book = sandbox_.File("Busy Docs");
  builder_.BuildEBook(QB_STUB_FILE, book);

  CpuLoad load;
  ASSERT_EQ(load.Count(), 2u);
  const std::string expected = std::string(kStyled) + " | 10,200,30";
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    const bool reopened = run % 2 == 1;
    test::RunningViewer viewer(book);
    viewer.app.extractInBackground = true;
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
    const std::string folder = viewer.app.tempFolder.FolderPath();
    EXPECT_EQ(viewer.Uri(), "file://" + folder + (reopened ? deep : "index.html"));
    Looks first = LookThenReload(viewer);
    EXPECT_EQ(first.first, first.reloaded);
    EXPECT_EQ(first.first, expected);

    // The other page, asked for by name: the next start opens it.
    int before = viewer.finished;
    webkit_web_view_load_uri(viewer.View(),
                             ("file://" + folder + (reopened ? "index.html" : deep)).c_str());
    ASSERT_TRUE(viewer.WaitForLoads(before + 1)) << viewer.lastFailure;
    Looks other = LookThenReload(viewer);
    EXPECT_EQ(other.first, other.reloaded);
    EXPECT_EQ(other.first, expected);
    EXPECT_EQ(viewer.lastFailure, "");
    EXPECT_EQ(viewer.Exit(), 0);
  }
  EXPECT_TRUE(prompt_.messages.empty());
}

}  // namespace
}  // namespace qb
