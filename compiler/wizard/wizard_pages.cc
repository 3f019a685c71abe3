// The wizard's pages in the order the author meets them.
#include "compiler/wizard/appearance_pages.h"
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/output_pages.h"
#include "compiler/wizard/start_page.h"
#include "compiler/wizard/welcome_page.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

std::vector<std::unique_ptr<CWizardPage>> CreateWizardPages(CWizardSheet& sheet) {
  std::vector<std::unique_ptr<CWizardPage>> pages;
  pages.push_back(std::make_unique<CWelcomePage>(sheet));
  pages.push_back(std::make_unique<CStartPage>(sheet));
  pages.push_back(std::make_unique<CContentPage>(sheet));
  pages.push_back(std::make_unique<CInterfacePage>(sheet));
  pages.push_back(std::make_unique<CToolbarPage>(sheet));
  pages.push_back(std::make_unique<CSecurityPage>(sheet));
  pages.push_back(std::make_unique<CDescriptionPage>(sheet));
  pages.push_back(std::make_unique<CCompressionPage>(sheet));
  pages.push_back(std::make_unique<CBuildPage>(sheet));
  pages.push_back(std::make_unique<CCompletePage>(sheet));
  return pages;
}

}  // namespace qb
