#include "compiler/wizard/wizard_page.h"

#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/wizard_resources.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

constexpr int kNumberedPages = 8;

}  // namespace

std::string StepCaption(const std::string& name, int step) {
  return name + " - Step " + std::to_string(step) + " of " + std::to_string(kNumberedPages) +
         " - Quillbind";
}

CWizardPage::CWizardPage(CWizardSheet& sheet, int dialogId, const char* layout, std::string caption)
    : builder_(WizardBuilder(layout)),
      sheet_(sheet),
      dialogId_(dialogId),
      caption_(std::move(caption)),
      sidePicture_(std::make_unique<CSidePicture>(sheet.MakerAddress())) {
  frame_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  g_object_ref_sink(frame_);
  gtk_box_pack_start(GTK_BOX(frame_), sidePicture_->Widget(), FALSE, FALSE, 0);
  GtkWidget* page = WidgetNamed("page");
  gtk_widget_set_hexpand(page, TRUE);
  gtk_box_pack_start(GTK_BOX(frame_), page, TRUE, TRUE, 0);
  gtk_widget_show(frame_);
}

CWizardPage::~CWizardPage() {
  gtk_widget_destroy(frame_);
  g_object_unref(frame_);
  g_object_unref(builder_);
}

void CWizardPage::EnsureInitialized() {
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
}

void CWizardPage::OnSetActive() {
  StoreHelpId();
  SetWizardButtons(kWizBack | kWizNext);
}

GObject* CWizardPage::Object(const char* id) const { return BuilderObject(builder_, id); }

CCompilerApp& CWizardPage::App() const { return sheet_.App(); }

EBookProject& CWizardPage::Project() const { return sheet_.App().project; }

void CWizardPage::StoreHelpId() { App().currentPageId = HelpId(); }

void CWizardPage::SetWizardButtons(unsigned buttons) { sheet_.SetWizardButtons(buttons); }

void CWizardPage::Message(const std::string& text) const {
  CurrentPrompt().Ask(text, kCompilerCaption, PromptButtons::kOk, PromptIcon::kNone);
}

}  // namespace qb
