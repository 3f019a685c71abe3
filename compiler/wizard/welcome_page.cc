#include "compiler/wizard/welcome_page.h"

namespace qb {

CWelcomePage::CWelcomePage(CWizardSheet& sheet)
    : CWizardPage(sheet, "welcome", "/org/quillbind/compiler/welcome_page.ui",
                  "Start - Quillbind") {}

void CWelcomePage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizNext);
}

}  // namespace qb
