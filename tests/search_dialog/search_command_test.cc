// The Search command of a running e-book, used as a reader uses it: type a
// word, press Search, double-click a result; the page opens with every hit
// marked, and the word is still in the history after the book restarts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gtk/widget_tree.h"
#include "common/platform/prompt.h"
#include "tests/search_dialog/dialog_driver.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/search/page_search.h"
#include "viewer/ui/commands.h"

namespace qb {
namespace {

using test::DialogDriver;
using test::FindNamed;
using test::ResultCount;

std::string FirstHistoryEntry(GtkWidget* dialog) {
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(FindNamed(dialog, "search_combo")));
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_first(model, &iter)) return std::string();
  gchar* text = nullptr;
  gtk_tree_model_get(model, &iter, 0, &text, -1);
  std::string entry = text != nullptr ? text : "";
  g_free(text);
  return entry;
}

class SearchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    builder_.title = "Gull Point Light";
    // A book without the search offers no Search command.
    builder_.settings.btnSearch = 1;
    builder_.Add("index.html",
                 "<html><head><title>Home</title></head><body>Welcome aboard.</body></html>");
    builder_.Add("tides.html",
                 "<html><head><title>Tides</title></head><body><p>The Lantern is lit.</p>"
                 "<p>A lantern at dusk, a LANTERN at dawn.</p></body></html>");
    builder_.Add("stars.html", "<html><head><title>Stars</title></head><body>North.</body></html>");
    builder_.BuildEBook(QB_EBOOK_BINARY, book_);
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::BookBuilder builder_;
  std::string book_ = sandbox_.File("Gull Point Light");
};

// The marked words of the page shown, as the highlight left them.
std::string MarkedWords(test::RunningViewer& viewer) {
  std::string marked;
  test::WaitUntil(
      [&] {
        marked = viewer.Evaluate(
            "Array.from(document.getElementsByTagName('font')).filter(function (f) {"
            "  return f.getAttribute('color') == 'white' &&"
            "         f.style.backgroundColor == 'darkblue'; }).map(function (f) {"
            "  return f.textContent; }).join(',')");
        return !marked.empty();
      },
      10);
  return marked;
}

TEST_F(SearchCommandTest, ChosenResultOpensWithEveryHitMarkedAndTheTextIsRemembered) {
  {
    test::RunningViewer viewer(book_);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
    int loads = viewer.finished;

    std::vector<std::string> titles;
    DialogDriver driver({
        {[](GtkWidget*) { return true; },
         [](GtkWidget* dialog) {
           gtk_entry_set_text(GTK_ENTRY(FindNamed(dialog, "search_entry")), "lantern");
           gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "search_button")));
         }},
        {[](GtkWidget* dialog) { return ResultCount(dialog) > 0; },
         [&titles](GtkWidget* dialog) {
           GtkTreeView* view = GTK_TREE_VIEW(FindNamed(dialog, "results_view"));
           GtkTreeModel* model = gtk_tree_view_get_model(view);
           GtkTreeIter iter;
           for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
                more = gtk_tree_model_iter_next(model, &iter)) {
             gchar* title = nullptr;
             gtk_tree_model_get(model, &iter, 0, &title, -1);
             titles.push_back(title != nullptr ? title : "");
             g_free(title);
           }
           // The double-click: the row is activated.
           GtkTreePath* first = gtk_tree_path_new_first();
           gtk_tree_view_row_activated(view, first, gtk_tree_view_get_column(view, 0));
           gtk_tree_path_free(first);
         }},
    });
    viewer.Frame().Execute(kIdSearch);  // returns when the dialog has closed
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(titles, std::vector<std::string>{"Tides"});
    ASSERT_TRUE(viewer.WaitForLoads(loads + 1)) << viewer.lastFailure;
    EXPECT_EQ(viewer.Uri(), "e-book:///tides.html");
    // Every occurrence, whatever its case, is wrapped once the page is in.
    EXPECT_EQ(MarkedWords(viewer), "Lantern,lantern,LANTERN");
    EXPECT_TRUE(prompt_.messages.empty());
    viewer.Exit();
  }

  // A new run of the book offers the text at the top of the history.
  test::RunningViewer again(book_);
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(again.WaitForLoads(1));
  std::string remembered;
  DialogDriver reader({{[](GtkWidget*) { return true; },
                        [&remembered](GtkWidget* dialog) {
                          remembered = FirstHistoryEntry(dialog);
                          gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "cancel_button")));
                        }}});
  again.Frame().Execute(kIdSearch);
  EXPECT_TRUE(reader.Done());
  EXPECT_EQ(remembered, "lantern");
  again.Exit();
}

TEST_F(SearchCommandTest, ResultsOpenOneAfterAnotherWhileTheDialogStaysOpen) {
  test::RunningViewer viewer(book_);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  int loads = viewer.finished;

  auto search = [](const char* text) {
    return [text](GtkWidget* dialog) {
      gtk_entry_set_text(GTK_ENTRY(FindNamed(dialog, "search_entry")), text);
      gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "search_button")));
    };
  };
  auto openFirst = [](GtkWidget* dialog) {
    GtkTreeView* view = GTK_TREE_VIEW(FindNamed(dialog, "results_view"));
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_row_activated(view, first, gtk_tree_view_get_column(view, 0));
    gtk_tree_path_free(first);
  };
  std::string firstUri;
  std::string firstMarks;
  DialogDriver driver({
      {[](GtkWidget*) { return true; }, search("lantern")},
      {[](GtkWidget* dialog) { return ResultCount(dialog) > 0; }, openFirst},
      // The page opens behind the dialog, which is still there for the next
      // result.
      {[&](GtkWidget*) { return viewer.finished > loads; },
       [&](GtkWidget* dialog) {
         firstUri = viewer.Uri();
         firstMarks = MarkedWords(viewer);
         search("north")(dialog);
       }},
      {[](GtkWidget* dialog) { return ResultCount(dialog) == 1; }, openFirst},
      {[&](GtkWidget*) { return viewer.finished > loads + 1; }, [](GtkWidget*) {}},
  });
  viewer.Frame().Execute(kIdSearch);  // returns when the dialog has closed
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(firstUri, "e-book:///tides.html");
  EXPECT_EQ(firstMarks, "Lantern,lantern,LANTERN");
  // The highlight follows the result opened last.
  EXPECT_EQ(viewer.Uri(), "e-book:///stars.html");
  EXPECT_EQ(MarkedWords(viewer), "North");
  EXPECT_TRUE(prompt_.messages.empty());
  viewer.Exit();
}

// Once the first page has loaded, the running book fills the search's text
// cache in the background with every searchable page, in memory mode and in
// temporary-folder mode alike; the first search then reads no page and
// lists what a search without the cache lists.
TEST_F(SearchCommandTest, BackgroundFillWarmsTheFirstSearch) {
  builder_.files[2].searchable = 0;  // stars.html: never read for the search
  for (bool extract : {false, true}) {
    SCOPED_TRACE(extract ? "temporary folder" : "memory");
    builder_.settings.extractFromMemory = extract ? 1 : 0;
    builder_.BuildEBook(QB_EBOOK_BINARY, book_);
    test::RunningViewer viewer(book_);
    ASSERT_TRUE(viewer.Start());
    SearchDialogContext& context = viewer.program.SearchContext();
    // A book without a search index: the search reads every page.
    EXPECT_FALSE(context.HasIndex());
    // Nothing is read for the search before the first page is shown.
    EXPECT_FALSE(context.Filling());
    EXPECT_EQ(context.TextCache().Pages(), 0u);
    ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
    ASSERT_TRUE(test::WaitUntil([&] { return !context.Filling(); }));
    EXPECT_EQ(context.TextCache().Pages(), 2u);

    std::vector<SearchablePage> pages = context.SearchablePages();
    std::vector<std::string> read;
    PageLoader load = [&](const SearchablePage& page, std::vector<uint8_t>* raw) {
      read.push_back(page.key);
      return context.LoadPage(page, raw);
    };
    for (const char* query : {"lantern", "welcome or north", "   "}) {
      SCOPED_TRACE(query);
      read.clear();
      SearchResults warm;
      ASSERT_TRUE(RunSearch(query, {}, pages, load, &context.TextCache(), &warm));
      EXPECT_TRUE(read.empty());
      SearchResults cold;
      ASSERT_TRUE(RunSearch(query, {}, pages, load, nullptr, &cold));
      EXPECT_EQ(warm.titles, cold.titles);
      EXPECT_EQ(warm.keys, cold.keys);
    }
    viewer.Exit();
    EXPECT_FALSE(context.Filling());
  }
}

}  // namespace
}  // namespace qb
