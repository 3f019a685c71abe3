// The search dialog: "Search for:" with the history combo, the
// check boxes "Match whole words only" and "Match case", the results list,
// Search (the default button) and Cancel. Search runs the search over the
// book (narrowed by the book's search index when it has one) and lists the
// matching pages in page-list order, each with its title, its number of
// hits and a line of context around the first hit, the hit words marked;
// the Hits column header sorts by hits, and the count of pages found
// stands under the list. A double-click on a row (or Enter on the selected
// one) hands the page and the search text to the caller's open function,
// and the dialog stays open so that the reader can open one result after
// another. Next hit, Previous hit, F3 and Shift+F3 hand the step to the
// caller's step function. Cancel, Escape or the close box end it.
//
// How the viewer's Search command uses it: the viewer makes one
// SearchDialogContext after start-up and keeps it for its whole run (it holds
// the page text cache and the last results). The command clears the
// application's highlight flag, then calls
//
//   RunSearchDialog(mainWindow, searchContext, [](const SearchChoice& choice) {
//     // highlight text = choice.searchText, highlight flag set,
//     // then the page view navigates to choice.url
//   });
//
// and every HTML page loaded afterwards highlights the text of the result
// opened last.
// Messages ("The search item was not found.", the parser's message for a
// query that does not parse) go to CurrentPrompt(); a GtkPrompt shows them
// over the search dialog.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/ui/search/history_combo.h"
#include "viewer/ui/search/search_context.h"

namespace qb {

// The result the reader opened.
struct SearchChoice {
  // The page-map key of the page (its name, or in temporary-folder mode the
  // file URL of its extracted copy).
  std::string key;
  // Where to navigate: "e-book:///" followed by the key, or the file URL.
  std::string url;
  // The text of the search that listed the page, as typed (not lowered,
  // connectives and brackets included): the text to highlight.
  std::string searchText;
};

// Opens a result in the page view.
using OpenResultFunction = std::function<void(const SearchChoice& choice)>;
// Steps to the next (forward) or previous hit across the listed pages.
using StepHitFunction = std::function<void(bool forward)>;

class SearchDialog {
 public:
  // Builds the dialog over parent (may be null), loads the history from the
  // book's settings and shows no results. Not shown yet.
  SearchDialog(GtkWindow* parent, SearchDialogContext& context);
  // Destroys the dialog if it is still open.
  ~SearchDialog();
  SearchDialog(const SearchDialog&) = delete;
  SearchDialog& operator=(const SearchDialog&) = delete;

  // Shows the dialog and returns at once; the caller runs the main loop and
  // watches Finished().
  void Show();
  // Shows the dialog modally and returns once it is finished: true when a
  // result was opened meanwhile (the last one is Choice()).
  bool Run();

  // Called with each result the reader opens; the dialog stays open.
  OpenResultFunction onOpen;
  // Called by Next hit, Previous hit, F3 and Shift+F3 while results are
  // listed; context.steps and context.listOrder say where to go.
  StepHitFunction onStep;

  // The dialog has ended: it was cancelled or closed. The window is gone by
  // then.
  bool Finished() const { return finished; }
  // The result opened last; empty while none has been.
  const std::optional<SearchChoice>& Choice() const { return choice; }

  // What is on screen.
  std::vector<std::string> ResultTitles() const;
  struct ResultRow {
    std::string title;
    int hits = 0;
    // The title and context line as Pango markup (ResultMarkup).
    std::string markup;
  };
  // The rows in the order shown (page order, or by hits once the reader
  // has sorted so).
  std::vector<ResultRow> ResultRows() const;
  // "N pages found" under the list; empty before the first search.
  std::string CountText() const;
  // The history combo; only while the dialog is open.
  const CHistoryCombo& History() const { return *history; }

  // The widgets, for the program and for tests that act as a reader does.
  // Null once Finished().
  GtkDialog* Dialog() const { return dialog; }
  GtkComboBoxText* SearchCombo() const { return combo; }
  GtkEntry* SearchEntry() const { return entry; }
  GtkToggleButton* WholeWordsCheck() const { return wholeWords; }
  GtkToggleButton* MatchCaseCheck() const { return matchCase; }
  GtkButton* SearchButton() const { return searchButton; }
  GtkButton* CancelButton() const { return cancelButton; }
  GtkTreeView* ResultsView() const { return resultsView; }
  GtkButton* NextHitButton() const { return nextHitButton; }
  GtkButton* PreviousHitButton() const { return previousHitButton; }

 private:
  static void SearchClickedCb(GtkButton* button, SearchDialog* self);
  static void CancelClickedCb(GtkButton* button, SearchDialog* self);
  static void RowActivatedCb(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                             SearchDialog* self);
  static void ResponseCb(GtkDialog* dialog, int response, SearchDialog* self);
  static void NextHitClickedCb(GtkButton* button, SearchDialog* self);
  static void PreviousHitClickedCb(GtkButton* button, SearchDialog* self);
  static void RowsReorderedCb(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter,
                              gpointer order, SearchDialog* self);
  static gboolean KeyPressCb(GtkWidget* widget, GdkEventKey* event, SearchDialog* self);
  static void DestroyCb(GtkWidget* widget, SearchDialog* self);

  // The search run that the Search button starts.
  void Search();
  // Opens the result in the given row (double-click or Enter on it) through
  // onOpen. False when there is no such row.
  bool OpenResult(int row);
  void SetWaitCursor(bool wait);
  void ShowResults(const SearchResults& results);
  // Hands the rows' order on screen to the context, for stepping.
  void TakeListOrder();
  void StepHit(bool forward);
  // Why nothing was listed: the parser's message for a query that does not
  // parse, else "The search item was not found.".
  std::string NothingFoundMessage() const;
  void Finish();

  SearchDialogContext& context;
  GtkDialog* dialog = nullptr;
  GtkComboBoxText* combo = nullptr;
  GtkEntry* entry = nullptr;
  GtkToggleButton* wholeWords = nullptr;
  GtkToggleButton* matchCase = nullptr;
  GtkButton* searchButton = nullptr;
  GtkButton* cancelButton = nullptr;
  GtkTreeView* resultsView = nullptr;
  GtkListStore* resultsStore = nullptr;
  GtkLabel* resultsCount = nullptr;
  GtkButton* nextHitButton = nullptr;
  GtkButton* previousHitButton = nullptr;
  std::unique_ptr<CHistoryCombo> history;

  // The text and options of the last search run.
  std::string searchText;
  SearchOptions options;
  // Set while a search runs: the wait cursor is up.
  bool searching = false;
  bool finished = false;
  std::optional<SearchChoice> choice;
};

// A result row's text: the page's title in bold over its context line,
// hit words marked.
std::string ResultMarkup(const std::string& title, const std::vector<SnippetPart>& snippet);
// The count under the results: "1 page found", "N pages found".
std::string PagesFoundText(size_t count);

// Runs the search dialog modally over parent until the reader closes it,
// calling open with each result the reader opens. True when one was.
bool RunSearchDialog(GtkWindow* parent, SearchDialogContext& context,
                     const OpenResultFunction& open, const StepHitFunction& step = nullptr);

}  // namespace qb
