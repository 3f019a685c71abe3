/*
 * The welcome page stores its help context and enables Next only, never Back.
 */
#include "compiler/wizard/welcome_page.h"

namespace qb {

CWelcomePage::CWelcomePage(CWizardSheet& sheet) : CWizardPage(sheet, kWelcomePageIndex) {}

void CWelcomePage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizNext);
}

}  // namespace qb
