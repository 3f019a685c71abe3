// CContentPage: Project Folder and Files (step 2). Every file of the source
// folder in the project's order (the first is the home page) with its
// Included and Searchable flags; the author re-scans, changes the folder,
// reorders the files and sets their flags in the File Properties dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_page.h"

namespace qb {

class CFilePropertiesDlg;

class CContentPage : public CWizardPage {
 public:
  explicit CContentPage(CWizardSheet& sheet);
  ~CContentPage() override;

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override;

  // The page's commands, as the author presses them.
  void PressRescan();
  void PressBrowse();
  void PressMoveUp();
  void PressMoveDown();
  void PressProperties();
  // Puts the pages in the order the links give (the home page stays first).
  void PressOrderByLinks();
  // Space in the list: includes the selected files into the project, or
  // leaves them out when all of them are in; the other flags stay. With
  // nothing selected, the row under the cursor is selected first.
  void ToggleIncluded();

  // Runs the File Properties dialog; true for OK. Tests answer in the
  // author's place.
  std::function<bool(CFilePropertiesDlg&)> runPropertiesDialog;

  GtkTreeView* List() const { return list_; }
  // The rows' three cells, in order.
  std::vector<std::vector<std::string>> Rows() const;
  std::vector<size_t> SelectedRows() const;
  void SelectRows(const std::vector<size_t>& rows);
  // A click on a row: the cursor goes there (with the selection) and the
  // click rule sets Up and Down.
  void ClickRow(size_t row);

 private:
  static void SelectionChangedCb(GtkTreeSelection* selection, CContentPage* self);
  static gboolean ButtonReleaseCb(GtkWidget* widget, GdkEventButton* event, CContentPage* self);
  static void RowActivatedCb(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                             CContentPage* self);
  // Space toggles Included; Ctrl+Up and Ctrl+Down move the selected rows.
  static gboolean ListKeyPressCb(GtkWidget* widget, GdkEventKey* event, CContentPage* self);
  static void ListAllocatedCb(GtkWidget* widget, GdkRectangle* allocation, CContentPage* self);
  // Sets the columns' widths for the list's width.
  void FitColumns(int listWidth);
  // A command button's handler: the command, then the settings it changed
  // are kept for the next run.
  template <void (CContentPage::*Press)()>
  void PressAndRemember();
  // Connects button to PressAndRemember<Press>.
  template <void (CContentPage::*Press)()>
  void ConnectCommand(GtkWidget* button);
  static gboolean FitColumnsCb(CContentPage* self);

  void CreateColumns();
  void FillRows();
  void ShowFolder();
  void UpdateButtons();
  void ApplyClickRule();
  // The keys act on the selection; with none, on the row under the cursor.
  void SelectCursorRowIfNone();
  // Moves every selected row past an unselected neighbour: up (-1) or
  // down (+1), in the model and in the list at once.
  void MoveSelected(int direction);
  void SetRowCells(GtkTreeIter* iter, size_t index);

  // The page's controls, fetched once from its layout.
  GtkTreeView* list_ = nullptr;
  GtkWidget* listWindow_ = nullptr;
  GtkLabel* folderDisplay_ = nullptr;
  GtkWidget* browseButton_ = nullptr;
  GtkWidget* rescanButton_ = nullptr;
  GtkWidget* propertiesButton_ = nullptr;
  GtkWidget* upButton_ = nullptr;
  GtkWidget* downButton_ = nullptr;
  GtkWidget* orderLinksButton_ = nullptr;

  GObjectPtr<GtkListStore> store_;  // the list holds it too
  std::string folderShown_;
  bool columnsCreated_ = false;
  // The list's width whose column widths wait for the next idle moment: a
  // width set while the list is being laid out would not be laid out again.
  int pendingWidth_ = 0;
  guint fitSource_ = 0;
};

}  // namespace qb
