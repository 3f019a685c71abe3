// CFilePropertiesDlg: the flags of the selected files of the content page.
// With several files selected the boxes have three states, and a box left
// mixed leaves every file's own value alone.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "common/platform/glib_ptr.h"

namespace qb {

class EBookProject;

// A box's value: clear, set, or mixed (the selected files differ).
enum CheckState { kUnchecked = 0, kChecked = 1, kMixed = 2 };

class CFilePropertiesDlg {
 public:
  // rows are the selected rows in ascending order (at least one).
  CFilePropertiesDlg(GtkWindow* parent, const EBookProject& project, std::vector<size_t> rows);
  ~CFilePropertiesDlg();
  CFilePropertiesDlg(const CFilePropertiesDlg&) = delete;
  CFilePropertiesDlg& operator=(const CFilePropertiesDlg&) = delete;

  // Runs the dialog modally; true for OK.
  bool DoModal();

  // The boxes, as the author sees and sets them.
  CheckState HomePage() const { return State(home_); }
  CheckState Included() const { return State(included_); }
  CheckState InSequence() const { return State(inSequence_); }
  CheckState Searchable() const { return State(searchable_); }
  // Sets a box as a click would ("home", "included", "sequence",
  // "searchable"), with the dependencies that follow.
  void Click(const char* box);

  // What OK does to the project: every flag that is not mixed and is taken
  // over goes to each selected entry. Returns the entry to make the home
  // page, or npos when none.
  size_t Apply(EBookProject& project) const;

  GtkDialog* Dialog() const { return dialog_; }
  GtkWidget* Box(const char* id) const;
  bool IsSensitive(const char* id) const { return gtk_widget_get_sensitive(Box(id)); }

 private:
  static void ToggledCb(GtkToggleButton* button, CFilePropertiesDlg* self);
  static CheckState State(GtkToggleButton* box);
  void SetState(GtkToggleButton* box, CheckState state);
  void ApplyDependencies();

  GObjectPtr<GtkBuilder> builder_;
  GtkDialog* dialog_ = nullptr;
  GtkToggleButton* home_ = nullptr;
  GtkToggleButton* included_ = nullptr;
  GtkToggleButton* inSequence_ = nullptr;
  GtkToggleButton* searchable_ = nullptr;
  std::vector<size_t> rows_;
  bool threeState_ = false;
  bool updating_ = false;
};

}  // namespace qb
