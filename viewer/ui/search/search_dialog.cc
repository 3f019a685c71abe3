/*
 * Runs the book's search dialog. The constructor builds the dialog from a bundled .ui resource and
 * loads the search history. Search reads the query, saves the history, reads the context's pages
 * through its text cache and lists the matching titles. Activating a row records a SearchChoice
 * and answers ACCEPT. Run spins the main loop until Finish or DestroyCb sets finished. DestroyCb
 * nulls every widget pointer, so the destructor and SetWaitCursor check dialog, and ResultTitles
 * checks resultsStore, before touching GTK.
 */
#include "viewer/ui/search/search_dialog.h"

#include "common/gtk/gobject_ptr.h"
#include "common/gtk/gtk_prompt.h"
#include "viewer/payload/ebook_app.h"
#include "viewer/search/history_list.h"
#include "viewer/search/user_query_parser.h"
#include "viewer/ui/search/search_resources.h"

namespace qb {

namespace {

constexpr char kDialogResource[] = "/org/quillbind/viewer/search/search_dialog.ui";

enum ResultColumn { kTitleColumn = 0, kKeyColumn = 1 };

// The dialog's resources are registered by hand: a constructor in a static
// library's object would be dropped by the linker when nothing else in that
// object is used.
void RegisterResources() {
  // The static's initialiser runs once per process, so the resource is registered only on the
  // first construction. The comma expression gives the static its true value.
  static const bool registered = (qb_search_ui_register_resource(), true);
  (void)registered;
}

template <typename T>
T* BuilderObject(GtkBuilder* builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder, id);
  // The ids are those of our own .ui file: a missing one is a build fault.
  g_assert(object != nullptr);
  return reinterpret_cast<T*>(object);
}

// Page titles are bytes from the book; a list row needs UTF-8.
std::string DisplayText(const std::string& text) {
  // g_utf8_make_valid replaces invalid byte sequences, so a title of any bytes yields a string
  // that GTK accepts.
  GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid.get();
}

// While a message is up over the search dialog, a GTK prompt puts it over
// the dialog rather than over the main window behind it. Other prompts
// (scripted, console) are left as they are.
class DialogPromptScope {
 public:
  explicit DialogPromptScope(GtkWindow* dialog) {
    // Only a GTK prompt is replaced. When another kind is current, the scope leaves it alone, and
    // the destructor restores nothing.
    if (dynamic_cast<GtkPrompt*>(&CurrentPrompt()) == nullptr) return;
    prompt.SetParent(dialog);
    previous = SetCurrentPrompt(&prompt);
    installed = true;
  }
  ~DialogPromptScope() {
    if (installed) SetCurrentPrompt(previous);
  }
  DialogPromptScope(const DialogPromptScope&) = delete;
  DialogPromptScope& operator=(const DialogPromptScope&) = delete;

 private:
  GtkPrompt prompt;
  Prompt* previous = nullptr;
  bool installed = false;
};

}  // namespace

SearchDialog::SearchDialog(GtkWindow* parent, SearchDialogContext& context) : context(context) {
  RegisterResources();
  GObjectPtr<GtkBuilder> builder = TakeObject(gtk_builder_new_from_resource(kDialogResource));
  dialog = BuilderObject<GtkDialog>(builder.get(), "search_dialog");
  combo = BuilderObject<GtkComboBoxText>(builder.get(), "search_combo");
  entry = BuilderObject<GtkEntry>(builder.get(), "search_entry");
  wholeWords = BuilderObject<GtkToggleButton>(builder.get(), "whole_words_check");
  matchCase = BuilderObject<GtkToggleButton>(builder.get(), "match_case_check");
  searchButton = BuilderObject<GtkButton>(builder.get(), "search_button");
  cancelButton = BuilderObject<GtkButton>(builder.get(), "cancel_button");
  resultsView = BuilderObject<GtkTreeView>(builder.get(), "results_view");
  resultsStore = BuilderObject<GtkListStore>(builder.get(), "results_store");
  // The dialog lives on after the builder goes (GTK keeps toplevels until
  // they are destroyed); the store lives as long as the view that shows it.

  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_default(GTK_WINDOW(dialog), GTK_WIDGET(searchButton));

  g_signal_connect(searchButton, "clicked", G_CALLBACK(SearchClickedCb), this);
  g_signal_connect(cancelButton, "clicked", G_CALLBACK(CancelClickedCb), this);
  g_signal_connect(resultsView, "row-activated", G_CALLBACK(RowActivatedCb), this);
  g_signal_connect(dialog, "response", G_CALLBACK(ResponseCb), this);
  g_signal_connect(dialog, "destroy", G_CALLBACK(DestroyCb), this);

  history = std::make_unique<CHistoryCombo>(combo, context.Profile());
  history->Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
}

SearchDialog::~SearchDialog() {
  // A null dialog means DestroyCb has already run and GTK has destroyed the widgets, so nothing is
  // left to disconnect.
  if (dialog == nullptr) return;
  GtkWidget* widget = GTK_WIDGET(dialog);
  // Handlers are disconnected before the destroy call, so DestroyCb and ResponseCb do not run on
  // this object while it is being torn down.
  g_signal_handlers_disconnect_by_data(widget, this);
  g_signal_handlers_disconnect_by_data(searchButton, this);
  g_signal_handlers_disconnect_by_data(cancelButton, this);
  g_signal_handlers_disconnect_by_data(resultsView, this);
  gtk_widget_destroy(widget);
}

void SearchDialog::Show() {
  gtk_widget_show(GTK_WIDGET(dialog));
  gtk_widget_grab_focus(GTK_WIDGET(entry));
  gtk_window_present(GTK_WINDOW(dialog));
}

bool SearchDialog::Run() {
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  Show();
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  // Only OpenResult sets choice, and Finish clears it for any response other than ACCEPT.
  return choice.has_value();
}

void SearchDialog::Search() {
  // A message box runs a loop of its own; a second press meanwhile waits.
  if (searching || finished) return;
  searching = true;
  SetWaitCursor(true);
  // The history is saved, with the typed text, before the empty check, so it is written even when
  // no search runs.
  history->Save(true);
  SearchOptions requested;
  requested.wholeWords = gtk_toggle_button_get_active(wholeWords);
  requested.matchCase = gtk_toggle_button_get_active(matchCase);
  std::string text = history->Text();
  // An empty query leaves searchText, options and the previous results as they were.
  if (text.empty()) {
    SetWaitCursor(false);
    searching = false;
    return;
  }
  searchText = text;
  options = requested;

  PageLoader load = [this](const SearchablePage& page, std::vector<uint8_t>* raw) {
    return context.LoadPage(page, raw);
  };
  // Every searchable page is passed here, not PagesToSearch's narrowed set. The results go into
  // the context, so they remain after the dialog closes.
  RunSearch(searchText, options, context.SearchablePages(), load, &context.TextCache(),
            &context.results);
  ShowResults(context.results);
  SetWaitCursor(false);
  if (context.results.titles.empty()) {
    std::string message = NothingFoundMessage();
    // A parser error message gets a warning icon; the plain not-found message gets no icon.
    PromptIcon icon = message == kSearchNotFound ? PromptIcon::kNone : PromptIcon::kWarning;
    // The scope lives only for the Ask call, so the prompt's parent is set back once the message
    // is closed.
    DialogPromptScope scope(GTK_WINDOW(dialog));
    CurrentPrompt().Ask(message, kDefaultTitle, PromptButtons::kOk, icon);
  }
  searching = false;
}

std::string SearchDialog::NothingFoundMessage() const {
  try {
    // The query is parsed again only to tell why nothing was found: a query the parser rejects
    // yields its error message instead of the not-found text.
    UserQueryParser().Parse(searchText);
  } catch (const UserQueryParserException& error) {
    return error.Message();
  }
  return kSearchNotFound;
}

bool SearchDialog::OpenResult(int row) {
  if (finished || row < 0) return false;
  GtkTreeIter iter;
  // Fails for a row past the end of the store, for example row 3 of a three-row list.
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(resultsStore), &iter, nullptr, row)) {
    return false;
  }
  gchar* key = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(resultsStore), &iter, kKeyColumn, &key, -1);
  GCharPtr owned(key);
  SearchChoice opened;
  opened.key = key != nullptr ? key : "";
  opened.url = context.PageUrl(opened.key);
  opened.searchText = searchText;
  choice = std::move(opened);
  // The ACCEPT response reaches ResponseCb and then Finish, which keeps choice and destroys the
  // dialog.
  gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
  return true;
}

std::vector<std::string> SearchDialog::ResultTitles() const {
  std::vector<std::string> titles;
  if (resultsStore == nullptr) return titles;
  GtkTreeModel* model = GTK_TREE_MODEL(resultsStore);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* title = nullptr;
    gtk_tree_model_get(model, &iter, kTitleColumn, &title, -1);
    titles.push_back(title != nullptr ? title : "");
    g_free(title);
  }
  return titles;
}

void SearchDialog::SetWaitCursor(bool wait) {
  if (dialog == nullptr) return;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(dialog));
  if (window == nullptr) return;
  GdkDisplay* display = gdk_window_get_display(window);
  GObjectPtr<GdkCursor> cursor;
  if (wait) cursor = TakeObject(gdk_cursor_new_from_name(display, "wait"));
  gdk_window_set_cursor(window, cursor.get());
  // The search blocks the loop: the cursor must reach the screen first.
  gdk_display_flush(display);
}

void SearchDialog::ShowResults(const SearchResults& results) {
  gtk_list_store_clear(resultsStore);
  for (size_t i = 0; i < results.titles.size(); ++i) {
    std::string title = DisplayText(results.titles[i]);
    // Position -1 appends, so rows keep the order of results. The key column holds results.keys[i]
    // unchanged, for OpenResult to read back.
    gtk_list_store_insert_with_values(resultsStore, nullptr, -1, kTitleColumn, title.c_str(),
                                      kKeyColumn, results.keys[i].c_str(), -1);
  }
}

void SearchDialog::Finish(int response) {
  // Any response other than ACCEPT, such as Cancel or closing the window, drops a choice already
  // made.
  if (response != GTK_RESPONSE_ACCEPT) choice.reset();
  finished = true;
  // Destroying the dialog fires DestroyCb, which nulls the widget pointers and frees the history.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void SearchDialog::SearchClickedCb(GtkButton* /*button*/, SearchDialog* self) { self->Search(); }

void SearchDialog::CancelClickedCb(GtkButton* /*button*/, SearchDialog* self) {
  gtk_dialog_response(self->dialog, GTK_RESPONSE_CANCEL);
}

void SearchDialog::RowActivatedCb(GtkTreeView* /*view*/, GtkTreePath* path,
                                  GtkTreeViewColumn* /*column*/, SearchDialog* self) {
  const gint* indices = gtk_tree_path_get_indices(path);
  if (indices != nullptr) self->OpenResult(indices[0]);
}

void SearchDialog::ResponseCb(GtkDialog* /*dialog*/, int response, SearchDialog* self) {
  // Finish destroys the dialog, so a second response must not reach it.
  if (!self->finished) self->Finish(response);
}

void SearchDialog::DestroyCb(GtkWidget* /*widget*/, SearchDialog* self) {
  // Also reached when the dialog goes with its parent.
  self->finished = true;
  self->history.reset();
  self->dialog = nullptr;
  self->combo = nullptr;
  self->entry = nullptr;
  self->wholeWords = nullptr;
  self->matchCase = nullptr;
  self->searchButton = nullptr;
  self->cancelButton = nullptr;
  self->resultsView = nullptr;
  self->resultsStore = nullptr;
}

bool RunSearchDialog(GtkWindow* parent, SearchDialogContext& context, SearchChoice* choice) {
  SearchDialog dialog(parent, context);
  if (!dialog.Run()) return false;
  // Run returns true only when choice holds a value, so it is dereferenced here without a check.
  if (choice != nullptr) *choice = *dialog.Choice();
  return true;
}

}  // namespace qb
