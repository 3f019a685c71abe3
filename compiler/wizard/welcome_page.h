// CWelcomePage: the wizard's welcome page. It has no fields; from here the
// author can only go on.
#pragma once

#include "compiler/wizard/wizard_page.h"

namespace qb {

class CWelcomePage : public CWizardPage {
 public:
  explicit CWelcomePage(CWizardSheet& sheet);
  void OnSetActive() override;
};

}  // namespace qb
