// The wizard's pages in the order the author meets them.
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/start_page.h"
#include "compiler/wizard/welcome_page.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

constexpr char kPlaceholderLayout[] = "/org/quillbind/compiler/placeholder_page.ui";

// The last page: it can only go back or finish.
class CComplitePage : public CWizardPage {
 public:
  explicit CComplitePage(CWizardSheet& sheet)
      : CWizardPage(sheet, 2019, kPlaceholderLayout, "Compilation Complete!") {}
  void OnSetActive() override {
    StoreHelpId();
    SetWizardButtons(kWizBack | kWizFinish);
  }
};

class CInterfaceSecurityExtPage : public CWizardPage {
 public:
  explicit CInterfaceSecurityExtPage(CWizardSheet& sheet)
      : CWizardPage(sheet, 2020, kPlaceholderLayout, StepCaption("Security Settings", 5)) {}
  // Help for this page lives under the id of the dialog it grew out of.
  int HelpId() const override { return 2015; }
};

}  // namespace

std::vector<std::unique_ptr<CWizardPage>> CreateWizardPages(CWizardSheet& sheet) {
  std::vector<std::unique_ptr<CWizardPage>> pages;
  pages.push_back(std::make_unique<CSplashPage>(sheet));
  pages.push_back(std::make_unique<CStartPage>(sheet));
  pages.push_back(std::make_unique<CContentPage>(sheet));
  pages.push_back(std::make_unique<CWizardPage>(sheet, 2011, kPlaceholderLayout,
                                                StepCaption("EBook Interface Properties", 3)));
  pages.push_back(std::make_unique<CWizardPage>(sheet, 2012, kPlaceholderLayout,
                                                StepCaption("Toolbar and Window Properties", 4)));
  pages.push_back(std::make_unique<CInterfaceSecurityExtPage>(sheet));
  pages.push_back(std::make_unique<CWizardPage>(sheet, 2016, kPlaceholderLayout,
                                                StepCaption("EBook Description", 6)));
  pages.push_back(std::make_unique<CWizardPage>(sheet, 2017, kPlaceholderLayout,
                                                StepCaption("Compression Settings", 7)));
  pages.push_back(std::make_unique<CWizardPage>(sheet, 2018, kPlaceholderLayout,
                                                StepCaption("EBook Project Settings", 8)));
  pages.push_back(std::make_unique<CComplitePage>(sheet));
  return pages;
}

}  // namespace qb
