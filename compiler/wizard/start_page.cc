/*
 * CStartPage lets the author either start a new project from a source folder or open a saved
 * project file. OnInitDialog connects both radio buttons and the browse button, and OnSetActive
 * fills the path box from the project before ApplyRadioRule enables the path controls only for
 * Open. OnWizardNext rereads the controls and then either asks for a source folder or runs
 * OpenExisting's checks before loading. choice_ and path_ mirror the controls and are refreshed by
 * ReadControls before each use.
 */
#include "compiler/wizard/start_page.h"

#include <cstdio>

#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/source_folder.h"
#include "compiler/wizard/wizard_callback.h"

namespace qb {

namespace {

constexpr char kNoProjectPath[] = "Please indicate path of EBook project.";
constexpr char kWrongProjectFolder[] = "Wrong folder indicated in EBook Project Name box.";
constexpr char kWrongProjectPath[] = "Wrong path indicated in EBook Project Name box.";

}  // namespace

CStartPage::CStartPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kStartPageIndex),
      openRadio_(GTK_TOGGLE_BUTTON(Object("radio_open"))),
      pathEntry_(GTK_ENTRY(Object("project_path"))),
      browseButton_(WidgetNamed("project_browse")) {}

void CStartPage::OnInitDialog() {
  // Both path controls start disabled; ApplyRadioRule enables them only while Open Existing
  // Project is on.
  gtk_widget_set_sensitive(GTK_WIDGET(pathEntry_), FALSE);
  gtk_widget_set_sensitive(browseButton_, FALSE);
  g_signal_connect(Object("radio_create"), "toggled", WizardCallback<&RadioToggledCb>(), this);
  g_signal_connect(openRadio_, "toggled", WizardCallback<&RadioToggledCb>(), this);
  g_signal_connect(browseButton_, "clicked", WizardCallback<&BrowseCb>(), this);
}

void CStartPage::OnSetActive() {
  StoreHelpPage();
  path_ = Project().projectPath;
  gtk_entry_set_text(pathEntry_, path_.c_str());
  ApplyRadioRule();
}

void CStartPage::ReadControls() {
  // Only the open radio is read, so any other state counts as Create (0).
  choice_ = gtk_toggle_button_get_active(openRadio_) ? 1 : 0;
  path_ = gtk_entry_get_text(pathEntry_);
}

void CStartPage::ApplyRadioRule() {
  ReadControls();
  bool open = choice_ == 1;
  gtk_widget_set_sensitive(GTK_WIDGET(pathEntry_), open);
  gtk_widget_set_sensitive(browseButton_, open);
  SetWizardButtons(kWizBack | kWizNext);
  if (open) gtk_widget_grab_focus(GTK_WIDGET(pathEntry_));
}

void CStartPage::RadioToggledCb(GtkToggleButton* button, CStartPage* self) {
  // Both buttons of the group report a change; act once, for the one that
  // is now on.
  if (gtk_toggle_button_get_active(button)) self->ApplyRadioRule();
}

void CStartPage::BrowseCb(GtkButton*, CStartPage* self) {
  // A false result leaves the page as it was; otherwise the box is refilled from
  // project.projectPath and settings are saved.
  if (!self->App().BrowseProjectFile()) return;
  self->App().RememberSettings();
  self->path_ = self->Project().projectPath;
  gtk_entry_set_text(self->pathEntry_, self->path_.c_str());
  self->ApplyRadioRule();
}

bool CStartPage::OnWizardNext() {
  ReadControls();
  EBookProject& project = Project();
  if (choice_ == 0) {
    // These are set before the folder browser opens, so they remain even when the author cancels
    // it and the page stays.
    project.pendingAction = 1;
    project.outputEdited = 0;
    return ChooseSourceFolder(App(), false);
  }
  return OpenExisting();
}

bool CStartPage::OpenExisting() {
  EBookProject& project = Project();
  // The checks run from cheapest to most specific, and each failure explains itself and keeps the
  // page: empty path, missing folder, then not a readable regular file.
  if (path_.empty()) {
    Message(kNoProjectPath);
    return false;
  }
  if (!EBookProject::FolderOfPathExists(path_)) {
    Message(kWrongProjectFolder);
    return false;
  }
  if (!CanOpenForReading(path_)) {
    Message(kWrongProjectPath);
    return false;
  }
  // The path is stored before Load and cleared again when ShowIfFailed reports a failure, so a
  // failed open leaves no path behind.
  project.projectPath = path_;
  project.pendingAction = 3;
  if (!ShowIfFailed(project.Load())) {
    project.projectPath.clear();
    return false;
  }
  // A loaded project whose source folder still exists is usable at once; otherwise OK offers the
  // folder browser and Cancel keeps the page.
  if (IsExistingDirectory(project.sourceFolder)) {
    project.sourceValid = 1;
    return true;
  }
  std::string text = "The source folder " + project.sourceFolder +
                     " does not exist. Please select a different folder.";
  if (CurrentPrompt().Ask(text, kCompilerCaption, PromptButtons::kOkCancel, PromptIcon::kNone) !=
      PromptAnswer::kOk) {
    return false;
  }
  // Same browser as Create, but pendingAction stays 3.
  return ChooseSourceFolder(App(), false);
}

}  // namespace qb
