// The search dialog over real e-books: each test builds a book file, starts
// it with CEBookApp (a shell without windows), and drives the dialog the way
// a reader does: typing into the search field, ticking the check boxes,
// pressing Search, double-clicking a result.
#include "viewer/ui/search/search_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/gtk/gtk_prompt.h"
#include "common/gtk/widget_tree.h"
#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"
#include "tests/search_dialog/gui_support.h"
#include "tests/viewer/book_builder.h"
#include "viewer/book/ebook_app.h"
#include "viewer/search/history_list.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Start-up without windows: the dialog needs the book, not the frame.
class WindowlessShell : public ViewerShell {
 public:
  // Every override reports success or does nothing, so InitInstance goes through start-up with no
  // scheme registered and no main window created.
  bool RegisterScheme() override { return true; }
  void UnregisterScheme() override {}
  bool CreateMainWindow() override { return true; }
  // With no window to measure, the main window reports 800 by 600 and the screen 1280 by 1024.
  WindowRect MainWindowRect() override { return {0, 0, 800, 600}; }
  WindowRect ScreenRect() override { return {0, 0, 1280, 1024}; }
  void MoveMainWindow(const WindowRect&) override {}
  void ShowMainWindow(bool) override {}
};

// inSequence is passed to BookBuilder::Add; searchable becomes the file's flag, and the cases
// below never list a page with it false (style.css, hidden.html).
struct Page {
  const char* name;
  const char* html;
  bool inSequence;
  bool searchable;
};

// The test book, in page-list order. "cat" stands as a whole word in Home
// (before a full stop), in Loud Page (in capitals) and in FAQ; inside other
// words in Cats ("cats") and Code ("cat_name").
const Page kPages[] = {
    {"index.html", "<html><head><title>Home</title></head><body><p>The keeper keeps a cat.</p>",
     true, true},
    {"chapter1/cats.html", "<title>Cats</title><p>Many cats live here, and one dog.</p>", true,
     true},
    {"style.css", "p { color: black } /* cat dog */", false, false},
    {"chapter2/code.html", "<title>Code</title><p>the variable cat_name</p>", true, true},
    {"chapter3/loud.html",
     "<HTML><HEAD><TITLE>Loud Page</TITLE></HEAD><BODY>THE CAT AND THE DOG</BODY></HTML>", true,
     true},
    {"untitled.html", "<p>a dog without a title</p>", true, true},
    {"hidden.html", "<title>Hidden</title><p>cat dog</p>", true, false},
    {"ebookhelp/faq.html", "<title>FAQ</title><p>Questions about the cat</p>", false, true},
};
// Eight entries in kPages minus style.css and hidden.html, which are not searchable; after a full
// search the text cache holds this many pages.
constexpr size_t kReadablePages = 6;  // searchable ones

class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    // The generated 300000-byte file is what Start passes to BuildEBook; the book is then opened
    // in this process by CEBookApp, never run.
    test::Bytes stub(300000);
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7);
    test::WriteFileBytes(stub_, stub);
    for (const Page& page : kPages) {
      // Pages go in kPages order, which is the order results are listed in; the searchable flag is
      // set on the entry just added, hence files.back().
      builder_.Add(page.name, page.html, page.inSequence);
      builder_.files.back().searchable = page.searchable ? 1 : 0;
    }
  }
  // Runs even when a test stopped early or never called Start: Stop checks app_ before exiting it.
  void TearDown() override { Stop(); }

  // Builds the book and starts it; the dialog context lives as the viewer's
  // does, from start-up to exit.
  void Start(bool temporaryFolder = false) {
    builder_.settings.extractFromMemory = temporaryFolder ? 1 : 0;
    // The book file is built on the first Start only, so a Stop then Start reopens the same book.
    if (!fs::exists(book_)) builder_.BuildEBook(stub_, book_);
    app_ = std::make_unique<CEBookApp>(book_);
    ASSERT_TRUE(app_->InitInstance(shell_));
    // Confirms the book started in the mode asked for.
    ASSERT_EQ(app_->pages.ExtractFromMemory(), temporaryFolder);
    // The context is built over *app_ only after InitInstance has succeeded.
    context_ = std::make_unique<SearchDialogContext>(*app_);
  }
  // Exit, as when the reader closes the book.
  void Stop() {
    // The context, built over the app, goes before the app exits; ExitInstance runs only if Start
    // got as far as creating the app.
    context_.reset();
    if (app_) app_->ExitInstance(shell_);
    app_.reset();
  }

  std::unique_ptr<SearchDialog> OpenDialog() {
    // Show returns without waiting for the reader; WaitUntilShown pumps the loop until the window
    // is mapped with a real height, so row areas that clicks are aimed at exist.
    auto dialog = std::make_unique<SearchDialog>(nullptr, *context_);
    dialog->Show();
    EXPECT_TRUE(test::WaitUntilShown(GTK_WIDGET(dialog->Dialog())));
    return dialog;
  }

  // Types text, sets the check boxes and presses Search.
  static Rows Search(SearchDialog& dialog, const std::string& text, bool wholeWords = false,
                     bool matchCase = false) {
    gtk_entry_set_text(dialog.SearchEntry(), text.c_str());
    // Both check boxes are set on every call so a case's flags never carry over from the previous
    // search.
    gtk_toggle_button_set_active(dialog.WholeWordsCheck(), wholeWords);
    gtk_toggle_button_set_active(dialog.MatchCaseCheck(), matchCase);
    // The search has run by the time the click returns: the rows are read straight after it.
    gtk_button_clicked(dialog.SearchButton());
    return dialog.ResultTitles();
  }

  // The key of a page: its name, or in temporary-folder mode the file URL
  // of its extracted copy (help pages stay in memory).
  std::string KeyOf(const std::string& name) const {
    if (app_->pages.ExtractFromMemory() && !IsHelpEntry(name))
      return app_->tempFolder.FileUrl(name);
    return name;
  }

  std::string Stored(const std::string& name) const {
    // The history as stored in the app's profile, under the same HistoryCombo names the combo test
    // uses.
    return app_->Profile().GetString(kSearchHistorySection, name, "<missing>");
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  WindowlessShell shell_;
  test::BookBuilder builder_;
  std::string stub_ = sandbox_.File("stub");
  std::string book_ = sandbox_.File("book");
  std::unique_ptr<CEBookApp> app_;
  std::unique_ptr<SearchDialogContext> context_;
};

// Both ways of serving pages: from memory, and from the temporary folder.
class SearchDialogModeTest : public SearchDialogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SearchDialogModeTest, ListsMatchingTitlesInPageOrderForEachQueryAndCheckBox) {
  Start(GetParam());
  // Words side by side must all appear: "cat dog" keeps Cats and Loud Page, the only pages with
  // both, Home having no dog; "or" widens and brackets group, so "(cat or dog) keeper" leaves
  // Home. A page without a title is listed by its name, untitled.html.
  struct Case {
    const char* text;
    bool wholeWords;
    bool matchCase;
    // Whole words drops Cats and Code, where cat sits inside "cats" and "cat_name"; with match
    // case, "CAT" is found only in Loud Page. A blank query lists all six searchable pages.
    Rows titles;
  } cases[] = {
      {"cat", false, false, {"Home", "Cats", "Code", "Loud Page", "FAQ"}},
      {"cat", true, false, {"Home", "Loud Page", "FAQ"}},
      {"CAT", false, false, {"Home", "Cats", "Code", "Loud Page", "FAQ"}},
      {"CAT", false, true, {"Loud Page"}},
      {"cat", false, true, {"Home", "Cats", "Code", "FAQ"}},
      {"cat dog", false, false, {"Cats", "Loud Page"}},
      {"cat dog", true, false, {"Loud Page"}},
      {"cat or dog", false, false, {"Home", "Cats", "Code", "Loud Page", "untitled.html", "FAQ"}},
      {"(cat or dog) keeper", false, false, {"Home"}},
      {"   ", false, false, {"Home", "Cats", "Code", "Loud Page", "untitled.html", "FAQ"}},
  };
  auto dialog = OpenDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' whole words " + std::to_string(c.wholeWords) +
                 " match case " + std::to_string(c.matchCase));
    EXPECT_EQ(Search(*dialog, c.text, c.wholeWords, c.matchCase), c.titles);
    // The context holds the same titles as the rows, with one key for each.
    EXPECT_EQ(context_->results.titles, c.titles);
    ASSERT_EQ(context_->results.keys.size(), c.titles.size());
  }
  EXPECT_TRUE(prompt_.messages.empty());
  // No search in the loop closed the dialog or raised a message.
  EXPECT_FALSE(dialog->Finished());
  // Every searchable page was read once and kept for the rest of the run.
  EXPECT_EQ(context_->TextCache().Pages(), kReadablePages);
}

TEST_P(SearchDialogModeTest, DoubleClicksOpenResultsInTurnWithTheirAddressesAndTheTypedText) {
  Start(GetParam());
  struct Case {
    const char* text;
    const char* title;
    const char* page;
  } cases[] = {{"Cat Dog", "Loud Page", "chapter3/loud.html"},
               {"(cat or dog) keeper", "Home", "index.html"},
               {"questions", "FAQ", "ebookhelp/faq.html"}};
  // One dialog for all of them: it stays open after each result.
  auto dialog = OpenDialog();
  std::vector<SearchChoice> opened;
  // Each opened result is collected here; the dialog itself stays open.
  dialog->onOpen = [&opened](const SearchChoice& choice) { opened.push_back(choice); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Rows rows = Search(*dialog, c.text);
    auto row = std::find(rows.begin(), rows.end(), c.title);
    ASSERT_NE(row, rows.end());
    size_t before = opened.size();
    // The row index comes from the titles the search returned; ClickRow sends two press and
    // release pairs, which the tree view takes as a double-click.
    test::ClickRow(dialog->ResultsView(), static_cast<int>(row - rows.begin()), 2);
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_FALSE(dialog->Finished());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog->Dialog())));
    EXPECT_EQ(dialog->ResultTitles(), rows);  // the list stays for the next one
    const SearchChoice& choice = opened.back();
    EXPECT_EQ(choice.key, KeyOf(c.page));
    // Extracted pages open from their files; help pages and every page in
    // memory mode through the e-book: scheme.
    std::string url = KeyOf(c.page) == c.page ? EBookUrl(c.page) : KeyOf(c.page);
    EXPECT_EQ(choice.url, url);
    // searchText keeps the text as typed, case and all, e.g. "Cat Dog".
    EXPECT_EQ(choice.searchText, c.text);
    ASSERT_TRUE(dialog->Choice().has_value());
    EXPECT_EQ(dialog->Choice()->key, choice.key);
  }
}

// Names the two instances Memory and TemporaryFolder instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, SearchDialogModeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TemporaryFolder" : "Memory";
                         });

TEST_F(SearchDialogTest, NothingFoundAndQueriesThatDoNotParseSaySoAndListNothing) {
  Start();
  // "cAT" with match case finds nothing, as the pages hold only "cat" and "CAT"; an open bracket
  // left unclosed and a stray close bracket each fail to parse with their own message.
  struct Case {
    const char* text;
    bool matchCase;
    const char* message;
  } cases[] = {{"zebra", false, "The search item was not found."},
               {"cAT", true, "The search item was not found."},
               {"(cat or dog", false, "Close bracket expected"},
               {"cat)", false, "Syntax error"}};
  auto dialog = OpenDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a filled list, showing that a failed search empties it rather than
    // leaving the old rows.
    ASSERT_FALSE(Search(*dialog, "cat").empty());
    // Only the message raised by this case's search is counted.
    prompt_.messages.clear();
    EXPECT_EQ(Search(*dialog, c.text, false, c.matchCase), Rows{});
    EXPECT_TRUE(context_->results.keys.empty());
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text, c.message);
    // Each failure shows one message with a single OK button.
    EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::kOk);
  }
  EXPECT_FALSE(dialog->Finished());
}

TEST_F(SearchDialogTest, EmptySearchTextDoesNothing) {
  Start();
  auto dialog = OpenDialog();
  Rows before = Search(*dialog, "dog");
  ASSERT_FALSE(before.empty());
  // Empty text runs no search: rows, context results and history stay as the "dog" search left
  // them, and no message appears.
  EXPECT_EQ(Search(*dialog, ""), before);
  EXPECT_EQ(context_->results.titles, before);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(dialog->History().Rows(), Rows{"dog"});
}

TEST_F(SearchDialogTest, EnterInTheSearchFieldSearchesAndEnterOnAResultOpensIt) {
  Start();
  auto dialog = OpenDialog();
  gtk_entry_set_text(dialog->SearchEntry(), "dog");
  // Return must reach the entry, so it takes focus first; PressKey also sends a focus-in so the
  // window accepts keys.
  gtk_widget_grab_focus(GTK_WIDGET(dialog->SearchEntry()));
  test::PressKey(GTK_WINDOW(dialog->Dialog()), GDK_KEY_Return);
  // The default button gives way under the key, then clicks.
  ASSERT_TRUE(test::WaitUntil([&] { return !dialog->ResultTitles().empty(); }));
  // The three searchable pages that contain "dog".
  ASSERT_EQ(dialog->ResultTitles(), (Rows{"Cats", "Loud Page", "untitled.html"}));
  ASSERT_FALSE(dialog->Finished());

  // Row 2 is untitled.html; the cursor is put on it and the view focused so that Return activates
  // that row.
  GtkTreePath* path = gtk_tree_path_new_from_indices(2, -1);
  gtk_tree_view_set_cursor(dialog->ResultsView(), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  gtk_widget_grab_focus(GTK_WIDGET(dialog->ResultsView()));
  test::PressKey(GTK_WINDOW(dialog->Dialog()), GDK_KEY_Return);
  ASSERT_TRUE(test::WaitUntil([&] { return dialog->Choice().has_value(); }));
  EXPECT_FALSE(dialog->Finished());
  EXPECT_EQ(dialog->Choice()->key, "untitled.html");
  // This test runs in memory mode, so the untitled page opens by its name through the e-book
  // scheme.
  EXPECT_EQ(dialog->Choice()->url, "e-book:///untitled.html");
  EXPECT_EQ(dialog->Choice()->searchText, "dog");
}

TEST_F(SearchDialogTest, CancelAndEscapeCloseWithoutAChoiceAndTheResultsOutliveTheDialog) {
  Start();
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->ResultTitles(), Rows{});  // each dialog opens empty
    ASSERT_EQ(Search(*dialog, "dog").size(), 3u);
    if (escape) {
      test::PressKey(GTK_WINDOW(dialog->Dialog()), GDK_KEY_Escape);
    } else {
      gtk_button_clicked(dialog->CancelButton());
    }
    // Once finished, the window is gone, Dialog() gives null and no choice was made.
    EXPECT_TRUE(dialog->Finished());
    EXPECT_EQ(dialog->Dialog(), nullptr);
    EXPECT_FALSE(dialog->Choice().has_value());
    EXPECT_EQ(context_->results.titles, (Rows{"Cats", "Loud Page", "untitled.html"}));
  }
}

TEST_F(SearchDialogTest, HistoryMovesRepeatsToTheTopKeepsTenAndSurvivesARestart) {
  Start();
  {
    auto dialog = OpenDialog();
    // "  CAT " is trimmed to "CAT" and takes the place of "cat", which it matches ignoring case,
    // so three searches leave two rows.
    for (const char* text : {"cat", "dog", "  CAT "}) Search(*dialog, text);
    // The same text in another case moves to the top in its new form.
    EXPECT_EQ(dialog->History().Rows(), (Rows{"CAT", "dog"}));
    EXPECT_EQ(dialog->History().Text(), "CAT");
  }
  // Read after the dialog was destroyed at the end of the block above.
  EXPECT_EQ(Stored("HistoryCombo0"), "CAT");
  EXPECT_EQ(Stored("HistoryCombo1"), "dog");
  EXPECT_EQ(Stored("HistoryCombo"), "CAT");

  // A restart reopens the same book; the history is loaded back from the profile.
  Stop();
  Start();
  {
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->History().Rows(), (Rows{"CAT", "dog"}));
    EXPECT_EQ(dialog->History().Text(), "CAT");
    // Picking a row from the drop-down and searching moves it up.
    gtk_combo_box_set_active(GTK_COMBO_BOX(dialog->SearchCombo()), 1);
    EXPECT_EQ(gtk_entry_get_text(dialog->SearchEntry()), std::string("dog"));
    gtk_button_clicked(dialog->SearchButton());
    EXPECT_EQ(dialog->ResultTitles(), (Rows{"Cats", "Loud Page", "untitled.html"}));
    EXPECT_EQ(dialog->History().Rows(), (Rows{"dog", "CAT"}));
    // Ten new words push dog and CAT out of a history that keeps ten.
    for (int i = 1; i <= 10; ++i) Search(*dialog, "word" + std::to_string(i));
  }
  Rows newestTen = {"word10", "word9", "word8", "word7", "word6",
                    "word5",  "word4", "word3", "word2", "word1"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Stored("HistoryCombo" + std::to_string(i)), newestTen[i]);
  // Only indices 0 to 9 exist.
  EXPECT_EQ(Stored("HistoryCombo10"), "<missing>");

  Stop();
  Start();
  auto dialog = OpenDialog();
  EXPECT_EQ(dialog->History().Rows(), newestTen);
  EXPECT_EQ(dialog->History().Text(), "word10");
}

TEST_F(SearchDialogTest, APastedLineBreakNeverReachesTheSettings) {
  Start();
  auto dialog = OpenDialog();
  Search(*dialog, "bird");
  // The viewer's other settings come after the history in the file.
  ASSERT_TRUE(app_->Profile().WriteString("Options", "LastPageViewed", "3"));

  // Pasting is asynchronous, hence the wait below; only "dog", the text before the line break,
  // reaches the entry.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "dog\ncat", -1);
  gtk_entry_set_text(dialog->SearchEntry(), "");
  g_signal_emit_by_name(dialog->SearchEntry(), "paste-clipboard");
  ASSERT_TRUE(test::WaitUntil([&] { return *gtk_entry_get_text(dialog->SearchEntry()) != 0; }));
  EXPECT_EQ(gtk_entry_get_text(dialog->SearchEntry()), std::string("dog"));
  gtk_button_clicked(dialog->SearchButton());
  Search(*dialog, "cat");

  EXPECT_EQ(Stored("HistoryCombo0"), "cat");
  EXPECT_EQ(Stored("HistoryCombo1"), "dog");
  EXPECT_EQ(Stored("HistoryCombo2"), "bird");
  // The Options value written after the history is untouched by the later history writes.
  EXPECT_EQ(app_->Profile().GetString("Options", "LastPageViewed", "<missing>"), "3");
}

TEST_F(SearchDialogTest, TemporaryFolderPagesAreReadFromTheirFilesAndHelpFromMemory) {
  Start(true);
  // The page as it lies in the folder is what the reader sees, and so what
  // the search reads.
  GCharPtr path(g_filename_from_uri(KeyOf("chapter1/cats.html").c_str(), nullptr, nullptr));
  ASSERT_TRUE(path);
  ASSERT_TRUE(fs::exists(path.get()));
  test::WriteFileText(path.get(), "<title>Cats on disk</title><p>a giraffe</p>");
  // Help pages are not extracted, so FAQ can only come from memory.
  EXPECT_FALSE(fs::exists(app_->tempFolder.FolderPath() + "ebookhelp/faq.html"));

  auto dialog = OpenDialog();
  EXPECT_EQ(Search(*dialog, "giraffe"), Rows{"Cats on disk"});
  EXPECT_EQ(Search(*dialog, "questions"), Rows{"FAQ"});
}

TEST_F(SearchDialogTest, MemoryModeSearchesPagesAsServedWithTheirReplacements) {
  // Replacements apply to pages as served: Code's "cat_name" becomes "zebra_name".
  builder_.replacements = {{"cat_name", "zebra_name"}};
  Start();
  auto dialog = OpenDialog();
  EXPECT_EQ(Search(*dialog, "zebra"), Rows{"Code"});
  // With whole words, the same three titles as without replacements.
  EXPECT_EQ(Search(*dialog, "cat", true), (Rows{"Home", "Loud Page", "FAQ"}));
}

TEST_F(SearchDialogTest, TitlesInAnotherEncodingAreListedReadably) {
  // The title holds a byte that is not valid UTF-8 on its own.
  builder_.Add("latin1.html", "<title>Caf\xe9 Menu</title><p>espresso</p>");
  Start();
  auto dialog = OpenDialog();
  // The row shows what can be shown; the result keeps the page's bytes.
  EXPECT_EQ(Search(*dialog, "espresso"), Rows{"Caf\xEF\xBF\xBD Menu"});
  // The context keeps the title's raw bytes; only the row text is changed for display.
  EXPECT_EQ(context_->results.titles, Rows{"Caf\xe9 Menu"});
}

TEST_F(SearchDialogTest, CharacterReferencesAreListedAndSearchedAsTheBrowserShowsThem) {
  builder_.Add("guide.html",
               "<title>Index &#8212; Guide</title><p>caf&eacute; cr&#xE8;me &amp; tea</p>");
  // "&copy" without its semicolon is still replaced, as browsers do for that entity.
  builder_.Add("menu.html", "<title>Menu &hellip; &copy 2024</title><p>caf&#233;</p>");
  Start();
  auto dialog = OpenDialog();
  EXPECT_EQ(Search(*dialog, "caf\u00E9"), (Rows{"Index \u2014 Guide", "Menu \u2026 \u00A9 2024"}));
  // Found only because "&amp;" and "&#xE8;" became characters before the text was searched.
  EXPECT_EQ(Search(*dialog, "cr\u00E8me & tea"), Rows{"Index \u2014 Guide"});
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(SearchDialogTest, MessagesOfAGtkPromptAppearOverTheSearchDialog) {
  Start();
  // Messages now go through a real GTK message dialog instead of the scripted prompt.
  GtkPrompt gtkPrompt;
  ScopedPrompt scoped(&gtkPrompt);
  auto dialog = OpenDialog();

  // The message box runs its own loop inside the search; answer it from
  // there, noting what it showed and over which window.
  struct Seen {
    bool shown = false;
    std::string text;
    GtkWindow* parent = nullptr;
    int ticks = 0;
  } seen;
  // The timer fires inside the message dialog's own loop, polling every 20 ms for up to 500 ticks.
  guint timer = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* out = static_cast<Seen*>(data);
        for (GtkWindow* window : test::ShownToplevels(GTK_TYPE_MESSAGE_DIALOG)) {
          out->shown = true;
          out->parent = gtk_window_get_transient_for(window);
          gchar* text = nullptr;
          g_object_get(window, "text", &text, nullptr);
          out->text = text != nullptr ? text : "";
          g_free(text);
          // Answering OK ends the message's loop so that Search can return.
          gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
        }
        return ++out->ticks < 500 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      &seen);
  Search(*dialog, "zebra");
  // At 500 ticks the source has already removed itself, and removing it again would warn.
  if (seen.ticks < 500) g_source_remove(timer);

  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, "The search item was not found.");
  // The message is transient for the search dialog, so it shows over it.
  EXPECT_EQ(seen.parent, GTK_WINDOW(dialog->Dialog()));
  EXPECT_FALSE(dialog->Finished());
  EXPECT_EQ(&CurrentPrompt(), &gtkPrompt);  // put back after the message
}

// Finds a button by its label inside widget.
GtkButton* FindButton(GtkWidget* widget, const std::string& label) {
  // Matches on the label text; null when no button carries it.
  GtkWidget* button = FindWidget(widget, [&label](GtkWidget* w) {
    const char* text = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
    return text != nullptr && label == text;
  });
  return button != nullptr ? GTK_BUTTON(button) : nullptr;
}

TEST_F(SearchDialogTest, RunSearchDialogOpensResultsUntilTheDialogIsClosed) {
  Start();
  // A shown top-level window is the parent handed to RunSearchDialog.
  GtkWidget* mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(mainWindow);

  // What the reader does while the dialog runs; the last step closes it.
  struct Reader {
    const char* text;
    bool open;  // double-click the second row before Cancel
    // ticks counts polls towards the time limit; acted records that the steps ran; parent notes
    // what the dialog was transient for.
    int ticks = 0;
    bool acted = false;
    GtkWindow* parent = nullptr;
  };
  // Polled every 20 ms; acts once, on the first shown dialog, then removes itself.
  auto act = [](gpointer data) -> gboolean {
    auto* reader = static_cast<Reader*>(data);
    std::vector<GtkWindow*> dialogs = test::ShownToplevels(GTK_TYPE_DIALOG);
    if (!dialogs.empty() && !reader->acted) {
      GtkWidget* dialog = GTK_WIDGET(dialogs[0]);
      // A dialog not yet mapped is left for the next tick.
      if (!gtk_widget_get_mapped(dialog)) return G_SOURCE_CONTINUE;
      reader->acted = true;
      reader->parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
      GtkWidget* entry = test::FindDescendant(dialog, GTK_TYPE_ENTRY);
      gtk_entry_set_text(GTK_ENTRY(entry), reader->text);
      gtk_button_clicked(FindButton(dialog, "Search"));
      if (reader->open) {
        auto* view = GTK_TREE_VIEW(test::FindDescendant(dialog, GTK_TYPE_TREE_VIEW));
        // The dog results are Cats, Loud Page, untitled.html: row 1 is Loud Page, as checked
        // below.
        GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
        gtk_tree_view_row_activated(view, path, gtk_tree_view_get_column(view, 0));
        gtk_tree_path_free(path);
      }
      // Cancel closes the dialog and ends RunSearchDialog's run.
      gtk_button_clicked(FindButton(dialog, "Cancel"));
      return G_SOURCE_REMOVE;
    }
    // Never block the test for good: after 10 s the dialog goes.
    if (++reader->ticks < 500) return G_SOURCE_CONTINUE;
    for (GtkWindow* window : dialogs) gtk_widget_destroy(GTK_WIDGET(window));
    return G_SOURCE_REMOVE;
  };

  std::vector<SearchChoice> opened;
  auto open = [&opened](const SearchChoice& choice) { opened.push_back(choice); };
  Reader opens{"dog", true};
  g_timeout_add(20, act, &opens);
  // True for this run, where a result was opened; false below, where the reader only searched and
  // cancelled.
  ASSERT_TRUE(RunSearchDialog(GTK_WINDOW(mainWindow), *context_, open));
  EXPECT_TRUE(opens.acted);
  // The dialog is made transient for the window passed in.
  EXPECT_EQ(opens.parent, GTK_WINDOW(mainWindow));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].key, "chapter3/loud.html");
  EXPECT_EQ(opened[0].url, "e-book:///chapter3/loud.html");
  EXPECT_EQ(opened[0].searchText, "dog");

  Reader cancels{"cat", false};
  g_timeout_add(20, act, &cancels);
  EXPECT_FALSE(RunSearchDialog(GTK_WINDOW(mainWindow), *context_, open));
  EXPECT_TRUE(cancels.acted);
  EXPECT_EQ(opened.size(), 1u);
  // The cat search's five titles stay in the context after the dialog is gone.
  EXPECT_EQ(context_->results.titles.size(), 5u);
  gtk_widget_destroy(mainWindow);
}

TEST_F(SearchDialogTest, SearchesTheSampleBook) {
  // kPages gives way to four pages read from the sample book folder.
  builder_.files.clear();
  for (const char* name :
       {"index.html", "chapter1/intro.html", "chapter2/tides.html", "chapter3/stars.html"}) {
    test::Bytes html = test::ReadFileBytes(std::string(QB_SAMPLE_BOOK_DIR) + "/" + name);
    // An empty read means the sample file was not found.
    ASSERT_FALSE(html.empty()) << name;
    builder_.Add(name, std::string(html.begin(), html.end()));
  }
  Start();
  auto dialog = OpenDialog();
  EXPECT_EQ(Search(*dialog, "fog or north"),
            (Rows{"The Light and its Keeper", "Stars for the Night Watch"}));
  EXPECT_EQ(Search(*dialog, "Keeper", true, true),
            (Rows{"The Lighthouse Keeper's Handbook", "The Light and its Keeper"}));
  Rows rows = Search(*dialog, "keeper tides", true);
  EXPECT_EQ(rows, (Rows{"The Lighthouse Keeper's Handbook", "The Light and its Keeper",
                        "Reading the Tides"}));
  // Row 2 is "Reading the Tides"; in memory mode its url uses the e-book scheme.
  test::ClickRow(dialog->ResultsView(), 2, 2);
  ASSERT_TRUE(dialog->Choice().has_value());
  EXPECT_EQ(dialog->Choice()->url, "e-book:///chapter2/tides.html");
}

}  // namespace
}  // namespace qb
