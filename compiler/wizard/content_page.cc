/*
 * Shows the project's files in a three-column list (name, included, searchable) backed by a
 * GtkListStore, whose rows are kept in the same order and number as Project().files. OnInitDialog
 * builds the store and connects the signals, while the columns are made at first activation, when
 * the list has a width to fit them to. OnSetActive acts on the project's pendingAction value to
 * refill or rescan the list. The buttons and keys change the files through the project, then
 * refresh only the affected rows or rebuild the whole store. Every button press is followed by
 * RememberSettings.
 */
#include "compiler/wizard/content_page.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <numeric>

#include "compiler/app/compiler_app.h"
#include "compiler/engine/entry_name.h"
#include "compiler/engine/link_order.h"
#include "compiler/wizard/file_properties_dialog.h"
#include "compiler/wizard/source_folder.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

// Indices shared by the store's columns and the tree view's columns; kColumnCount sizes the store
// and bounds the width loops.
enum Column { kNameColumn, kIncludedColumn, kSearchableColumn, kColumnCount };

constexpr char kNoPagesMessage[] =
    "No pages in the EBook.\nClick \"New Project...\" button to select a folder with HTML files";

// Cell text for a flag: "*" when it is set, " " when it is zero.
const char* FlagCell(int flag) { return flag != 0 ? "*" : " "; }

}  // namespace

CContentPage::CContentPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kContentPageIndex),
      list_(GTK_TREE_VIEW(Object("file_list"))),
      listWindow_(WidgetNamed("list_window")),
      folderDisplay_(GTK_LABEL(Object("folder_display"))),
      browseButton_(WidgetNamed("folder_browse")),
      rescanButton_(WidgetNamed("button_rescan")),
      propertiesButton_(WidgetNamed("button_properties")),
      upButton_(WidgetNamed("button_up")),
      downButton_(WidgetNamed("button_down")),
      orderLinksButton_(WidgetNamed("button_order_links")) {
  // The dialog runs through this replaceable member; PressProperties applies changes only when it
  // returns true.
  runPropertiesDialog = [](CFilePropertiesDlg& dialog) { return dialog.DoModal(); };
}

void CContentPage::OnInitDialog() {
  // Three string columns, one per Column value; TakeObject keeps the store's reference for the
  // page's lifetime.
  store_ =
      TakeObject(gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING));
  gtk_tree_view_set_model(List(), GTK_TREE_MODEL(store_.get()));
  GtkTreeSelection* selection = gtk_tree_view_get_selection(List());
  // Multiple selection lets moves, toggles and properties act on several rows at once.
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
  g_signal_connect(selection, "changed", WizardCallback<&SelectionChangedCb>(), this);
  // Connected after the default handler, so the tree view has already moved its cursor when
  // ApplyClickRule reads it.
  g_signal_connect_after(List(), "button-release-event", WizardCallback<&ButtonReleaseCb>(), this);
  g_signal_connect(List(), "row-activated", WizardCallback<&RowActivatedCb>(), this);
  g_signal_connect(List(), "key-press-event", WizardCallback<&ListKeyPressCb>(), this);
  g_signal_connect(listWindow_, "size-allocate", WizardCallback<&ListAllocatedCb>(), this);
  // ConnectCommand wraps each press so the settings are saved after it runs.
  ConnectCommand<&CContentPage::PressBrowse>(browseButton_);
  ConnectCommand<&CContentPage::PressRescan>(rescanButton_);
  ConnectCommand<&CContentPage::PressProperties>(propertiesButton_);
  ConnectCommand<&CContentPage::PressMoveUp>(upButton_);
  ConnectCommand<&CContentPage::PressMoveDown>(downButton_);
  ConnectCommand<&CContentPage::PressOrderByLinks>(orderLinksButton_);

  CCompilerApp& app = App();
  EBookProject& project = Project();
  // A file given at start-up is loaded once, and the flag is cleared so it is not loaded again. On
  // failure the project path is cleared and sourceValid becomes 0, which disables Browse, Rescan
  // and Order by Links.
  if (app.startedWithFile) {
    app.startedWithFile = false;
    project.projectPath = app.commandLine;
    bool loaded = ShowIfFailed(project.Load());
    if (!loaded) project.projectPath.clear();
    project.sourceValid = loaded ? 1 : 0;
    ShowFolder();
    FillRows();
    UpdateButtons();
    app.commandLine.clear();
  }
}

void CContentPage::OnSetActive() {
  StoreHelpPage();
  if (!columnsCreated_) CreateColumns();
  EBookProject& project = Project();
  // Value 1 marks the list as a new project and fills the list from the files as they are; value 3
  // refills or rescans and marks it as not new. Either is reset to 0 so it happens only once, and
  // any other value leaves the list alone.
  if (project.pendingAction == 1) {
    project.newProject = 1;
    FillRows();
    ShowFolder();
    project.projectPath.clear();
    project.pendingAction = 0;
  } else if (project.pendingAction == 3) {
    // A loaded list is brought in line with the folder; one that a
    // replacement folder's scan has just built is shown as it is, so the
    // scan's warnings come once.
    if (project.filesFromScan != 0) {
      FillRows();
      ShowFolder();
    } else {
      PressRescan();
    }
    project.newProject = 0;
    project.pendingAction = 0;
  }
  UpdateButtons();
}

// An empty file list blocks Next; Back is not checked here.
bool CContentPage::OnWizardNext() {
  if (Project().files.empty()) {
    Message(kNoPagesMessage);
    return false;
  }
  return true;
}

// Run once, on first activation; the flag set here also lets ListAllocatedCb start fitting
// columns.
void CContentPage::CreateColumns() {
  columnsCreated_ = true;
  struct ColumnLayout {
    const char* title;
    Column column;
    float align;
  };
  for (const ColumnLayout& layout :
       {ColumnLayout{"File", kNameColumn, 0.0f}, ColumnLayout{"Included", kIncludedColumn, 0.5f},
        ColumnLayout{"Searchable", kSearchableColumn, 0.5f}}) {
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    g_object_set(cell, "xalign", layout.align, nullptr);
    if (layout.column == kNameColumn)
      g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(layout.title, cell, "text",
                                                                         layout.column, nullptr);
    gtk_tree_view_column_set_alignment(column, layout.align);
    // Fixed widths let the list lay out thousands of rows without measuring
    // each one.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_resizable(column, TRUE);
    gtk_tree_view_append_column(List(), column);
  }
  // Fixed-height mode in GTK requires every column to use fixed sizing, as set above.
  gtk_tree_view_set_fixed_height_mode(List(), TRUE);
  FitColumns(gtk_widget_get_allocated_width(listWindow_));
}

CContentPage::~CContentPage() {
  // Removes a pending fit so the idle callback never runs on a destroyed page.
  if (fitSource_ != 0) g_source_remove(fitSource_);
}

// Coalesces resizes: only the latest width is kept, and at most one idle fit is pending at a time.
void CContentPage::ListAllocatedCb(GtkWidget*, GdkRectangle* allocation, CContentPage* self) {
  if (!self->columnsCreated_) return;
  self->pendingWidth_ = allocation->width;
  if (self->fitSource_ != 0) return;
  self->fitSource_ =
      g_idle_add(reinterpret_cast<GSourceFunc>(WizardCallback<&FitColumnsCb>()), self);
}

gboolean CContentPage::FitColumnsCb(CContentPage* self) {
  // The id is cleared first so the next allocation can schedule a new fit; G_SOURCE_REMOVE makes
  // the callback run once.
  self->fitSource_ = 0;
  self->FitColumns(self->pendingWidth_);
  return G_SOURCE_REMOVE;
}

void CContentPage::FitColumns(int listWidth) {
  // Included 4/20 of the list's width and Searchable 5/20, but never
  // narrower than their headings; File takes the rest.
  int width = std::max(listWidth - 4, 200);
  // Example: a list 604 wide gives width 600, so Included gets 120 and Searchable 141 (150 − 9)
  // before the heading minimum, and File gets 600 − 120 − 141 = 339, never less than 80. Width is
  // at least 200 however narrow the list is.
  int widths[kColumnCount] = {0, width * 4 / 20, width * 5 / 20 - 9};
  for (int i = kIncludedColumn; i < kColumnCount; ++i) {
    GtkWidget* header = gtk_tree_view_column_get_button(gtk_tree_view_get_column(List(), i));
    int natural = 0;
    gtk_widget_get_preferred_width(header, nullptr, &natural);
    widths[i] = std::max(widths[i], natural);
  }
  widths[kNameColumn] = std::max(width - widths[kIncludedColumn] - widths[kSearchableColumn], 80);
  for (int i = 0; i < kColumnCount; ++i) {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(List(), i);
    // Unchanged widths are skipped, so a fit that changes nothing does not queue another layout.
    if (gtk_tree_view_column_get_fixed_width(column) != widths[i]) {
      gtk_tree_view_column_set_fixed_width(column, widths[i]);
    }
  }
}

// Rewrites one row's cells from Project().files[index]; iter must point at that same row.
void CContentPage::SetRowCells(GtkTreeIter* iter, size_t index) {
  const CPieceElem& entry = *Project().files[index];
  gtk_list_store_set(store_.get(), iter, kNameColumn, ShownName(entry.name).c_str(),
                     kIncludedColumn, FlagCell(entry.included), kSearchableColumn,
                     FlagCell(entry.searchable), -1);
}

// Rebuilds the store from scratch, so any selection and cursor in the list are lost.
void CContentPage::FillRows() {
  // Detached from the list while it fills, the model does not make the list
  // redraw once per row.
  gtk_tree_view_set_model(List(), nullptr);
  gtk_list_store_clear(store_.get());
  const PieceList& files = Project().files;
  for (size_t i = 0; i < files.size(); ++i) {
    GtkTreeIter iter;
    // Position -1 appends, so store row i matches files[i].
    gtk_list_store_insert_with_values(
        store_.get(), &iter, -1, kNameColumn, ShownName(files[i]->name).c_str(), kIncludedColumn,
        FlagCell(files[i]->included), kSearchableColumn, FlagCell(files[i]->searchable), -1);
  }
  gtk_tree_view_set_model(List(), GTK_TREE_MODEL(store_.get()));
}

void CContentPage::ShowFolder() {
  folderShown_ = Project().sourceFolder;
  // The label shows a copy of the folder taken at the time of this call.
  gtk_label_set_text(folderDisplay_, folderShown_.c_str());
}

// Up, Down and Properties need at least one selected row; Browse and Rescan need a valid source;
// Order by Links also needs at least one file.
void CContentPage::UpdateButtons() {
  SetWizardButtons(kWizBack | kWizNext);
  bool selected = gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(List())) > 0;
  for (GtkWidget* button : {upButton_, downButton_, propertiesButton_}) {
    gtk_widget_set_sensitive(button, selected);
  }
  bool valid = Project().sourceValid != 0;
  gtk_widget_set_sensitive(browseButton_, valid);
  gtk_widget_set_sensitive(rescanButton_, valid);
  gtk_widget_set_sensitive(orderLinksButton_, valid && !Project().files.empty());
}

// Narrows Up and Down by the cursor row after UpdateButtons. With 5 rows: cursor 0 disables Up and
// enables Down, cursor 4 enables Up and disables Down, and cursor 2 enables both.
void CContentPage::ApplyClickRule() {
  int rows = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_.get()), nullptr);
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(List(), &path, nullptr);
  if (path == nullptr || rows == 0) {
    if (path != nullptr) gtk_tree_path_free(path);
    return;
  }
  int focused = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  gtk_widget_set_sensitive(upButton_, focused != 0);
  // Row 0 always enables Down, so with a single row Down stays enabled.
  gtk_widget_set_sensitive(downButton_, focused == 0 || focused != rows - 1);
}

void CContentPage::SelectionChangedCb(GtkTreeSelection*, CContentPage* self) {
  self->UpdateButtons();
}

gboolean CContentPage::ButtonReleaseCb(GtkWidget*, GdkEventButton* event, CContentPage* self) {
  // Only the primary button applies the rule; returning FALSE lets other handlers see the release.
  if (event->button == 1) self->ApplyClickRule();
  return FALSE;
}

void CContentPage::RowActivatedCb(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*,
                                  CContentPage* self) {
  // Activating a row (double-click or Enter) opens the properties dialog for the selection.
  self->PressProperties();
}

gboolean CContentPage::ListKeyPressCb(GtkWidget*, GdkEventKey* event, CContentPage* self) {
  // Masking with the default modifier mask ignores lock keys, so Space and Ctrl+arrow work with
  // Caps Lock or Num Lock on.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // Returning TRUE keeps the tree view from also handling the key.
  if (modifiers == 0 && (event->keyval == GDK_KEY_space || event->keyval == GDK_KEY_KP_Space)) {
    self->ToggleIncluded();
    return TRUE;
  }
  if (modifiers == GDK_CONTROL_MASK) {
    switch (event->keyval) {
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
        self->SelectCursorRowIfNone();
        self->PressMoveUp();
        return TRUE;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
        self->SelectCursorRowIfNone();
        self->PressMoveDown();
        return TRUE;
      default:
        break;
    }
  }
  return FALSE;
}

// Keyboard users can have a cursor without a selection; selecting the cursor row gives toggles and
// moves a row to act on.
void CContentPage::SelectCursorRowIfNone() {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(List());
  if (gtk_tree_selection_count_selected_rows(selection) > 0) return;
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(List(), &path, nullptr);
  if (path == nullptr) return;
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_path_free(path);
}

void CContentPage::ToggleIncluded() {
  SelectCursorRowIfNone();
  std::vector<size_t> rows = SelectedRows();
  PieceList& files = Project().files;
  // Rows are sorted, so back() is the largest index, and checking it against files covers every
  // row.
  if (rows.empty() || rows.back() >= files.size()) return;
  // Mixed rows are all included first, as a check box with a mixed state
  // would do.
  const bool include =
      std::any_of(rows.begin(), rows.end(), [&](size_t row) { return files[row]->included == 0; });
  for (size_t row : rows) {
    files[row]->included = include ? 1 : 0;
    GtkTreeIter iter;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_.get()), &iter, nullptr,
                                      static_cast<int>(row))) {
      SetRowCells(&iter, row);
    }
  }
}

// Runs the press, then saves the settings, even when the press returned early without changing
// anything.
template <void (CContentPage::*Press)()>
void CContentPage::PressAndRemember() {
  (this->*Press)();
  App().RememberSettings();
}

template <void (CContentPage::*Press)()>
void CContentPage::ConnectCommand(GtkWidget* button) {
  // Each press method gets its own instantiation, so one template serves every button.
  ConnectToMethod<CContentPage, &CContentPage::PressAndRemember<Press>>(button, "clicked", this);
}

void CContentPage::PressRescan() {
  EBookProject& project = Project();
  // Scans only when a folder is set and the source is valid; the buttons are refreshed in every
  // case.
  if (!project.sourceFolder.empty() && project.sourceValid != 0) {
    project.ScanSourceFolder(project.sourceFolder);
    ShowFolder();
    FillRows();
  }
  UpdateButtons();
}

void CContentPage::PressBrowse() {
  // When no folder is chosen nothing is refilled; otherwise the list and folder label are rebuilt
  // from the project.
  if (!ChooseSourceFolder(App(), true)) return;
  FillRows();
  ShowFolder();
  UpdateButtons();
}

void CContentPage::PressMoveUp() { MoveSelected(-1); }

void CContentPage::PressOrderByLinks() {
  EBookProject& project = Project();
  if (project.sourceValid == 0) return;
  // The busy indicator lasts for this scope; the list is refilled only when OrderByLinks returns
  // true.
  ScopedBusy busy(project.busyIndicator);
  if (OrderByLinks(project)) FillRows();
  UpdateButtons();
}

void CContentPage::PressMoveDown() { MoveSelected(+1); }

void CContentPage::MoveSelected(int direction) {
  PieceList& files = Project().files;
  size_t rows =
      static_cast<size_t>(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_.get()), nullptr));
  // Requires the store and the file list to have the same number of rows, since row i must be
  // files[i] for the swaps below.
  if (rows == 0 || files.empty() || rows != files.size()) return;

  std::vector<char> selected(rows, 0);
  for (size_t row : SelectedRows()) selected[row] = 1;
  auto first = std::find(selected.begin(), selected.end(), 1);
  if (first == selected.end()) return;
  size_t firstSelected = static_cast<size_t>(first - selected.begin());

  // order[new position] = old position; swapped alongside the entries, so
  // the list is reordered once, not once per swap.
  std::vector<int> order(rows);
  std::iota(order.begin(), order.end(), 0);
  auto swap_rows = [&](size_t a, size_t b) {
    std::swap(files[a], files[b]);
    std::swap(order[a], order[b]);
    std::swap(selected[a], selected[b]);
  };
  // Each selected row whose neighbour in the moving direction is unselected swaps with it, so a
  // block moves by one and a block at an edge stays. Up with 5 rows and {1,2,4} selected: order
  // becomes [1,2,0,4,3] and the selection becomes {0,1,3}.
  if (direction < 0) {
    for (size_t i = 1; i < rows; ++i) {
      if (selected[i] && !selected[i - 1]) swap_rows(i - 1, i);
    }
  } else {
    // Runs i from rows−2 down to 0, so a block moving down is pushed from its far end first.
    for (size_t i = rows - 1; i-- > 0;) {
      if (selected[i] && !selected[i + 1]) swap_rows(i, i + 1);
    }
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(List());
  g_signal_handlers_block_by_func(selection, reinterpret_cast<gpointer>(SelectionChangedCb), this);
  gtk_list_store_reorder(store_.get(), order.data());
  // The selection is rebuilt from the moved flags, so it lands on the rows' new positions.
  gtk_tree_selection_unselect_all(selection);
  for (size_t i = 0; i < rows; ++i) {
    if (!selected[i]) continue;
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(i), -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  g_signal_handlers_unblock_by_func(selection, reinterpret_cast<gpointer>(SelectionChangedCb),
                                    this);

  // Keep the neighbour of the block in view, where the author looks next.
  long shown = static_cast<long>(firstSelected) + direction;
  shown = std::clamp(shown, 0L, static_cast<long>(rows) - 1);
  GtkTreePath* visible = gtk_tree_path_new_from_indices(static_cast<int>(shown), -1);
  gtk_tree_view_scroll_to_cell(List(), visible, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(visible);
  UpdateButtons();
  // ApplyClickRule runs after UpdateButtons so its narrowing of Up and Down is not undone.
  ApplyClickRule();
}

void CContentPage::PressProperties() {
  std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  CFilePropertiesDlg dialog(Sheet().Window(), Project(), rows);
  // A cancelled dialog leaves the project and the list untouched.
  if (!runPropertiesDialog(dialog)) return;
  EBookProject& project = Project();
  // Apply returns the index of the new home page, or npos when there is none.
  size_t home = dialog.Apply(project);
  // Rows are refreshed at their old indices before the home page is moved, while those indices
  // still match the files.
  for (size_t row : rows) {
    GtkTreeIter iter;
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_.get()), &iter, nullptr,
                                      static_cast<int>(row))) {
      SetRowCells(&iter, row);
    }
  }
  if (home == std::string::npos) return;
  // MakeHomePage moves that file to the front; the store matches it by removing row home and
  // inserting a new row 0 filled from files[0].
  project.MakeHomePage(home);
  GtkTreeIter iter;
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_.get()), &iter, nullptr,
                                    static_cast<int>(home))) {
    gtk_list_store_remove(store_.get(), &iter);
  }
  gtk_list_store_insert(store_.get(), &iter, 0);
  SetRowCells(&iter, 0);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(List());
  GtkTreePath* top = gtk_tree_path_new_first();
  // The cursor and selection go to the top row, where the home page now is.
  gtk_tree_view_set_cursor(List(), top, nullptr, FALSE);
  gtk_tree_selection_select_path(selection, top);
  gtk_tree_path_free(top);
  UpdateButtons();
}

// Reads back the text of every cell, row by row; a cell with no text gives "", and GCharPtr frees
// each copy.
std::vector<std::vector<std::string>> CContentPage::Rows() const {
  std::vector<std::vector<std::string>> rows;
  GtkTreeModel* model = GTK_TREE_MODEL(store_.get());
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    std::vector<std::string> cells;
    for (int column = 0; column < kColumnCount; ++column) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &iter, column, &text, -1);
      GCharPtr owned(text);
      cells.push_back(owned != nullptr ? owned.get() : "");
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Returned in ascending order whatever order GTK gives, which ToggleIncluded relies on when it
// treats back() as the largest; the path list is freed here.
std::vector<size_t> CContentPage::SelectedRows() const {
  std::vector<size_t> rows;
  GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(List()), nullptr);
  for (GList* item = paths; item != nullptr; item = item->next) {
    rows.push_back(
        static_cast<size_t>(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(item->data))[0]));
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Replaces the whole selection with the given rows.
void CContentPage::SelectRows(const std::vector<size_t>& rows) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(List());
  gtk_tree_selection_unselect_all(selection);
  for (size_t row : rows) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
}

// Moves the cursor and applies the click rule as a primary click would, without running
// UpdateButtons first.
void CContentPage::ClickRow(size_t row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
  gtk_tree_view_set_cursor(List(), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  ApplyClickRule();
}

}  // namespace qb
