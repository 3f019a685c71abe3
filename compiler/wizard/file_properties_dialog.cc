/*
 * Builds the File Properties dialog for one or more selected files and mediates between their
 * flags and the dialog's boxes. The constructor merges each selected file's flags into one state
 * per box: clear, set, or mixed when the files differ. Clicks then move through those states in
 * ToggledCb, and ApplyDependencies greys out boxes that cannot apply. After DoModal returns OK,
 * Apply writes every box that is not mixed back into the project's entries and reports which entry
 * should become the home page.
 */
#include "compiler/wizard/file_properties_dialog.h"

#include <cstring>

#include "compiler/engine/ebook_project.h"
#include "compiler/engine/entry_name.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_resources.h"

namespace qb {

namespace {

// Gathers one more file's flag into the value shown so far.
CheckState Merge(CheckState so_far, int flag) {
  // Once the value is mixed it stays mixed, because kMixed (2) never equals a 0/1 flag. For
  // example, set merged with a file whose flag is 0 gives kMixed.
  return so_far == static_cast<CheckState>(flag != 0) ? so_far : kMixed;
}

}  // namespace

CFilePropertiesDlg::CFilePropertiesDlg(GtkWindow* parent, const EBookProject& project,
                                       std::vector<size_t> rows)
    : builder_(WizardBuilder("/org/quillbind/compiler/file_properties.ui")),
      rows_(std::move(rows)) {
  dialog_ = GTK_DIALOG(BuilderObject(builder_.get(), "file_properties"));
  gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent);
  home_ = GTK_TOGGLE_BUTTON(BuilderObject(builder_.get(), "check_home"));
  included_ = GTK_TOGGLE_BUTTON(BuilderObject(builder_.get(), "check_included"));
  inSequence_ = GTK_TOGGLE_BUTTON(BuilderObject(builder_.get(), "check_sequence"));
  searchable_ = GTK_TOGGLE_BUTTON(BuilderObject(builder_.get(), "check_searchable"));

  // The first selected file seeds each state; rows_ must hold at least one row, or front() has
  // nothing to read.
  const CPieceElem& first = *project.files.at(rows_.front());
  CheckState included = static_cast<CheckState>(first.included != 0);
  CheckState sequence = static_cast<CheckState>(first.inSequence != 0);
  CheckState searchable = static_cast<CheckState>(first.searchable != 0);
  // Only the project's first entry can be the home page, and only while it is in the sequence.
  CheckState home = static_cast<CheckState>(rows_.front() == 0 && first.inSequence != 0);
  for (size_t i = 1; i < rows_.size(); ++i) {
    const CPieceElem& entry = *project.files.at(rows_[i]);
    included = Merge(included, entry.included);
    sequence = Merge(sequence, entry.inSequence);
    searchable = Merge(searchable, entry.searchable);
    // The home page cannot be shared, so any selection of several files shows that box as mixed.
    home = kMixed;
  }
  // Only a selection of several files can leave a box mixed, so only then does a click cycle
  // through three states.
  threeState_ = rows_.size() > 1;
  SetState(home_, home);
  SetState(included_, included);
  SetState(inSequence_, sequence);
  SetState(searchable_, searchable);

  std::string caption =
      std::string(gtk_window_get_title(GTK_WINDOW(dialog_))) + ": " + ShownName(first.name);
  gtk_window_set_title(GTK_WINDOW(dialog_), caption.c_str());
  for (GtkToggleButton* box : {home_, included_, inSequence_, searchable_}) {
    g_signal_connect(box, "toggled", WizardCallback<&ToggledCb>(), this);
  }
  // Greys out the boxes that do not apply to the merged values before the dialog is shown.
  ApplyDependencies();
}

CFilePropertiesDlg::~CFilePropertiesDlg() { gtk_widget_destroy(GTK_WIDGET(dialog_)); }

bool CFilePropertiesDlg::DoModal() {
  int response = gtk_dialog_run(dialog_);
  // The dialog is hidden rather than destroyed, so Apply can still read its boxes; the destructor
  // destroys it.
  gtk_widget_hide(GTK_WIDGET(dialog_));
  return response == GTK_RESPONSE_OK;
}

GtkWidget* CFilePropertiesDlg::Box(const char* id) const {
  return GTK_WIDGET(BuilderObject(builder_.get(), id));
}

CheckState CFilePropertiesDlg::State(GtkToggleButton* box) {
  // Mixed is checked first because SetState leaves a mixed box inactive, so its active flag alone
  // would read as clear.
  if (gtk_toggle_button_get_inconsistent(box)) return kMixed;
  return gtk_toggle_button_get_active(box) ? kChecked : kUnchecked;
}

void CFilePropertiesDlg::SetState(GtkToggleButton* box, CheckState state) {
  // Setting a box fires "toggled"; while updating_ is true, ToggledCb ignores that signal instead
  // of cycling the box again.
  updating_ = true;
  gtk_toggle_button_set_inconsistent(box, state == kMixed);
  gtk_toggle_button_set_active(box, state == kChecked);
  updating_ = false;
}

void CFilePropertiesDlg::Click(const char* box) {
  // Any name other than the first three selects the Searchable box.
  GtkToggleButton* button = std::strcmp(box, "home") == 0       ? home_
                            : std::strcmp(box, "included") == 0 ? included_
                            : std::strcmp(box, "sequence") == 0 ? inSequence_
                                                                : searchable_;
  // Emitting "clicked" toggles the box and reaches ToggledCb, so tests get the same cycling and
  // dependencies as a real click.
  gtk_button_clicked(GTK_BUTTON(button));
}

void CFilePropertiesDlg::ToggledCb(GtkToggleButton* button, CFilePropertiesDlg* self) {
  if (self->updating_) return;
  // GTK has already flipped the box. A two-state box keeps that; a
  // three-state box goes clear -> set -> mixed -> clear.
  if (self->threeState_) {
    bool was_mixed = gtk_toggle_button_get_inconsistent(button);
    bool now_active = gtk_toggle_button_get_active(button);
    // GTK has already inverted the active flag, so the state before the click is the opposite of
    // now_active. For example, now active and not inconsistent means the box was clear, so it
    // becomes set.
    CheckState before = was_mixed ? kMixed : (now_active ? kUnchecked : kChecked);
    CheckState next = before == kUnchecked ? kChecked : before == kChecked ? kMixed : kUnchecked;
    self->SetState(button, next);
  }
  if (button == self->included_ || button == self->inSequence_) self->ApplyDependencies();
}

void CFilePropertiesDlg::ApplyDependencies() {
  // A mixed Included box still counts as included, so Searchable and In Sequence stay editable.
  bool included = Included() != kUnchecked;
  gtk_widget_set_sensitive(GTK_WIDGET(searchable_), included);
  gtk_widget_set_sensitive(GTK_WIDGET(inSequence_), included);
  bool single = rows_.size() == 1;
  gtk_widget_set_sensitive(GTK_WIDGET(home_), single && included && InSequence() == kChecked);
}

size_t CFilePropertiesDlg::Apply(EBookProject& project) const {
  CheckState included = Included();
  bool taken = included != kUnchecked;
  CheckState searchable = Searchable();
  CheckState sequence = InSequence();
  // The home flag is taken only if the file is included and explicitly in the sequence; a mixed
  // sequence state blocks it.
  bool home = HomePage() == kChecked && taken && sequence == kChecked;
  size_t homeIndex = std::string::npos;
  for (size_t row : rows_) {
    CPieceElem& entry = *project.files.at(row);
    if (included != kMixed) entry.included = included;
    // When Included is clear, Searchable and In Sequence are left as they were, even if their
    // boxes show other values.
    if (taken && searchable != kMixed) entry.searchable = searchable;
    if (taken && sequence != kMixed) entry.inSequence = sequence;
    // homeIndex ends as the last entry in rows_ when home holds.
    if (home) homeIndex = row;
  }
  return homeIndex;
}

}  // namespace qb
