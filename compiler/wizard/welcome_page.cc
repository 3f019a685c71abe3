#include "compiler/wizard/welcome_page.h"

namespace qb {

CSplashPage::CSplashPage(CWizardSheet& sheet)
    : CWizardPage(sheet, "welcome", "/org/quillbind/compiler/welcome_page.ui",
                  "Start - Quillbind") {}

void CSplashPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizNext);
}

}  // namespace qb
