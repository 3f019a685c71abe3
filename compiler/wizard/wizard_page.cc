/*
 * CWizardPage builds a page from its kWizardPages row, which supplies the layout, help page, name
 * and step. The constructor packs the side picture and the layout's "page" root into a horizontal
 * frame that the sheet stacks, and EnsureInitialized runs OnInitDialog only the first time.
 * Helpers reach the app, project and buttons through the sheet. Check, Text and their setters
 * convert between GTK controls and project values, and Bind, WriteControls and ReadControls apply
 * them over a table of EBookProject member pointers, so a page moves all its fields in one call
 * each way.
 */
#include "compiler/wizard/wizard_page.h"

#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/wizard/wizard_resources.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

// The "of N" in Caption; it matches steps 1 to 8 in kWizardPages.
constexpr int kNumberedPages = 8;

}  // namespace

CWizardPage::CWizardPage(CWizardSheet& sheet, WizardPageIndex index)
    : builder_(WizardBuilder(kWizardPages[index].layout)),
      sheet_(sheet),
      info_(kWizardPages[index]),
      sidePicture_(std::make_unique<CSidePicture>(sheet.MakerAddress())) {
  frame_ = RefObject(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  gtk_box_pack_start(GTK_BOX(frame_.get()), sidePicture_->Widget(), FALSE, FALSE, 0);
  GtkWidget* page = WidgetNamed("page");
  gtk_widget_set_hexpand(page, TRUE);
  gtk_box_pack_start(GTK_BOX(frame_.get()), page, TRUE, TRUE, 0);
  gtk_widget_show(frame_.get());
}

// Destroying the frame takes the page out of the sheet's stack, which the sheet's destructor
// relies on when it clears its pages.
CWizardPage::~CWizardPage() { gtk_widget_destroy(frame_.get()); }

std::string CWizardPage::Caption() const {
  // "<name> - Step <step> of 8 - Quillbind" for the numbered pages.
  if (info_.step == 0) return info_.name;
  // For example, Security Settings at step 5 gives "Security Settings - Step 5 of 8 - Quillbind",
  // and the welcome page (step 0) gives "Start - Quillbind".
  return std::string(info_.name) + " - Step " + std::to_string(info_.step) + " of " +
         std::to_string(kNumberedPages) + " - Quillbind";
}

void CWizardPage::EnsureInitialized() {
  // The flag is set before OnInitDialog, so a nested call made during initialisation does not run
  // it twice.
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
}

void CWizardPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizNext);
}

GObject* CWizardPage::Object(const char* id) const { return BuilderObject(builder_.get(), id); }

CCompilerApp& CWizardPage::App() const { return sheet_.App(); }

EBookProject& CWizardPage::Project() const { return sheet_.App().project; }

void CWizardPage::StoreHelpPage() { App().currentHelpPage = HelpPage(); }

void CWizardPage::SetWizardButtons(unsigned buttons) { sheet_.SetWizardButtons(buttons); }

void CWizardPage::Message(const std::string& text) const {
  CurrentPrompt().Ask(text, kCompilerCaption, PromptButtons::kOk, PromptIcon::kNone);
}

int CWizardPage::Check(GtkWidget* control) {
  // Any active toggle reads as 1, and SetCheck treats every nonzero value as active.
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control)) ? 1 : 0;
}

void CWizardPage::SetCheck(GtkWidget* control, int value) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control), value != 0);
}

namespace {

// The entry that holds a control's text: the control itself, or the entry
// of a combo box.
GtkEntry* EntryOf(GtkWidget* control) {
  if (GTK_IS_COMBO_BOX(control)) return GTK_ENTRY(gtk_bin_get_child(GTK_BIN(control)));
  return GTK_ENTRY(control);
}

}  // namespace

std::string CWizardPage::Text(GtkWidget* control) {
  if (GTK_IS_TEXT_VIEW(control)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(control));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // FALSE leaves out hidden characters; GCharPtr frees GTK's copy once it has been copied into
    // the returned string.
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return text.get();
  }
  return gtk_entry_get_text(EntryOf(control));
}

void CWizardPage::SetText(GtkWidget* control, const std::string& text) {
  if (GTK_IS_TEXT_VIEW(control)) {
    // A length of -1 makes GTK read up to the first NUL, so text after an embedded NUL is dropped.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(control)), text.c_str(), -1);
  } else if (GTK_IS_LABEL(control)) {
    gtk_label_set_text(GTK_LABEL(control), text.c_str());
  } else {
    gtk_entry_set_text(EntryOf(control), text.c_str());
  }
}

// Each id is fetched once, in table order; texts and checks stay in separate lists because their
// member-pointer types differ.
BoundControls CWizardPage::Bind(const ControlTable& table) const {
  BoundControls controls;
  for (const TextControl& control : table.texts) {
    controls.texts.emplace_back(WidgetNamed(control.id), control.field);
  }
  for (const CheckControl& control : table.checks) {
    controls.checks.emplace_back(WidgetNamed(control.id), control.field);
  }
  return controls;
}

void CWizardPage::WriteControls(const BoundControls& controls) {
  const EBookProject& project = Project();
  // project.*field reads the member that the table names for this control.
  for (const auto& [control, field] : controls.texts) SetText(control, project.*field);
  for (const auto& [control, field] : controls.checks) SetCheck(control, project.*field);
}

void CWizardPage::ReadControls(const BoundControls& controls) {
  EBookProject& project = Project();
  // Every bound field is overwritten, including those the author left unchanged.
  for (const auto& [control, field] : controls.texts) project.*field = Text(control);
  for (const auto& [control, field] : controls.checks) project.*field = Check(control);
}

}  // namespace qb
