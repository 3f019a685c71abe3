// Window tests that use what the whole display shares (the screen's
// picture, the clipboard, the print dialog): they run one at a time.
//
// The screenshots of the sample book (normal, full screen, About box, its
// PDF document) are saved under QB_SCREENSHOT_DIR for a person to look at.
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <filesystem>
#include <memory>
#include <set>

#include "common/platform/glib_ptr.h"
#include "tests/support/sphinx_tree.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/ui/about_box.h"
#include "viewer/ui/main_frame.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::RunningViewer;

// What is on the screen where the window is: the window itself and
// whatever lies on top of it (a dialog).
GdkPixbuf* CaptureScreenOver(GtkWindow* window) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  int x = 0;
  int y = 0;
  gdk_window_get_origin(own, &x, &y);
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, gdk_window_get_width(own),
                                    gdk_window_get_height(own));
}

// How many different colours a rectangle of the picture holds: a blank or
// unpainted area has one.
size_t ColoursIn(GdkPixbuf* picture, int x, int y, int width, int height) {
  std::set<uint32_t> colours;
  int channels = gdk_pixbuf_get_n_channels(picture);
  int stride = gdk_pixbuf_get_rowstride(picture);
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const guchar* p = pixels + row * stride + column * channels;
      colours.insert(static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
  }
  return colours.size();
}

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  // The sample book as an author would make it, opened and drawn.
  std::unique_ptr<RunningViewer> OpenSampleBook() {
    book_.AddFolder(QB_SAMPLE_BOOK);
    book_.Set("title", "The Lighthouse Keeper's Handbook");
    book_.Set("author", "Maren Holt");
    book_.Set("copyright", "Copyright 2024 Maren Holt");
    book_.Set("url", "https://lighthouse.example/");
    book_.Set("email", "keeper@lighthouse.example");
    book_.Set("aboutText", "A working guide to the light, the tides and the night watch.");
    book_.Set("windowWidth", 1000);
    book_.Set("windowHeight", 720);
    auto viewer = std::make_unique<RunningViewer>(book_.Build());
    EXPECT_TRUE(viewer->Start());
    EXPECT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    if (CSplashWnd* splash = viewer->program.Splash()) splash->Close();
    return viewer;
  }

  // Whether the screen shows more than one colour in the top of the page
  // view, as a page drawn there does.
  static bool PageOnScreen(RunningViewer& viewer) {
    GtkWidget* view = GTK_WIDGET(viewer.View());
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y);
    GObjectPtr<GdkPixbuf> picture(CaptureScreenOver(viewer.Frame().Window()));
    return picture != nullptr &&
           ColoursIn(picture.get(), x, y, gtk_widget_get_allocated_width(view),
                     std::min(gtk_widget_get_allocated_height(view), 200)) > 10;
  }

  // Waits until the page and the banner have loaded their pictures and the
  // screen shows them.
  void WaitUntilDrawn(RunningViewer& viewer) {
    WebKitWebView* banner = viewer.Frame().Banner().WebView();
    EXPECT_TRUE(test::WaitUntil([&] {
      return viewer.Evaluate(
                 "document.readyState + Array.from(document.images).every(i => "
                 "i.complete)") == "completetrue" &&
             !webkit_web_view_is_loading(banner);
    }));
    EXPECT_TRUE(test::WaitUntilPainted(viewer.View()));
    if (gtk_widget_is_drawable(GTK_WIDGET(banner))) EXPECT_TRUE(test::WaitUntilPainted(banner));
    EXPECT_TRUE(test::WaitUntil([&] { return PageOnScreen(viewer); }));
  }

 public:
  // Saves a picture under the screenshot folder and checks that the page
  // area (below the bars and the banner) shows more than one colour.
  void Save(GdkPixbuf* picture, const std::string& name, RunningViewer& viewer) {
    ASSERT_NE(picture, nullptr);
    fs::create_directories(QB_SCREENSHOT_DIR);
    std::string path = std::string(QB_SCREENSHOT_DIR) + "/" + name;
    ASSERT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr)) << path;
    GtkAllocation page;
    gtk_widget_get_allocation(GTK_WIDGET(viewer.View()), &page);
    EXPECT_GT(ColoursIn(picture, page.x, page.y, page.width, std::min(page.height, 200)), 10u)
        << name << ": the page area looks blank";
    g_object_unref(picture);
  }

 protected:
  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
  test::CompiledBook book_{sandbox_.File("work")};
};

TEST_F(SerialTest, ScreenshotsOfTheSampleBook) {
  auto viewer = OpenSampleBook();
  GtkWindow* window = viewer->Frame().Window();
  EXPECT_EQ(viewer->WindowTitleOnceItIs(
                "The Lighthouse Keeper's Handbook: The Lighthouse Keeper's Handbook"),
            "The Lighthouse Keeper's Handbook: The Lighthouse Keeper's Handbook");
  WaitUntilDrawn(*viewer);
  Save(CaptureScreenOver(window), "main-window.png", *viewer);

  viewer->Frame().Execute(kIdFullScreen);
  ASSERT_TRUE(viewer->Frame().IsFullScreen());
  WindowRect screen = viewer->program.ScreenRect();
  ASSERT_TRUE(test::WaitUntil([&] {
    return gdk_window_get_width(gtk_widget_get_window(GTK_WIDGET(window))) == screen.width;
  }));
  // Taken while the hint on how to leave is still up (it goes after a few
  // seconds): the page was drawn before, and only needs its new size.
  EXPECT_TRUE(viewer->Frame().HintShown());
  GtkRevealer* hint = GTK_REVEALER(gtk_widget_get_parent(viewer->Frame().FullScreenHint()));
  EXPECT_TRUE(test::WaitUntil([&] {
    return gtk_revealer_get_child_revealed(hint) &&
           gtk_widget_get_allocated_width(GTK_WIDGET(viewer->View())) == screen.width &&
           viewer->Evaluate("String(innerWidth)") == std::to_string(screen.width);
  })) << viewer->Evaluate("String(innerWidth)");
  EXPECT_TRUE(test::WaitUntilPainted(viewer->View()));
  GdkPixbuf* full = CaptureScreenOver(window);
  EXPECT_TRUE(viewer->Frame().HintShown());
  EXPECT_FALSE(gtk_widget_is_visible(GTK_WIDGET(viewer->Frame().MenuBar())));
  EXPECT_FALSE(gtk_widget_is_visible(GTK_WIDGET(viewer->Frame().Toolbar())));
  EXPECT_EQ(gdk_pixbuf_get_width(full), screen.width);
  EXPECT_EQ(gdk_pixbuf_get_height(full), screen.height);
  Save(full, "full-screen.png", *viewer);
  viewer->Frame().Execute(kIdFullScreen);
  ASSERT_FALSE(viewer->Frame().IsFullScreen());
  WaitUntilDrawn(*viewer);

  // The About box is modal: the picture is taken from inside its loop.
  struct Shot {
    SerialTest* test;
    RunningViewer* viewer;
    gint64 shownAt = 0;
  } shot{this, viewer.get()};
  g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* shot = static_cast<Shot*>(data);
        CAboutBox* box = shot->viewer->Frame().AboutBox();
        if (box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(box->Dialog()))) {
          return G_SOURCE_CONTINUE;
        }
        shot->shownAt = g_get_monotonic_time();
        EXPECT_TRUE(test::WaitUntilRedrawn(GTK_WIDGET(box->Dialog())));
        shot->test->Save(CaptureScreenOver(shot->viewer->Frame().Window()), "about-box.png",
                         *shot->viewer);
        gtk_dialog_response(box->Dialog(), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &shot);
  viewer->Frame().Execute(kIdAbout);
  EXPECT_NE(shot.shownAt, 0);

  // The book's PDF document, shown by WebKit from the temporary folder.
  viewer->Evaluate("document.querySelector('a[href$=\".pdf\"]').click(); 'ok'");
  ASSERT_TRUE(test::WaitUntil([&] {
    return viewer->Uri().rfind("file://", 0) == 0 && viewer->Frame().PageView().Flags().pdfShown;
  })) << viewer->Uri();
  // The PDF viewer lays the text of a page over its picture once it has
  // drawn the picture.
  EXPECT_TRUE(
      test::WaitUntil([&] { return test::ShowsText(viewer->View(), "Supply boat delayed"); }));
  EXPECT_TRUE(test::WaitUntilPainted(viewer->View()));
  Save(CaptureScreenOver(window), "pdf-document.png", *viewer);
}

// A documentation tree built with the start values: no splash, no banner,
// no logo bar; the page view has all the room under the toolbar.
TEST_F(SerialTest, ScreenshotOfABookWithTheDefaults) {
  std::string tree = sandbox_.File("sphinx");
  test::WriteSphinxTree(tree);
  book_.AddFolder(tree, true);
  book_.Set("title", test::kSphinxTitleShown);
  auto viewer = std::make_unique<RunningViewer>(book_.Build());
  ASSERT_TRUE(viewer->Start());
  EXPECT_EQ(viewer->program.Splash(), nullptr);
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  WaitUntilDrawn(*viewer);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().Banner().WebView())));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().LogoBar())));
  GtkWidget* splitter = gtk_widget_get_ancestor(GTK_WIDGET(viewer->View()), GTK_TYPE_PANED);
  EXPECT_EQ(gtk_widget_get_allocated_height(GTK_WIDGET(viewer->View())),
            gtk_widget_get_allocated_height(splitter));
  Save(CaptureScreenOver(viewer->Frame().Window()), "defaults-book.png", *viewer);
}

// The author's PNG picture as the splash window, on the screen.
TEST_F(SerialTest, ScreenshotOfTheAuthorsSplash) {
  // Stripes of three colours, so that a picture shown is told from a
  // window filled with one colour.
  GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 360, 200));
  const guint32 stripes[] = {0x1d3557ff, 0xe63946ff, 0xf1faeeff};
  for (int i = 0; i < 3; ++i) {
    GObjectPtr<GdkPixbuf> stripe(
        gdk_pixbuf_new_subpixbuf(picture.get(), 0, i * 66, 360, i == 2 ? 68 : 66));
    gdk_pixbuf_fill(stripe.get(), stripes[i]);
  }
  std::string path = sandbox_.File("author-splash.png");
  ASSERT_TRUE(gdk_pixbuf_save(picture.get(), path.c_str(), "png", nullptr, nullptr));
  book_.Add("index.html", test::HtmlPage("Home", "<h1>Home</h1><p>The first page.</p>"));
  book_.Set("useSplash", 1);
  book_.Set("splashPath", path);
  auto viewer = std::make_unique<RunningViewer>(book_.Build());
  ASSERT_TRUE(viewer->Start());
  CSplashWnd* splash = viewer->program.Splash();
  ASSERT_NE(splash, nullptr);
  GtkWindow* window = splash->Window();
  ASSERT_TRUE(test::WaitUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  // Xvfb has no window manager to keep the splash above the main window,
  // which maps after it: raised by hand, as a desktop keeps it.
  gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(window)));
  EXPECT_TRUE(test::WaitUntilRedrawn(GTK_WIDGET(window)));
  ASSERT_NE(viewer->program.Splash(), nullptr);
  GdkPixbuf* shot = CaptureScreenOver(window);
  ASSERT_NE(shot, nullptr);
  fs::create_directories(QB_SCREENSHOT_DIR);
  EXPECT_TRUE(gdk_pixbuf_save(shot, (std::string(QB_SCREENSHOT_DIR) + "/author-splash.png").c_str(),
                              "png", nullptr, nullptr));
  EXPECT_EQ(gdk_pixbuf_get_width(shot), 360);
  EXPECT_EQ(gdk_pixbuf_get_height(shot), 200);
  EXPECT_GE(ColoursIn(shot, 0, 0, 360, 200), 3u);
  g_object_unref(shot);
}

TEST_F(SerialTest, CopyPutsTheSelectedTextOnTheClipboard) {
  auto viewer = OpenSampleBook();
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "before", -1);
  viewer->Evaluate("window.getSelection().selectAllChildren(document.querySelector('h1')); 'ok'");
  std::string heading = viewer->Evaluate("document.querySelector('h1').textContent");
  ASSERT_FALSE(heading.empty());
  viewer->Frame().Execute(kIdCopy);
  auto text = [&] {
    gchar* now = gtk_clipboard_wait_for_text(clipboard);
    std::string result = now != nullptr ? now : "";
    g_free(now);
    return result;
  };
  EXPECT_TRUE(test::WaitUntil([&] { return text().find(heading) != std::string::npos; }, 10))
      << text();
}

// Closes the print dialog or page setup dialog with OK once it is ready; for
// the print dialog, with the printer that prints to a file.
struct DialogAnswer {
  std::string outputUri;
  bool configured = false;
  bool answered = false;

  static gboolean Cb(gpointer data) {
    auto* answer = static_cast<DialogAnswer*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_PRINT_UNIX_DIALOG(item->data) || GTK_IS_PAGE_SETUP_UNIX_DIALOG(item->data)) {
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data))) dialog = GTK_WIDGET(item->data);
      }
    }
    g_list_free(windows);
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    if (GTK_IS_PRINT_UNIX_DIALOG(dialog)) {
      auto* print = GTK_PRINT_UNIX_DIALOG(dialog);
      if (!answer->configured) {
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, answer->outputUri.c_str());
        gtk_print_unix_dialog_set_settings(print, settings);
        g_object_unref(settings);
        answer->configured = true;
      }
      // Until the printer is listed and chosen.
      GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
      if (printer == nullptr || !gtk_printer_is_virtual(printer)) return G_SOURCE_CONTINUE;
    }
    answer->answered = true;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
  }
};

TEST_F(SerialTest, PrintSetupIsKeptAndPrintWritesThePage) {
  auto viewer = OpenSampleBook();
  CEBookView& view = viewer->Frame().PageView();
  EXPECT_EQ(view.PageSetup(), nullptr);

  DialogAnswer setup;
  guint source = g_timeout_add(50, DialogAnswer::Cb, &setup);
  viewer->Frame().Execute(kIdPrintSetup);
  if (!setup.answered) g_source_remove(source);
  EXPECT_TRUE(setup.answered);
  EXPECT_NE(view.PageSetup(), nullptr);

  std::string output = sandbox_.File("printed.pdf");
  DialogAnswer print;
  print.outputUri = "file://" + output;
  source = g_timeout_add(50, DialogAnswer::Cb, &print);
  viewer->Frame().Execute(kIdPrint);
  if (!print.answered) g_source_remove(source);
  ASSERT_TRUE(print.answered);
  ASSERT_TRUE(test::WaitUntil([&] { return test::ReadFileBytes(output).size() > 1000; }, 60));
  test::Bytes printed = test::ReadFileBytes(output);
  EXPECT_EQ(std::string(printed.begin(), printed.begin() + 5), "%PDF-");
  // The printer chosen is kept for the next print.
  ASSERT_NE(view.PrintSettings(), nullptr);
  EXPECT_STREQ(gtk_print_settings_get_printer(view.PrintSettings()), "Print to File");
}

}  // namespace
}  // namespace qb
