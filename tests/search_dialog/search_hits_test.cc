// Hits in context, stepping through them and the find bar, on a book made
// by the compile routine and searched through the viewer's own Search
// command and dialog, as a reader does it. Screenshots of the dialog with
// its context lines and of the find bar go to QB_SCREENSHOT_DIR.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/prompt.h"
#include "tests/search_dialog/dialog_driver.h"
#include "tests/search_dialog/gui_support.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/ui/commands.h"
#include "viewer/ui/find_bar.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::DialogDriver;
using test::FindNamed;

struct Row {
  std::string text;  // title, a line break, the context line with hits in [brackets]
  int hits;
  bool operator==(const Row& other) const { return text == other.text && hits == other.hits; }
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.hits << " | " << row.text;
}

// The row's text as Pango draws it, with the stretches drawn on a
// background of their own (the hit words) in brackets.
std::string Bracketed(const std::string& markup) {
  PangoAttrList* attributes = nullptr;
  char* text = nullptr;
  if (!pango_parse_markup(markup.c_str(), -1, 0, &attributes, &text, nullptr, nullptr)) {
    return "unparsable: " + markup;
  }
  std::vector<std::pair<int, int>> marked;
  PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
  do {
    if (pango_attr_iterator_get(it, PANGO_ATTR_BACKGROUND) != nullptr) {
      int start = 0, end = 0;
      pango_attr_iterator_range(it, &start, &end);
      marked.push_back({start, end});
    }
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  pango_attr_list_unref(attributes);
  std::string plain = text;
  g_free(text);
  for (auto span = marked.rbegin(); span != marked.rend(); ++span) {
    plain.insert(static_cast<size_t>(span->second), "]");
    plain.insert(static_cast<size_t>(span->first), "[");
  }
  return plain;
}

std::vector<Row> RowsOf(GtkWidget* dialog) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(FindNamed(dialog, "results_view")));
  std::vector<Row> rows;
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* markup = nullptr;
    gint hits = 0;
    gtk_tree_model_get(model, &iter, 3, &markup, 2, &hits, -1);
    rows.push_back({Bracketed(markup != nullptr ? markup : ""), hits});
    g_free(markup);
  }
  return rows;
}

std::string Label(GtkWidget* dialog, const char* id) {
  return gtk_label_get_text(GTK_LABEL(FindNamed(dialog, id)));
}

// What is on the screen where the window is, the window and whatever lies
// on top of it.
void SaveScreenshot(GtkWindow* window, const std::string& name) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  int x = 0, y = 0;
  gdk_window_get_origin(own, &x, &y);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(
      gdk_get_default_root_window(), x, y, gdk_window_get_width(own), gdk_window_get_height(own));
  ASSERT_NE(picture, nullptr);
  fs::create_directories(QB_SCREENSHOT_DIR);
  std::string path = std::string(QB_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr)) << path;
  g_object_unref(picture);
}

class SearchHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    book_.Add("index.html",
              "<html><head><title>Home</title></head>\n<body>\n"
              "<p>Welcome aboard. The lamp room is at the top of the tower.</p>\n</body></html>");
    book_.Add("tides.html",
              "<html><head><title>Tides</title></head>\n<body>\n"
              "<p>The Lantern is lit at dusk.</p>\n<p>A lantern at dawn, a LANTERN at noon.</p>\n"
              "<p style=\"margin-top:1500px\">Low water.</p></body></html>");
    book_.Add("keeper.html",
              "<html><head><title>Keeper</title></head>\n<body>\n"
              "<p>The keeper trims the lantern wick at four bells.</p>\n</body></html>");
    book_.Add("storms.html",
              "<html><head><title>Storms &amp; Squalls</title></head>\n<body>\n"
              "<p>In a storm the lantern &amp; the horn sound; caf&eacute; lantern oil runs "
              "low.</p>\n</body></html>");
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::CompiledBook book_{sandbox_.File("work")};
};

// The hit marked apart on the page shown: its place among the marks, its
// text, and whether it alone is drawn apart ("1:lantern:3:apart").
std::string CurrentHit(test::RunningViewer& viewer) {
  return viewer.Evaluate(
      "(function () {"
      "  const marks = Array.from(document.querySelectorAll('font[data-qb-hit]'));"
      "  const at = marks.findIndex(m => m.hasAttribute('data-qb-current'));"
      "  const apart = marks.every((m, i) => (i == at) == (m.style.backgroundColor == 'orange'));"
      "  return at + ':' + (at >= 0 ? marks[at].textContent : '') + ':' + marks.length + ':' +"
      "         (apart ? 'apart' : 'not apart');"
      "})()");
}

TEST_F(SearchHitsTest, DialogShowsHitsInContextStepsThroughThemAndTheFindBarCounts) {
  test::RunningViewer viewer(book_.Build());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  GtkWindow* frameWindow = viewer.Frame().Window();
  // The compiled book carries its search index: no background fill, and a
  // search reads only the pages the index lets through.
  SearchDialogContext& context = viewer.program.SearchContext();
  EXPECT_TRUE(context.HasIndex());
  // A fill would start once the folder is full, from the main loop.
  ASSERT_TRUE(test::WaitUntil([&] { return !viewer.app.pages.Extracting(); }));
  test::PumpPending();
  EXPECT_FALSE(context.Filling());
  EXPECT_EQ(context.TextCache().Pages(), 0u);
  size_t pagesRead = 0;

  auto search = [](const char* text, bool wholeWords) {
    return [text, wholeWords](GtkWidget* dialog) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindNamed(dialog, "whole_words_check")),
                                   wholeWords);
      gtk_entry_set_text(GTK_ENTRY(FindNamed(dialog, "search_entry")), text);
      gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "search_button")));
    };
  };
  auto listed = [](size_t rows) {
    return
        [rows](GtkWidget* dialog) { return test::ResultCount(dialog) == static_cast<int>(rows); };
  };
  std::vector<std::vector<Row>> shown;
  std::vector<std::string> counts;
  auto record = [&](GtkWidget* dialog) {
    shown.push_back(RowsOf(dialog));
    counts.push_back(Label(dialog, "results_count"));
  };
  // F3 in the dialog, and once its step has been taken, where it led.
  std::vector<std::string> steps;
  auto pressF3 = [](GdkModifierType modifiers = static_cast<GdkModifierType>(0)) {
    return [modifiers](GtkWidget* dialog) {
      test::PressKey(GTK_WINDOW(dialog), GDK_KEY_F3, modifiers);
    };
  };
  auto landedOn = [&](const std::string& page, int index) {
    // The view names the new page as soon as its load starts, while the
    // old document still answers: the load must be over.
    return [&viewer, page, index](GtkWidget*) {
      return viewer.Uri() == "e-book:///" + page && !webkit_web_view_is_loading(viewer.View()) &&
             CurrentHit(viewer).rfind(std::to_string(index) + ":", 0) == 0;
    };
  };
  auto note = [&](const std::string& page) {
    return [&viewer, &steps, pressF3, page](GtkWidget* dialog) {
      steps.push_back(page + " " + CurrentHit(viewer));
      pressF3()(dialog);
    };
  };
  const auto shift = GDK_SHIFT_MASK;

  DialogDriver driver({
      {[](GtkWidget*) { return true; }, search("lantern", false)},
      {listed(3),
       [&](GtkWidget* dialog) {
         record(dialog);
         pagesRead = context.TextCache().Pages();
         EXPECT_TRUE(test::WaitUntilRedrawn(dialog));
         SaveScreenshot(GTK_WINDOW(dialog), "search-dialog-snippets.png");
         search("storm or lamp", false)(dialog);
       }},
      {listed(2),
       [&](GtkWidget* dialog) {
         record(dialog);
         search("caf\xC3\xA9", true)(dialog);
       }},
      {listed(1),
       [&](GtkWidget* dialog) {
         record(dialog);
         search("lantern", false)(dialog);
       }},
      // Sorted by hits, the list's order is the order F3 follows.
      {listed(3),
       [&](GtkWidget* dialog) {
         GtkTreeView* view = GTK_TREE_VIEW(FindNamed(dialog, "results_view"));
         gtk_tree_view_column_clicked(gtk_tree_view_get_column(view, 1));
         record(dialog);
         pressF3()(dialog);
       }},
      {landedOn("tides.html", 0), note("tides")},
      {landedOn("tides.html", 1), note("tides")},
      {landedOn("tides.html", 2), note("tides")},
      {landedOn("storms.html", 0), note("storms")},
      {landedOn("storms.html", 1), note("storms")},
      {landedOn("keeper.html", 0), note("keeper")},
      // Around the end, back to the first page's first hit; Shift+F3 goes
      // back to the last hit of the last page.
      {landedOn("tides.html", 0),
       [&](GtkWidget* dialog) {
         steps.push_back("tides " + CurrentHit(viewer));
         pressF3(shift)(dialog);
       }},
      {landedOn("keeper.html", 0),
       [&](GtkWidget* dialog) {
         steps.push_back("keeper " + CurrentHit(viewer));
         pressF3(shift)(dialog);
       }},
      {landedOn("storms.html", 1),
       [&](GtkWidget* dialog) {
         steps.push_back("storms " + CurrentHit(viewer));
         gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "next_hit_button")));
       }},
      {landedOn("keeper.html", 0),
       [&](GtkWidget* dialog) {
         steps.push_back("keeper " + CurrentHit(viewer));
         gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
       }},
  });
  viewer.Frame().Execute(kIdSearch);  // returns when the dialog has closed
  ASSERT_TRUE(driver.Done()) << shown.size() << " lists; steps: " << testing::PrintToString(steps)
                             << "; now " << viewer.Uri() << " " << CurrentHit(viewer);

  // Home, the help pages and the rest of the book hold no "lantern".
  EXPECT_EQ(pagesRead, 3u);
  using Rows = std::vector<Row>;
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(shown[0],
            (Rows{{"Tides\nTides The [Lantern] is lit at dusk. A [lantern] at dawn, a [LANTERN] "
                   "at noon. Low water.",
                   3},
                  {"Keeper\nKeeper The keeper trims the [lantern] wick at four bells.", 1},
                  {"Storms & Squalls\n" + ellipsis +
                       " & Squalls In a storm the [lantern] & the horn sound; caf\xC3\xA9 "
                       "[lantern] oil runs low.",
                   2}}));
  EXPECT_EQ(shown[1],
            (Rows{{"Home\nHome Welcome aboard. The [lamp] room is at the top of the tower.", 1},
                  {"Storms & Squalls\n[Storm]s & Squalls In a [storm] the lantern & the horn "
                   "sound; caf\xC3\xA9 lantern oil runs low.",
                   2}}));
  EXPECT_EQ(shown[2], (Rows{{"Storms & Squalls\n" + ellipsis +
                                 " lantern & the horn sound; [caf\xC3\xA9] lantern oil runs low.",
                             1}}));
  EXPECT_EQ(shown[3], (Rows{shown[0][0], shown[0][2], shown[0][1]}));
  EXPECT_EQ(counts, (std::vector<std::string>{"3 pages found", "2 pages found", "1 page found",
                                              "3 pages found"}));
  EXPECT_EQ(steps,
            (std::vector<std::string>{"tides 0:Lantern:3:apart", "tides 1:lantern:3:apart",
                                      "tides 2:LANTERN:3:apart", "storms 0:lantern:2:apart",
                                      "storms 1:lantern:2:apart", "keeper 0:lantern:1:apart",
                                      "tides 0:Lantern:3:apart", "keeper 0:lantern:1:apart",
                                      "storms 1:lantern:2:apart", "keeper 0:lantern:1:apart"}));

  // With the dialog closed, F3 in the book's window goes on from there.
  test::PressKey(frameWindow, GDK_KEY_F3);
  EXPECT_TRUE(test::WaitUntil([&] {
    return viewer.Uri() == "e-book:///tides.html" && !webkit_web_view_is_loading(viewer.View());
  }));
  EXPECT_TRUE(test::WaitUntil([&] { return CurrentHit(viewer) == "0:Lantern:3:apart"; }))
      << CurrentHit(viewer);

  // Ctrl+F: the find bar over the page counts the matches and steps
  // through them, around the ends.
  FindBar& bar = viewer.Frame().Finder();
  test::PressKey(frameWindow, GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(bar.IsOpen());
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(bar.Entry())));
  gtk_entry_set_text(bar.Entry(), "lantern");
  // Found as typed, after the pause.
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == "1 of 3"; })) << bar.CountText();
  std::vector<std::string> counted;
  for (auto [key, modifiers] : std::vector<std::pair<guint, GdkModifierType>>{
           {GDK_KEY_Return, static_cast<GdkModifierType>(0)},
           {GDK_KEY_Return, GDK_SHIFT_MASK},
           {GDK_KEY_Return, GDK_SHIFT_MASK},
           {GDK_KEY_Return, static_cast<GdkModifierType>(0)}}) {
    std::string before = bar.CountText();
    test::PressKey(frameWindow, key, modifiers);
    test::WaitUntil([&] { return bar.CountText() != before; }, 5);
    counted.push_back(bar.CountText());
  }
  EXPECT_EQ(counted, (std::vector<std::string>{"2 of 3", "1 of 3", "3 of 3", "1 of 3"}));
  gtk_entry_set_text(bar.Entry(), "semaphore");
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == kFindNotFound; }));
  gtk_entry_set_text(bar.Entry(), "lantern");
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == "1 of 3"; }));
  // The bar has slid in, and the page shows its hits marked.
  EXPECT_TRUE(
      test::WaitUntil([&] { return gtk_revealer_get_child_revealed(GTK_REVEALER(bar.Widget())); }));
  EXPECT_TRUE(test::WaitUntilPainted(viewer.View()));
  SaveScreenshot(frameWindow, "find-bar.png");
  test::PressKey(frameWindow, GDK_KEY_Escape);
  EXPECT_FALSE(bar.IsOpen());
  EXPECT_FALSE(gtk_widget_get_visible(bar.Widget()));
  EXPECT_TRUE(prompt_.messages.empty());
  viewer.Exit();
}

// The find bar over a page served from the temporary folder: the same
// count, the same steps around the ends.
TEST_F(SearchHitsTest, FindBarCountsOnAPageFromTheTemporaryFolder) {
  book_.Set("extractFromMemory", "1");
  test::RunningViewer viewer(book_.Build());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  ASSERT_TRUE(viewer.RunAndWait(kIdNext));  // tides.html
  EXPECT_EQ(viewer.Uri().rfind("file://", 0), 0u) << viewer.Uri();
  GtkWindow* frameWindow = viewer.Frame().Window();
  FindBar& bar = viewer.Frame().Finder();
  test::PressKey(frameWindow, GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(bar.IsOpen());
  gtk_entry_set_text(bar.Entry(), "LANTERN");
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == "1 of 3"; })) << bar.CountText();
  test::PressKey(frameWindow, GDK_KEY_Return, GDK_SHIFT_MASK);
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == "3 of 3"; }, 5)) << bar.CountText();
  // The next page is searched again as it loads, the bar still open.
  viewer.Frame().Execute(kIdNext);  // keeper.html
  EXPECT_TRUE(test::WaitUntil([&] { return bar.CountText() == "1 of 1"; })) << bar.CountText();
  test::PressKey(frameWindow, GDK_KEY_Escape);
  EXPECT_FALSE(bar.IsOpen());
  viewer.Exit();
}

}  // namespace
}  // namespace qb
