// The e-book's window as a reader uses it: real books built by the compile
// routine, opened in the real frame, driven through its commands (the menu
// items, keys and buttons all run the same actions), with what happened
// read back from WebKit and from the widgets.
#include "viewer/ui/main_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "common/gtk/widget_tree.h"
#include "common/platform/glib_ptr.h"
#include "common/platform/settings.h"
#include "tests/support/sphinx_tree.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/search/page_search.h"
#include "viewer/ui/about_box.h"
#include "viewer/ui/search/search_context.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::RunningViewer;

using test::HtmlPage;

// A menu item's label, "|" for a separator.
std::string Label(GtkWidget* item) {
  // A separator has no label, so "|" marks its place in the lists the tests compare.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "|";
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  // gtk_menu_item_get_label gives null for an item without a label; "" keeps null out of the
  // std::string constructor.
  return label != nullptr ? label : "";
}

// The labels keep the children's order and are compared as a whole vector, so a test fixes the
// items' order as well as their names.
std::vector<std::string> Labels(GtkWidget* menu) {
  std::vector<std::string> labels;
  for (GtkWidget* item : ChildWidgets(menu)) labels.push_back(Label(item));
  return labels;
}

// The submenu of the item labelled label in menu, or null.
GtkWidget* Submenu(GtkWidget* menu, const std::string& label) {
  // The first match wins. Labels keep their mnemonic underscores, so callers pass "_File", not
  // "File".
  for (GtkWidget* item : ChildWidgets(menu)) {
    // Null too when the item is found but has no submenu.
    if (Label(item) == label) return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
  }
  return nullptr;
}

// Like Submenu, but gives the item itself, for checks of sensitivity, accelerators or activation;
// null when no label matches.
GtkWidget* MenuItem(GtkWidget* menu, const std::string& label) {
  for (GtkWidget* item : ChildWidgets(menu)) {
    if (Label(item) == label) return item;
  }
  return nullptr;
}

// The toolbar's buttons by label, "|" for a separator.
std::vector<std::string> ToolLabels(GtkToolbar* toolbar) {
  std::vector<std::string> labels;
  for (GtkWidget* item : ChildWidgets(GTK_WIDGET(toolbar))) {
    labels.push_back(
        GTK_IS_SEPARATOR_TOOL_ITEM(item) ? "|" : gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)));
  }
  return labels;
}

GtkWidget* ToolItem(GtkToolbar* toolbar, const std::string& label) {
  for (GtkWidget* item : ChildWidgets(GTK_WIDGET(toolbar))) {
    // Items that are not tool buttons are skipped; label, a std::string, is the left side of ==,
    // so the button's label is compared by content.
    if (GTK_IS_TOOL_BUTTON(item) && label == gtk_tool_button_get_label(GTK_TOOL_BUTTON(item))) {
      return item;
    }
  }
  return nullptr;
}

// Reads the enabled state of the frame's action that carries the command's name; FindCommand must
// know id.
bool Enabled(const RunningViewer& viewer, CommandId id) {
  return g_action_group_get_action_enabled(viewer.Frame().Actions(), FindCommand(id)->name);
}

// Presses a key of the window as a reader does.
void PressKey(const RunningViewer& viewer, guint keyval, GdkModifierType modifiers) {
  // Runs whatever the window's accelerator groups bind to keyval with these modifiers, without an
  // X event reaching the page.
  gtk_accel_groups_activate(G_OBJECT(viewer.Frame().Window()), keyval, modifiers);
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  std::unique_ptr<RunningViewer> Open(const std::string& path) {
    auto viewer = std::make_unique<RunningViewer>(path);
    // EXPECT, not ASSERT: gtest's ASSERT macros only work in functions returning void. A viewer
    // that failed to start is still returned, and the caller's next check fails.
    EXPECT_TRUE(viewer->Start());
    return viewer;
  }

  // Four pages with a help entry of the book's own between the two
  // chapters, then the compiler's help folder as every book has it: index,
  // chapter1, ebookhelp/notes, chapter2, then the help folder's pages in the
  // order the compiler found them (and its style sheet, which is no page).
  std::string SteppingBook() {
    book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
    book_.Add("chapter1.html", HtmlPage("One", "<p>one</p>"));
    // Written with a backslash, like docs\\manual.pdf in LinkBook; in the ebookhelp folder it
    // becomes the help entry that Next and Prev step over.
    book_.Add("ebookhelp\\notes.html", HtmlPage("Notes", "<p>notes</p>"));
    book_.Add("chapter2.html", HtmlPage("Two", "<p>two</p>"));
    return book_.Build();
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
  test::CompiledBook book_{sandbox_.File("work")};
};

TEST_F(FrameTest, PageSteppingSkipsHelpPagesAndStopsBeforeTrailingOnes) {
  auto viewer = Open(SteppingBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  const std::vector<std::string>& urls = viewer->app.pages.PageUrls();
  ASSERT_GT(urls.size(), 5u);
  // Index of the final help page. With more than five URLs (four of the book's own, then help
  // pages), it is at least 5.
  const int last = static_cast<int>(urls.size()) - 1;
  // rfind(prefix, 0) == 0 is a starts-with test: the search starts only at position 0.
  EXPECT_EQ(urls.back().rfind("e-book:///ebookhelp/", 0), 0u) << urls.back();
  for (const std::string& url : urls) EXPECT_EQ(url.find(".css"), std::string::npos) << url;
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  EXPECT_EQ(viewer->WindowTitleOnceItIs("Gull Point Light: Home"), "Gull Point Light: Home");

  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter1.html");
  // Index 2 is the help entry, so this Next lands on index 3.
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));  // over the help entry in the middle
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter2.html");
  EXPECT_EQ(viewer->CurrentPage(), 3);
  EXPECT_EQ(viewer->WindowTitleOnceItIs("Gull Point Light: Two"), "Gull Point Light: Two");

  // Only help pages follow: nothing opens, the index rests on the last one.
  EXPECT_TRUE(viewer->RunAndSeeNothingLoad(kIdNext));
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter2.html");
  // Only help pages follow index 3. The page shown stays chapter2 while the index moves to last,
  // which is why the first Prev below must cross the whole help folder.
  EXPECT_EQ(viewer->CurrentPage(), last);

  // Prev from last skips the help pages back to index 3 and loads chapter2 again, so RunAndWait
  // sees a load although the URI does not change.
  ASSERT_TRUE(viewer->RunAndWait(kIdPrev));  // back over the help folder
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter2.html");
  ASSERT_TRUE(viewer->RunAndWait(kIdPrev));  // and over the help entry
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter1.html");
  ASSERT_TRUE(viewer->RunAndWait(kIdPrev));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  // At index 0 Prev has nowhere to go.
  EXPECT_TRUE(viewer->RunAndSeeNothingLoad(kIdPrev));

  // Unlike Next and Prev, Last does not skip help pages.
  ASSERT_TRUE(viewer->RunAndWait(kIdLast));  // Last takes the last entry as it is
  EXPECT_EQ(viewer->Uri(), urls.back());
  EXPECT_EQ(viewer->CurrentPage(), last);
  ASSERT_TRUE(viewer->RunAndWait(kIdHome));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  EXPECT_EQ(viewer->CurrentPage(), 0);
}

TEST_F(FrameTest, PagesFromTheTemporaryFolderKeepTheirPlaceInTheOrder) {
  book_.Set("extractFromMemory", 1);
  auto viewer = Open(SteppingBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // FolderPath ends with a slash, so entry names are appended directly.
  std::string folder = "file://" + viewer->app.tempFolder.FolderPath();
  EXPECT_EQ(viewer->Uri(), folder + "index.html");
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  EXPECT_EQ(viewer->Uri(), folder + "chapter2.html");
  EXPECT_EQ(viewer->CurrentPage(), 3);
  ASSERT_TRUE(viewer->RunAndWait(kIdBack));
  // Back follows history, not page order. The index is found from the page's file URL, so
  // extracted pages map to the same page list as e-book: ones.
  EXPECT_EQ(viewer->CurrentPage(), 1);  // found again from its file URL
  ASSERT_TRUE(viewer->RunAndWait(kIdLast));
  // Help stays in memory.
  EXPECT_EQ(viewer->Uri().rfind("e-book:///ebookhelp/", 0), 0u) << viewer->Uri();
}

TEST_F(FrameTest, BackAndForwardRetraceThePagesAndTheIndexFollows) {
  auto viewer = Open(SteppingBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  // index, chapter1 and chapter2.
  EXPECT_EQ(viewer->HistoryLength(), 3u);

  ASSERT_TRUE(viewer->RunAndWait(kIdBack));
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter1.html");
  EXPECT_EQ(viewer->CurrentPage(), 1);
  ASSERT_TRUE(viewer->RunAndWait(kIdBack));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  ASSERT_TRUE(viewer->RunAndWait(kIdForward));
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter1.html");
  // Next goes on from where Forward left the reader.
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  EXPECT_EQ(viewer->Uri(), "e-book:///chapter2.html");
}

TEST_F(FrameTest, LastPageViewedOpensTheBookWhereTheReaderLeftIt) {
  book_.Set("startOnLastPage", 1);
  std::string path = SteppingBook();
  std::string key;
  int pageCount = 0;
  {
    auto viewer = Open(path);
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    // On the first run nothing is stored under the book's key yet.
    EXPECT_EQ(viewer->Uri(), "e-book:///index.html");  // nothing stored yet
    ASSERT_TRUE(viewer->RunAndWait(kIdNext));
    ASSERT_TRUE(viewer->RunAndWait(kIdNext));
    // The book's settings key, kept to read and overwrite LastPageViewed between runs.
    key = viewer->app.registryKey;
    pageCount = static_cast<int>(viewer->app.pages.PageUrls().size());
    EXPECT_EQ(viewer->Exit(), 0);
  }
  // The stored value is chapter2's index in PageUrls (3), not a count of pages seen.
  EXPECT_EQ(Settings(key).GetInt("Options", "LastPageViewed", -1), 3);
  {
    auto viewer = Open(path);
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    EXPECT_EQ(viewer->Uri(), "e-book:///chapter2.html");
  }
  // An index the book does not have (equal to the page count) opens
  // nothing; the reader can still choose a page.
  ASSERT_TRUE(Settings(key).WriteInt("Options", "LastPageViewed", pageCount));
  // One past the last valid index. No load finishes and the view has no URI, yet Home still opens
  // the book.
  auto viewer = Open(path);
  ASSERT_TRUE(test::Settle(viewer->View()));
  EXPECT_EQ(viewer->finished, 0);
  EXPECT_EQ(viewer->Uri(), "");
  ASSERT_TRUE(viewer->RunAndWait(kIdHome));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
}

// The book's flags take their commands out of the menu and the toolbar;
// what is left is tidied (no empty popups, no doubled separators).
TEST_F(FrameTest, MenuAndToolbarAreTrimmedToTheAuthorsChoice) {
  struct Case {
    const char* what;
    // Changes the book's flags before Build.
    std::function<void(test::CompiledBook&)> set;
    std::vector<std::string> menuBar;
    std::vector<std::string> file;
    std::vector<std::string> view;
    std::vector<std::string> help;
    std::vector<std::string> toolbar;
  } cases[] = {
      {"everything",
       [](test::CompiledBook&) {},
       {"_File", "_Edit", "_View", "_Help"},
       {"_Home", "|", "_Forward", "_Back", "|", "_Prev", "_Next", "|", "_Stop", "|", "E_xit"},
       {"_Search...", "|", "_Full Screen", "F_ont Size"},
       {"_FAQ", "General _Troubleshooting", "Technical _Support", "|", "_Quillbind Home Page", "|",
        "_About EBook"},
       {"Home",     "Prev", "Next",  "|",      "Back",  "Forward",     "|", "Stop",
        "|",        "Copy", "|",     "Search", "|",     "Full Screen", "|", "Increase",
        "Decrease", "|",    "Print", "|",      "About", "Exit"}},
      {"print and copy off: the Edit popup goes",
       [](test::CompiledBook& b) { b.Set("btnPrint", 0), b.Set("btnCopy", 0); },
       {"_File", "_View", "_Help"},
       {"_Home", "|", "_Forward", "_Back", "|", "_Prev", "_Next", "|", "_Stop", "|", "E_xit"},
       {"_Search...", "|", "_Full Screen", "F_ont Size"},
       {"_FAQ", "General _Troubleshooting", "Technical _Support", "|", "_Quillbind Home Page", "|",
        "_About EBook"},
       {"Home", "Prev", "Next", "|", "Back", "Forward", "|", "Stop", "|", "Search", "|",
        "Full Screen", "|", "Increase", "Decrease", "|", "About", "Exit"}},
      {"font size off: the empty submenu goes, Search and Full Screen stay",
       [](test::CompiledBook& b) { b.Set("btnFontSize", 0); },
       {"_File", "_Edit", "_View", "_Help"},
       {"_Home", "|", "_Forward", "_Back", "|", "_Prev", "_Next", "|", "_Stop", "|", "E_xit"},
       {"_Search...", "|", "_Full Screen"},
       {"_FAQ", "General _Troubleshooting", "Technical _Support", "|", "_Quillbind Home Page", "|",
        "_About EBook"},
       {"Home", "Prev", "Next", "|", "Back", "Forward", "|", "Stop", "|", "Copy", "|", "Search",
        "|", "Full Screen", "|", "Print", "|", "About", "Exit"}},
      {"about and exit off: still in the menu",
       [](test::CompiledBook& b) { b.Set("btnAbout", 0), b.Set("btnExit", 0); },
       {"_File", "_Edit", "_View", "_Help"},
       {"_Home", "|", "_Forward", "_Back", "|", "_Prev", "_Next", "|", "_Stop", "|", "E_xit"},
       {"_Search...", "|", "_Full Screen", "F_ont Size"},
       {"_FAQ", "General _Troubleshooting", "Technical _Support", "|", "_Quillbind Home Page", "|",
        "_About EBook"},
       {"Home", "Prev", "Next", "|", "Back", "Forward", "|", "Stop", "|", "Copy", "|", "Search",
        "|", "Full Screen", "|", "Increase", "Decrease", "|", "Print"}},
      {"page order and history off, help not integrated",
       [](test::CompiledBook& b) {
         // Home, Prev/Next and Back/Forward leave File and the toolbar, with their separators.
         // With integrateHelp off, the FAQ, troubleshooting and support items leave Help too.
         for (const char* flag : {"btnHome", "btnPrevNext", "btnBackForward", "integrateHelp"}) {
           b.Set(flag, 0);
         }
       },
       {"_File", "_Edit", "_View", "_Help"},
       {"_Stop", "|", "E_xit"},
       {"_Search...", "|", "_Full Screen", "F_ont Size"},
       {"_Quillbind Home Page", "|", "_About EBook"},
       {"Stop", "|", "Copy", "|", "Search", "|", "Full Screen", "|", "Increase", "Decrease", "|",
        "Print", "|", "About", "Exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds into a TempDir of its own, so books never share a work folder. The previous
    // case's viewer is destroyed at the end of its iteration.
    test::TempDir dir;
    test::CompiledBook book(dir.path());
    book.Add("index.html", HtmlPage("Home", "<p>home</p>"));
    c.set(book);
    auto viewer = Open(book.Build());
    // program.Frame() is a pointer; it is checked before Frame() is used, which gives the frame
    // itself.
    ASSERT_NE(viewer->program.Frame(), nullptr);
    GtkWidget* bar = GTK_WIDGET(viewer->Frame().MenuBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Labels(bar), c.menuBar);
    EXPECT_EQ(Labels(Submenu(bar, "_File")), c.file);
    EXPECT_EQ(Labels(Submenu(bar, "_View")), c.view);
    EXPECT_EQ(Labels(Submenu(bar, "_Help")), c.help);
    EXPECT_EQ(ToolLabels(viewer->Frame().Toolbar()), c.toolbar);
    // The toolbar stays shown whenever buttons are left on it.
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().Toolbar())));
    // Without the maker's address the home-page commands have nothing to open.
    EXPECT_FALSE(gtk_widget_get_sensitive(MenuItem(Submenu(bar, "_Help"), "_Quillbind Home Page")));
    // With no maker's address, the logo command is disabled as well.
    EXPECT_FALSE(Enabled(*viewer, kIdLogo));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().LogoBar())));
  }
}

// Menu items show their keys, tooltips name them, and the history buttons
// carry a browser's arrows while the page-order buttons carry pages of
// their own, so that the two pairs cannot be taken for each other.
TEST_F(FrameTest, MenusAndTooltipsNameTheKeysAndThePairsOfButtonsDiffer) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  GtkWidget* bar = GTK_WIDGET(viewer->Frame().MenuBar());
  // Gives the accelerator shown beside a menu item in gtk_accelerator_name's form, where Ctrl is
  // written <Primary>: Ctrl+C is "<Primary>c". A missing item gives "no item", so the failure
  // shows a readable value.
  auto shownKey = [&](const char* popup, const char* label, const char* submenu = nullptr) {
    GtkWidget* menu = Submenu(bar, popup);
    if (submenu != nullptr) menu = Submenu(menu, submenu);
    GtkWidget* item = MenuItem(menu, label);
    if (item == nullptr) return std::string("no item");
    guint key = 0;
    GdkModifierType modifiers;
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &key, &modifiers);
    // Copied into a std::string before GCharPtr goes out of scope.
    GCharPtr name(gtk_accelerator_name(key, modifiers));
    return std::string(name.get());
  };
  EXPECT_EQ(shownKey("_File", "_Home"), "<Alt>Home");
  EXPECT_EQ(shownKey("_File", "_Back"), "<Alt>Left");
  EXPECT_EQ(shownKey("_File", "_Forward"), "<Alt>Right");
  EXPECT_EQ(shownKey("_Edit", "_Copy"), "<Primary>c");
  EXPECT_EQ(shownKey("_Edit", "_Print..."), "<Primary>p");
  EXPECT_EQ(shownKey("_View", "_Search..."), "<Primary>s");
  EXPECT_EQ(shownKey("_View", "_Full Screen"), "F11");
  // Medium is in the Font Size submenu of View, reached through the third argument.
  EXPECT_EQ(shownKey("_View", "_Medium", "F_ont Size"), "<Primary>0");

  struct Button {
    const char* label;
    const char* tip;
    const char* icon;
  } buttons[] = {
      {"Back", "Back (Alt+Left)", "go-previous-symbolic"},
      {"Forward", "Forward (Alt+Right)", "go-next-symbolic"},
      {"Prev", "Prev", "qb-page-previous-symbolic"},
      {"Next", "Next", "qb-page-next-symbolic"},
      {"Home", "Home (Alt+Home)", "go-home-symbolic"},
      {"Increase", "Increase (Ctrl+Plus)", "zoom-in-symbolic"},
      {"Print", "Print (Ctrl+P)", "document-print-symbolic"},
  };
  // The icon names are what tell the pairs apart: Back and Forward use the theme's go- arrows,
  // Prev and Next the book's qb-page- pictures.
  for (const Button& b : buttons) {
    GtkWidget* item = ToolItem(viewer->Frame().Toolbar(), b.label);
    ASSERT_NE(item, nullptr) << b.label;
    // A tool item's tooltip is its button's.
    GCharPtr tip(gtk_widget_get_tooltip_text(gtk_bin_get_child(GTK_BIN(item))));
    EXPECT_STREQ(tip.get(), b.tip);
    EXPECT_STREQ(gtk_tool_button_get_icon_name(GTK_TOOL_BUTTON(item)), b.icon);
  }
  // The book's own page pictures are found like the theme's.
  for (const char* icon : {"qb-page-previous-symbolic", "qb-page-next-symbolic"}) {
    // The book's pictures must be found through the default theme's lookup, the same lookup that
    // resolves the go- and zoom- names.
    EXPECT_TRUE(gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon)) << icon;
  }
}

TEST_F(FrameTest, WithoutMenuAndToolbarTheKeysStillWork) {
  book_.Set("removeMenu", 1);
  book_.Set("removeToolbar", 1);
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  EXPECT_EQ(viewer->Frame().MenuBar(), nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().Toolbar())));
  // No maker's address in this build: no logo bar either.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(viewer->Frame().LogoBar())));
  // With no menu bar, F11 still reaches the window's accelerator groups.
  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  EXPECT_TRUE(viewer->Frame().IsFullScreen());
  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  EXPECT_FALSE(viewer->Frame().IsFullScreen());
}

TEST_F(FrameTest, StartingFullScreenAndF11RestoreThePlacedWindow) {
  book_.Set("startFullScreen", 1);
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  GtkWindow* window = viewer->Frame().Window();
  // The screen's rectangle, which full screen must cover exactly.
  WindowRect screen = viewer->program.ScreenRect();
  auto geometry = [&] {
    WindowRect rect;
    gtk_window_get_position(window, &rect.x, &rect.y);
    gtk_window_get_size(window, &rect.width, &rect.height);
    return rect;
  };
  // Polls through WaitUntil, because a window's position and size change only after the window
  // manager has acted on a request.
  auto is = [&](const WindowRect& want) {
    return test::WaitUntil(
        [&] {
          WindowRect now = geometry();
          return now.x == want.x && now.y == want.y && now.width == want.width &&
                 now.height == want.height;
        },
        5);
  };

  EXPECT_TRUE(viewer->Frame().IsFullScreen());
  // The action state comes back as a new reference to a boolean variant, so it is released after
  // reading.
  GVariant* state = g_action_group_get_action_state(viewer->Frame().Actions(), "fullscreen");
  EXPECT_TRUE(g_variant_get_boolean(state));
  g_variant_unref(state);
  EXPECT_FALSE(gtk_window_get_decorated(window));
  // The window fills the screen and has no decorations.
  EXPECT_TRUE(is(screen)) << geometry().width << "x" << geometry().height;

  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  EXPECT_FALSE(viewer->Frame().IsFullScreen());
  EXPECT_TRUE(gtk_window_get_decorated(window));
  // The book's 900 by 700, centred, as start-up placed it.
  WindowRect placed{(screen.width - 900) / 2, (screen.height - 700) / 2, 900, 700};
  // On a 1920 by 1080 screen the placed rectangle is (510, 190, 900, 700). Leaving full screen
  // returns to where start-up put the window, not to the screen's size.
  EXPECT_TRUE(is(placed)) << geometry().x << "," << geometry().y << " " << geometry().width << "x"
                          << geometry().height;

  // And once more from the menu.
  viewer->Frame().Execute(kIdFullScreen);
  // The command toggles both ways, just as F11 does.
  EXPECT_TRUE(is(screen));
  viewer->Frame().Execute(kIdFullScreen);
  EXPECT_TRUE(is(placed));
}

// Full screen as a browser does it: the menu, the bars and the banner go
// and a hint says how to leave, for a few seconds; leaving brings them back.
TEST_F(FrameTest, FullScreenTakesAwayMenuBarsAndBannerAndSaysHowToLeave) {
  // A banner page with content, so the banner pane is shown and its hiding can be checked.
  book_.AddHelp("ad1.html", HtmlPage("Banner", "<p>Spring sale</p>"));
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  CMainFrame& frame = viewer->Frame();
  GtkWidget* menu = GTK_WIDGET(frame.MenuBar());
  GtkWidget* toolbar = GTK_WIDGET(frame.Toolbar());
  // Visibility is read only after the banner pane is mapped; before that the first row below could
  // fail by timing alone.
  ASSERT_TRUE(test::WaitUntil([&] { return gtk_widget_get_mapped(frame.BannerPane()); }));
  // In order: menu bar, toolbar, banner pane and full-screen hint.
  auto shown = [&] {
    return std::vector<bool>{gtk_widget_is_visible(menu) != FALSE,
                             gtk_widget_is_visible(toolbar) != FALSE,
                             gtk_widget_is_visible(frame.BannerPane()) != FALSE, frame.HintShown()};
  };
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));

  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  ASSERT_TRUE(frame.IsFullScreen());
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true}));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(frame.FullScreenHint())),
               "Press F11 or Escape to leave full screen");
  // The page has the whole window.
  EXPECT_TRUE(test::WaitUntil([&] {
    // No bar or banner row is left: the page view's height is the window's.
    return gtk_widget_get_allocated_height(GTK_WIDGET(viewer->View())) ==
           gtk_widget_get_allocated_height(GTK_WIDGET(frame.Window()));
  }));
  // The hint goes by itself; the bars stay away.
  EXPECT_TRUE(test::WaitUntil([&] { return !frame.HintShown(); }, 10));
  // The hint goes when its time runs out; the bars and the banner stay hidden until full screen is
  // left.
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false}));

  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  ASSERT_FALSE(frame.IsFullScreen());
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));
}

// Closed and opened again, the book is as the reader left it: the page, the
// place on it, the text size and the window's size.
TEST_F(FrameTest, ReopenedBookHasTheTextSizeWindowAndPlaceTheReaderLeft) {
  book_.Set("startOnLastPage", 1);
  // 4000 pixels of height leave room to scroll down to 1500.
  const std::string tall = "<div style=\"height: 4000px\">top</div><p>end</p>";
  book_.Add("index.html", HtmlPage("Home", tall));
  book_.Add("long.html", HtmlPage("Long", tall));
  std::string path = book_.Build();
  auto sizeIs = [](GtkWindow* window, int width, int height) {
    return test::WaitUntil(
        [&] {
          int w = 0;
          int h = 0;
          gtk_window_get_size(window, &w, &h);
          return w == width && h == height;
        },
        5);
  };
  {
    auto viewer = Open(path);
    ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
    GtkWindow* window = viewer->Frame().Window();
    EXPECT_TRUE(sizeIs(window, 900, 700));  // the author's, the first time
    ASSERT_TRUE(viewer->RunAndWait(kIdNext));
    // Large is level 3, which the reopened book must show.
    viewer->Frame().Execute(kIdLarge);
    gtk_window_resize(window, 700, 560);
    ASSERT_TRUE(sizeIs(window, 700, 560));
    // The trailing 'ok' gives the script a string result to return.
    viewer->Evaluate("scrollTo(0, 1500); 'ok'");
    // Waits until the frame's reader state has seen the scroll, so the place is known before the
    // book closes.
    ASSERT_TRUE(test::WaitUntil([&] { return viewer->Frame().ReaderState().placeOnPage == 1500; }));
    // Closed in full screen: the window's own size is what is kept.
    viewer->Frame().ToggleFullScreen();
    WindowRect screen = viewer->program.ScreenRect();
    ASSERT_TRUE(sizeIs(window, screen.width, screen.height));
    EXPECT_EQ(viewer->Exit(), 0);
  }
  auto viewer = Open(path);
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // The page, text size, window size and place come back; full screen does not, since it follows
  // the author's start option.
  EXPECT_EQ(viewer->Uri(), "e-book:///long.html");
  EXPECT_FALSE(viewer->Frame().IsFullScreen());  // the author's start option
  EXPECT_EQ(viewer->Frame().PageView().ZoomLevel(), 3);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(viewer->View()), ZoomFactor(3));
  GtkWidget* sizes = Submenu(Submenu(GTK_WIDGET(viewer->Frame().MenuBar()), "_View"), "F_ont Size");
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(sizes, "_Large"))));
  // The window's own size (700 by 560), not the screen's, although the book was closed in full
  // screen.
  EXPECT_TRUE(sizeIs(viewer->Frame().Window(), 700, 560));
  EXPECT_TRUE(test::WaitUntil([&] { return viewer->Evaluate("String(scrollY)") == "1500"; }, 5))
      << viewer->Evaluate("String(scrollY)");
  // Another page of the book starts at its top.
  ASSERT_TRUE(viewer->RunAndWait(kIdHome));
  // The stored place belongs to the stored page only.
  EXPECT_EQ(viewer->Evaluate("String(scrollY)"), "0");
}

// A book that starts full screen without offering the command: F11 still
// leaves, and then does nothing more.
TEST_F(FrameTest, FullScreenTheBookStartsInCanBeLeftWithoutTheCommand) {
  book_.Set("startFullScreen", 1);
  book_.Set("btnFullScreen", 0);
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  ASSERT_TRUE(viewer->Frame().IsFullScreen());
  // F11 still leaves the full screen the book started in, although its command is disabled.
  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  EXPECT_FALSE(viewer->Frame().IsFullScreen());
  EXPECT_TRUE(gtk_widget_is_visible(GTK_WIDGET(viewer->Frame().MenuBar())));
  EXPECT_FALSE(Enabled(*viewer, kIdFullScreen));
  // A second F11 does not go back into full screen.
  PressKey(*viewer, GDK_KEY_F11, static_cast<GdkModifierType>(0));
  EXPECT_FALSE(viewer->Frame().IsFullScreen());
}

TEST_F(FrameTest, TextSizesMarkTheirLevelAndStopAtTheEnds) {
  book_.Add("index.html", HtmlPage("Home", "<p><span id=\"t\">Lamp room</span></p>"));
  book_.Add("next.html", HtmlPage("Next", "<p>more</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  GtkWidget* sizes = Submenu(Submenu(GTK_WIDGET(viewer->Frame().MenuBar()), "_View"), "F_ont Size");
  ASSERT_NE(sizes, nullptr);
  // From the largest level down to the smallest.
  const std::vector<std::string> names = {"Lar_gest", "_Large", "_Medium", "_Small", "Sm_allest"};
  // Collects every checked size, so an expected one-element vector also proves that no other size
  // is checked.
  auto marked = [&] {
    std::vector<std::string> on;
    for (const std::string& name : names) {
      if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(MenuItem(sizes, name)))) {
        on.push_back(name);
      }
    }
    return on;
  };
  // A tool button's action drives the button inside it.
  GtkWidget* increase = gtk_bin_get_child(GTK_BIN(ToolItem(viewer->Frame().Toolbar(), "Increase")));
  GtkWidget* decrease = gtk_bin_get_child(GTK_BIN(ToolItem(viewer->Frame().Toolbar(), "Decrease")));
  // The span's rendered height grows and shrinks with the text size, showing that WebKit applied
  // the level.
  std::string height = "document.getElementById('t').getBoundingClientRect().height";
  double medium = std::stod(viewer->Evaluate(height));

  EXPECT_EQ(marked(), std::vector<std::string>{"_Medium"});
  EXPECT_TRUE(gtk_widget_get_sensitive(increase));
  EXPECT_TRUE(gtk_widget_get_sensitive(decrease));

  // Activating a check menu item is what a reader's click does; Largest is level 4.
  gtk_menu_item_activate(GTK_MENU_ITEM(MenuItem(sizes, "Lar_gest")));  // a reader's click
  EXPECT_EQ(marked(), std::vector<std::string>{"Lar_gest"});
  EXPECT_EQ(viewer->Frame().PageView().ZoomLevel(), 4);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(viewer->View()), ZoomFactor(4));
  EXPECT_FALSE(gtk_widget_get_sensitive(increase));
  EXPECT_TRUE(gtk_widget_get_sensitive(decrease));
  // Layout follows the zoom asynchronously, so the height is polled.
  EXPECT_TRUE(test::WaitUntil([&] { return std::stod(viewer->Evaluate(height)) > medium; }, 5));
  // Increase at the top stays there.
  viewer->Frame().PageView().IncreaseZoom();
  // Increase at level 4 leaves the level and WebKit's zoom as they were.
  EXPECT_EQ(viewer->Frame().PageView().ZoomLevel(), 4);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(viewer->View()), ZoomFactor(4));

  gtk_menu_item_activate(GTK_MENU_ITEM(MenuItem(sizes, "Sm_allest")));
  EXPECT_EQ(marked(), std::vector<std::string>{"Sm_allest"});
  EXPECT_FALSE(gtk_widget_get_sensitive(decrease));
  EXPECT_FALSE(Enabled(*viewer, kIdDecrease));
  // Execute on a disabled action does nothing, so the level stays at 0.
  viewer->Frame().Execute(kIdDecrease);  // disabled: nothing happens
  EXPECT_EQ(viewer->Frame().PageView().ZoomLevel(), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return std::stod(viewer->Evaluate(height)) < medium; }, 5));

  // From 0 to 1, which is Small.
  viewer->Frame().Execute(kIdIncrease);
  EXPECT_EQ(marked(), std::vector<std::string>{"_Small"});
  // The size holds for the next page too.
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  // The next page keeps level 1.
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(viewer->View()), ZoomFactor(1));
  EXPECT_EQ(marked(), std::vector<std::string>{"_Small"});
}

// The links of one page: a page spelled with a space, a PDF entry linked
// in capitals, and a web page.
class LinkTest : public FrameTest {
 protected:
  // Entries on disk: "my page.html" with a literal space (the link escapes it as %20), after.html,
  // and a small one-page PDF stored as docs\\manual.pdf but linked as docs/Manual.PDF.
  std::string LinkBook() {
    book_.Add("index.html", HtmlPage("Home",
                                     "<a id=\"spaced\" href=\"my%20page.html\">spaced</a>"
                                     "<a id=\"pdf\" href=\"docs/Manual.PDF\">manual</a>"
                                     "<a id=\"web\" href=\"https://example.com/tides\">tides</a>"));
    book_.Add("my page.html", HtmlPage("Spaced", "<p>spaced</p>"));
    book_.Add("after.html", HtmlPage("After", "<p>after</p>"));
    book_.Add("docs\\manual.pdf",
              "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
              "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
              "trailer<</Root 1 0 R>>\n%%EOF\n",
              0);
    return book_.Build();
  }
};

TEST_F(LinkTest, SpaceEscapedInALinkFindsThePageInTheBooksOrder) {
  auto viewer = Open(LinkBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  viewer->Click("spaced");
  ASSERT_TRUE(viewer->WaitForLoads(2)) << viewer->lastFailure;
  EXPECT_EQ(viewer->Uri(), "e-book:///my%20page.html");
  // The escaped URI still finds the page at index 1 in the book's order.
  EXPECT_EQ(viewer->CurrentPage(), 1);
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  EXPECT_EQ(viewer->Uri(), "e-book:///after.html");
}

TEST_F(LinkTest, PdfInCapitalsIsShownFromTheTemporaryFolderWithoutAHistoryEntry) {
  auto viewer = Open(LinkBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  viewer->Click("spaced");
  ASSERT_TRUE(viewer->WaitForLoads(2)) << viewer->lastFailure;
  // Back to index.html through page order, which adds a history entry.
  ASSERT_TRUE(viewer->RunAndWait(kIdPrev));
  unsigned history = viewer->HistoryLength();

  viewer->Click("pdf");
  // The file is written under the stored, lower-case name, although the link uses capitals.
  std::string file = viewer->app.tempFolder.FolderPath() + "docs/manual.pdf";
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Uri() == "file://" + file; })) << viewer->Uri();
  EXPECT_TRUE(fs::exists(file));
  // In the place of the page that linked to it.
  EXPECT_EQ(viewer->HistoryLength(), history);
  // The PDF is shown in the view, not handed to the desktop.
  EXPECT_TRUE(desktop_.opened.empty());
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Frame().PageView().Flags().pdfShown; }));
  // History is index, my page, index. The PDF took the last entry's place, so Back reaches "my
  // page".
  viewer->Frame().Execute(kIdBack);
  EXPECT_TRUE(test::WaitUntil([&] { return viewer->Uri() == "e-book:///my%20page.html"; }))
      << viewer->Uri();
}

TEST_F(LinkTest, WebLinkGoesToTheDesktopAndTheBookStaysWhereItIs) {
  auto viewer = Open(LinkBook());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // The scheme's failure count before the click; a web link must not add to it.
  int failures = viewer->program.Scheme()->Failures();
  // A real pointer click through the X server, as a reader's.
  ASSERT_TRUE(viewer->PointerClick("web"));
  ASSERT_TRUE(test::WaitUntil([&] { return !desktop_.opened.empty(); }));
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{"https://example.com/tides"});
  ASSERT_TRUE(test::Settle(viewer->View()));
  EXPECT_EQ(viewer->Uri(), "e-book:///index.html");
  // finished is still 1 (only the first page's load), and the book stays on index 0.
  EXPECT_EQ(viewer->finished, 1);
  EXPECT_EQ(viewer->CurrentPage(), 0);
  EXPECT_EQ(viewer->program.Scheme()->Failures(), failures);
  // Nothing extracted: the folder (made at start for the view's rules) is
  // empty.
  EXPECT_TRUE(std::filesystem::is_empty(viewer->app.tempFolder.FolderPath()));
}

TEST_F(FrameTest, HighlightRequestMarksEveryOccurrenceOnEveryPageLoaded) {
  book_.Add("index.html", HtmlPage("Keeper", "<p>start</p>"));
  book_.Add("log.html",
            HtmlPage("Log",
                     "<p>The keeper trims the wick.</p><p>A KEEPER's <b>log</b>, kept by the "
                     "Keeper.</p><script>var keeper = 'keeper';</script>"));
  book_.Add("watch.html", HtmlPage("Watch", "<p>keeper, keeper and keepers</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // Set directly, as a finished search would leave it: active, with the word to mark.
  viewer->program.Highlight() = HighlightRequest{true, "keeper"};

  // Each occurrence is wrapped in its own font element.
  const std::string count = "document.querySelectorAll('font').length";
  const std::string marks =
      "Array.from(document.querySelectorAll('font')).map(f => f.getAttribute('color') + ' ' + "
      "f.getAttribute('style') + ' ' + f.textContent).join('|')";
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Evaluate(count) == "3"; }, 10))
      << viewer->Evaluate(count);
  // Matching ignores case, each mark keeps the page's own spelling, and in "KEEPER's" only the
  // word itself is wrapped.
  EXPECT_EQ(viewer->Evaluate(marks),
            "white background-color:darkblue keeper|white background-color:darkblue KEEPER|"
            "white background-color:darkblue Keeper");
  // The script's text is left as it was, though it holds the word twice.
  EXPECT_EQ(viewer->Evaluate("document.scripts[0].textContent"), "var keeper = 'keeper';");

  // The request stays for the next page...
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  // "keepers" is marked too, so with the two whole words there are 3 marks: the word is matched
  // inside longer words.
  EXPECT_TRUE(test::WaitUntil([&] { return viewer->Evaluate(count) == "3"; }, 10));
  // ...until a search starts. The search dialog is modal: it is closed
  // from inside its own loop, once it is there.
  struct Search {
    GtkWindow* frame;
    bool closed = false;
  } search{viewer->Frame().Window()};
  // The dialog runs its own modal loop, so it is closed from a timeout that fires inside that
  // loop.
  guint source = g_timeout_add(
      20,
      +[](gpointer data) -> gboolean {
        auto* search = static_cast<Search*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
          GtkWindow* window = GTK_WINDOW(item->data);
          // Only a mapped dialog transient for this frame counts, so other toplevels are left
          // alone.
          if (GTK_IS_DIALOG(window) && gtk_window_get_transient_for(window) == search->frame &&
              gtk_widget_get_mapped(GTK_WIDGET(window))) {
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            search->closed = true;
          }
        }
        // Frees only the list; the windows in it are not referenced by it.
        g_list_free(windows);
        return search->closed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &search);
  viewer->Frame().Execute(kIdSearch);
  // If the dialog never appeared, the source is removed so it cannot fire later with a pointer to
  // the dead search struct.
  if (!search.closed) g_source_remove(source);
  EXPECT_TRUE(search.closed);
  // Even a cancelled search drops the highlight request.
  EXPECT_FALSE(viewer->program.Highlight().active);
  ASSERT_TRUE(viewer->RunAndWait(kIdPrev));
  ASSERT_TRUE(test::Settle(viewer->View()));
  // The log page, loaded again, has no marks.
  EXPECT_EQ(viewer->Evaluate(count), "0");
}

TEST_F(FrameTest, HelpPagesOpenInPlaceOfThePageShown) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  book_.Add("next.html", HtmlPage("Next", "<p>next</p>"));
  auto viewer = Open(book_.Build());  // with the compiler's help pages
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  ASSERT_TRUE(viewer->RunAndWait(kIdNext));
  unsigned history = viewer->HistoryLength();
  struct Case {
    CommandId command;
    const char* url;
  } cases[] = {{kIdFaq, "e-book:///ebookhelp/faq.html"},
               {kIdTroubleshooting, "e-book:///ebookhelp/troubleshooting.html"},
               {kIdSupport, "e-book:///ebookhelp/support.html"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(viewer->RunAndWait(c.command)) << c.url;
    EXPECT_EQ(viewer->Uri(), c.url);
    // A help page takes the current page's history entry instead of adding one.
    EXPECT_EQ(viewer->HistoryLength(), history) << c.url;
  }
  EXPECT_EQ(viewer->program.Scheme()->Failures(), 0);
}

// The compiler's banner pages show nothing: the pane takes no room and the
// page view has the whole height under the bars.
TEST_F(FrameTest, BannerOfTheCompilersHelpFolderTakesNoRoom) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  CHtmlViewBanner& banner = viewer->Frame().Banner();
  // The paned widget that holds the page view and the banner.
  GtkWidget* splitter = gtk_widget_get_ancestor(GTK_WIDGET(viewer->View()), GTK_TYPE_PANED);
  // The compiler's own first banner page, loaded to the end.
  ASSERT_TRUE(test::WaitUntil([&] {
    const char* uri = webkit_web_view_get_uri(banner.WebView());
    return uri != nullptr && std::string(uri) == "e-book:///ebookhelp/ad1.html" &&
           !webkit_web_view_is_loading(banner.WebView());
  }));
  // The check of the page's contents, sent as the load finished, has
  // answered by then.
  ASSERT_TRUE(test::PageRoundTrip(banner.WebView()));
  // The banner view is hidden, and the page view has all of the paned widget's height.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(banner.WebView())));
  EXPECT_EQ(gtk_widget_get_allocated_height(GTK_WIDGET(viewer->View())),
            gtk_widget_get_allocated_height(splitter));
}

TEST_F(FrameTest, BannerShowsAPageWithSomethingAndSendsTheMarkerToThePageView) {
  // Two banner pages of the author's own: ad1 is shown first, ad2 is where the marker below leads.
  book_.AddHelp("ad1.html", HtmlPage("Banner", "<p>Spring sale</p>"));
  book_.AddHelp("ad2.html", HtmlPage("Second", "<p>second banner page</p>"));
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  CHtmlViewBanner& banner = viewer->Frame().Banner();
  auto bannerUri = [&] {
    const char* uri = webkit_web_view_get_uri(banner.WebView());
    return std::string(uri != nullptr ? uri : "");
  };
  EXPECT_TRUE(test::WaitUntil([&] { return bannerUri() == "e-book:///ebookhelp/ad1.html"; }));
  // The banner's row keeps its height; the page view takes the rest.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        // The banner keeps exactly kBannerHeight; the page view gets the rest.
        return gtk_widget_get_allocated_height(GTK_WIDGET(banner.WebView())) == kBannerHeight &&
               gtk_widget_get_allocated_height(GTK_WIDGET(viewer->View())) > kBannerHeight;
      },
      5))
      << gtk_widget_get_allocated_height(GTK_WIDGET(banner.WebView()));

  // No banner service in this build: a tick asks nobody.
  banner.Refresh();
  // Refresh asked no service, and no fetch is left waiting.
  EXPECT_EQ(banner.Fetches(), 0);
  EXPECT_FALSE(banner.FetchPending());

  unsigned history = viewer->HistoryLength();
  // The banner refuses this navigation; instead the page view opens ad2.html, taking its current
  // history entry.
  webkit_web_view_load_uri(banner.WebView(), "e-book:///ebookhelp/DIV-ORUVO-VORIVUV");
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Uri() == "e-book:///ebookhelp/ad2.html"; }))
      << viewer->Uri();
  EXPECT_EQ(viewer->HistoryLength(), history);
  // The banner's own URI is not checked here: after a refused navigation
  // that the program itself started, WebKit sometimes reports it empty
  // although the page shown has not changed.
}

TEST_F(FrameTest, BannerServiceIsAskedAndAnAnswerThatIsNoBannerIsReplaced) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // A service of files, so that the test stays off the network.
  test::WriteFileText(sandbox_.File("service/banner.html"), HtmlPage("Not a banner", "x"));
  // A page whose title is kBannerMarker, for the case where the service's answer is a banner.
  test::WriteFileText(sandbox_.File("service/marked.html"), HtmlPage(kBannerMarker, "x"));
  EBookSettings settings;
  settings.bannerCid = 7;
  settings.bannerEnum = 9;
  for (const char* service : {"banner.html", "marked.html"}) {
    SCOPED_TRACE(service);
    // An offscreen window lets the banner's view render without showing anything on the screen.
    GtkWidget* window = gtk_offscreen_window_new();
    // The service address ends with "?", so the query is appended right after it.
    CHtmlViewBanner banner(viewer->program.Context(), settings,
                           "file://" + sandbox_.File("service/") + service + "?", true);
    // Replaced by a lambda that always answers true.
    banner.programActive = [] { return true; };
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(banner.WebView()));
    gtk_widget_show_all(window);
    std::vector<std::string> loaded;
    // Pages as they are committed: the banner may start the next one as
    // soon as one has finished.
    g_signal_connect(
        banner.WebView(), "load-changed",
        G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer out) {
          if (event == WEBKIT_LOAD_COMMITTED) {
            static_cast<std::vector<std::string>*>(out)->push_back(webkit_web_view_get_uri(view));
          }
        }),
        &loaded);
    // Loads the first banner page: one commit.
    banner.OnInitialUpdate();
    ASSERT_TRUE(test::WaitUntil(
        [&] { return loaded.size() == 1 && !webkit_web_view_is_loading(banner.WebView()); }));
    banner.Refresh();
    EXPECT_EQ(banner.Fetches(), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return loaded.size() >= 2; }));
    // The query holds the settings' cid and enum, sc counts this first fetch (1), and rnd is
    // random, so only the prefix is compared.
    EXPECT_EQ(loaded[1].rfind(
                  "file://" + sandbox_.File("service/") + service + "?cid=7&enum=9&sc=1&rnd=", 0),
              0u)
        << loaded[1];
    // A page not titled with the marker is replaced with the book's first banner page, as a third
    // commit, and no fetch is left pending.
    if (std::string(service) == "banner.html") {
      ASSERT_TRUE(test::WaitUntil([&] { return loaded.size() == 3; }));
      EXPECT_EQ(loaded[2], "e-book:///ebookhelp/ad1.html");
      EXPECT_FALSE(banner.FetchPending());
    } else {
      // The marked page stays as the only fetched page: no third commit, and a fetch is still
      // pending.
      ASSERT_TRUE(test::WaitUntil([&] { return !webkit_web_view_is_loading(banner.WebView()); }));
      ASSERT_TRUE(test::Settle(banner.WebView()));
      EXPECT_EQ(loaded.size(), 2u);
      EXPECT_TRUE(banner.FetchPending());
    }
    // Disconnected before the next iteration, when loaded goes out of scope, so no commit can
    // write into it afterwards.
    g_signal_handlers_disconnect_by_data(banner.WebView(), &loaded);
    gtk_widget_destroy(window);
  }
}

// Presses and releases the left button on a widget, as a reader's click.
void ClickWidget(GtkWidget* widget) {
  g_object_ref(widget);  // the press may close the widget's window
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    // Stops if the press closed the widget's window, so no release is sent to a widget that is
    // gone.
    if (!gtk_widget_get_realized(widget)) break;
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.button = 1;
    event->button.send_event = TRUE;
    // Gives the event the seat's pointer, as events from the display carry a device.
    gdk_event_set_device(
        event, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget))));
    // Delivers the event to the widget directly, without the X server.
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
  g_object_unref(widget);
}

TEST_F(FrameTest, AboutBoxShowsTheBookAndOpensItsLinks) {
  book_.Set("url", "https://gullpoint.example/");
  book_.Set("email", "keeper@gullpoint.example");
  book_.Set("copyright", "(c) 2024 A. Keeper");
  book_.Set("aboutText", "Notes from the lamp room.");
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;

  // makerShown starts true, so if the callback never runs, the later EXPECT_FALSE fails.
  struct Seen {
    RunningViewer* viewer;
    std::map<std::string, std::string> texts;
    bool modal = false;
    bool makerShown = true;
  } seen{viewer.get(), {}};
  // The box is modal: it is read and closed from inside its own loop.
  g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* seen = static_cast<Seen*>(data);
        CAboutBox* box = seen->viewer->Frame().AboutBox();
        // Keeps polling until the box exists and is mapped.
        if (box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(box->Dialog()))) {
          return G_SOURCE_CONTINUE;
        }
        for (const char* id : {"label_title", "label_author", "label_copyright", "label_about_text",
                               "label_created"}) {
          seen->texts[id] = box->Text(id);
        }
        seen->texts["url"] = gtk_label_get_text(box->UrlLink().Label());
        seen->texts["email"] = gtk_label_get_text(box->EmailLink().Label());
        seen->modal = gtk_window_get_modal(GTK_WINDOW(box->Dialog())) &&
                      gtk_window_get_transient_for(GTK_WINDOW(box->Dialog())) ==
                          seen->viewer->Frame().Window();
        seen->makerShown =
            gtk_widget_get_visible(gtk_widget_get_parent(box->MakerLink()->Widget()));
        // Clicking the two links sends the web address and a mailto: URL to the desktop, which
        // records them in that order.
        ClickWidget(box->UrlLink().Widget());
        ClickWidget(box->EmailLink().Widget());
        gtk_dialog_response(box->Dialog(), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &seen);
  viewer->Frame().Execute(kIdAbout);

  // Once closed, the frame drops the box.
  EXPECT_EQ(viewer->Frame().AboutBox(), nullptr);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.texts["label_title"], "Gull Point Light");
  EXPECT_EQ(seen.texts["label_author"], "A. Keeper");
  EXPECT_EQ(seen.texts["label_copyright"], "(c) 2024 A. Keeper");
  EXPECT_EQ(seen.texts["label_about_text"], "Notes from the lamp room.");
  EXPECT_EQ(seen.texts["url"], "https://gullpoint.example/");
  EXPECT_EQ(seen.texts["email"], "keeper@gullpoint.example");
  // The build time is split in two 32-bit halves: high 1 and low 2 give 4294967298.
  uint64_t buildTime = (static_cast<uint64_t>(viewer->app.settings.buildTimeHigh) << 32) |
                       viewer->app.settings.buildTimeLow;
  EXPECT_EQ(seen.texts["label_created"], CreatedWithText(buildTime));
  EXPECT_EQ(seen.texts["label_created"].rfind("Created with Quillbind at ", 0), 0u);
  EXPECT_FALSE(seen.makerShown);  // no maker's address in this build
  EXPECT_EQ(desktop_.opened, (std::vector<std::string>{"https://gullpoint.example/",
                                                       "mailto:keeper@gullpoint.example"}));
}

TEST_F(FrameTest, AboutBoxOnStartIsShownOnceTheWindowIsUp) {
  book_.Set("showAboutOnStart", 1);
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  std::string path = book_.Build();
  // Not through Open: with the About box on start, Start returns only after the box is closed, so
  // the closing callback must be in place first.
  RunningViewer viewer(path);
  struct Seen {
    RunningViewer* viewer;
    bool frameShown = false;
    std::string title;
  } seen{&viewer, false, {}};
  g_timeout_add(
      20,
      +[](gpointer data) -> gboolean {
        auto* seen = static_cast<Seen*>(data);
        CMainFrame* frame = seen->viewer->program.Frame();
        // Before Start creates the frame, Frame() is null; the callback keeps polling until both
        // the frame and the box exist.
        CAboutBox* box = frame != nullptr ? frame->AboutBox() : nullptr;
        if (box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(box->Dialog()))) {
          return G_SOURCE_CONTINUE;
        }
        // The frame's window must already be shown when the box appears.
        seen->frameShown = gtk_widget_get_visible(GTK_WIDGET(frame->Window()));
        seen->title = box->Text("label_title");
        gtk_dialog_response(box->Dialog(), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &seen);
  ASSERT_TRUE(viewer.Start());  // returns once the box is closed
  EXPECT_TRUE(seen.frameShown);
  EXPECT_EQ(seen.title, "Gull Point Light");
  EXPECT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
}

TEST_F(FrameTest, ABookWithoutASplashPictureStartsWithoutSplash) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  // No splash picture was set, so there is no splash window.
  EXPECT_EQ(viewer->program.Splash(), nullptr);
  EXPECT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
}

// The author's picture, in each format the wizard offers, shows at its own
// size; it closes at a click or after its time.
TEST_F(FrameTest, SplashShowsTheAuthorsPictureAndClosesAtAClickOrAfterItsTime) {
  // A 300 by 180 picture, so its size can be told apart from any default window size.
  GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 180));
  gdk_pixbuf_fill(picture.get(), 0x2060a0ff);
  struct Format {
    const char* type;
    const char* file;
  };
  // The same picture is saved in each format and given to its own book.
  for (const Format& format :
       {Format{"png", "splash.png"}, Format{"jpeg", "splash.jpg"}, Format{"bmp", "splash.bmp"}}) {
    SCOPED_TRACE(format.type);
    std::string path = sandbox_.File(format.file);
    ASSERT_TRUE(gdk_pixbuf_save(picture.get(), path.c_str(), format.type, nullptr, nullptr));
    // A separate work folder for each format, so one book's files never meet another's.
    test::CompiledBook book(sandbox_.File(std::string("work-") + format.type));
    book.Add("index.html", HtmlPage("Home", "<p>home</p>"));
    book.Set("useSplash", 1);
    book.Set("splashPath", path);
    auto viewer = Open(book.Build());
    CSplashWnd* splash = viewer->program.Splash();
    ASSERT_NE(splash, nullptr);
    GtkWindow* window = splash->Window();
    EXPECT_STREQ(gtk_window_get_title(window), "Gull Point Light");
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_EQ(gtk_window_get_type_hint(window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    ASSERT_TRUE(test::WaitUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    EXPECT_EQ(width, 300);  // the author's picture's size
    EXPECT_EQ(height, 180);
    // A click on the splash closes it at once: Splash() is null right after.
    ClickWidget(gtk_bin_get_child(GTK_BIN(window)));
    EXPECT_EQ(viewer->program.Splash(), nullptr);
  }
  std::string svg = sandbox_.File("splash.svg");
  test::WriteFileText(svg,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"120\">"
                      "<rect width=\"240\" height=\"120\" fill=\"#285\"/></svg>");
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  book_.Set("useSplash", 1);
  book_.Set("splashPath", svg);
  auto viewer = Open(book_.Build());
  ASSERT_NE(viewer->program.Splash(), nullptr);
  int width = 0;
  int height = 0;
  gtk_window_get_size(viewer->program.Splash()->Window(), &width, &height);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 120);
  // Left alone, the splash closes by itself after its time.
  EXPECT_TRUE(test::WaitUntil([&] { return viewer->program.Splash() == nullptr; }, 10));
  EXPECT_NE(viewer->program.Frame(), nullptr);  // the book stays open
}

// A Sphinx tree compiled with the start values and ordered by its links:
// Next from the home page walks the contents' chain, then what the links
// reach; the search lists pages only, never the scripts or style sheets
// that hold the words too.
TEST_F(FrameTest, SphinxBookReadsInTheContentsOrderAndSearchesPagesOnly) {
  std::string tree = sandbox_.File("sphinx");
  test::WriteSphinxTree(tree);
  // The whole tree goes into the book, the start values applied.
  book_.AddFolder(tree, true);
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  // The start page counts as the first page of the walk.
  std::vector<std::string> walked = {viewer->Uri()};
  std::vector<std::string> expected;
  for (const std::string& name : test::SphinxReadingOrder())
    expected.push_back("e-book:///" + name);
  // One Next for each remaining page of the expected order.
  for (size_t i = 1; i < expected.size(); ++i) {
    ASSERT_TRUE(viewer->RunAndWait(kIdNext)) << walked.back();
    walked.push_back(viewer->Uri());
  }
  EXPECT_EQ(walked, expected);

  SearchDialogContext& search = viewer->program.SearchContext();
  SearchResults results;
  // A search for "asyncio" over the pages the context offers, loading each page through the
  // context itself.
  ASSERT_TRUE(RunSearch(
      "asyncio", {}, search.PagesToSearch("asyncio", {}),
      [&](const SearchablePage& page, std::vector<uint8_t>* raw) {
        return search.LoadPage(page, raw);
      },
      nullptr, &results));
  // Only the page is found; scripts and style sheets holding the word are never searched.
  EXPECT_EQ(results.keys, std::vector<std::string>{"guide/config.html"});
}

TEST_F(FrameTest, ExitClosesTheBook) {
  book_.Add("index.html", HtmlPage("Home", "<p>home</p>"));
  auto viewer = Open(book_.Build());
  ASSERT_TRUE(viewer->WaitForLoads(1)) << viewer->lastFailure;
  viewer->Frame().Execute(kIdExit);
  // After Exit, the program holds no frame.
  EXPECT_EQ(viewer->program.Frame(), nullptr);
}

}  // namespace
}  // namespace qb
