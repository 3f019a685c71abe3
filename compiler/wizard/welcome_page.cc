#include "compiler/wizard/welcome_page.h"

namespace qb {

CSplashPage::CSplashPage(CWizardSheet& sheet)
    : CWizardPage(sheet, 2001, "/org/quillbind/compiler/welcome_page.ui", "Start - Quillbind") {}

void CSplashPage::OnSetActive() {
  StoreHelpId();
  SetWizardButtons(kWizNext);
}

}  // namespace qb
