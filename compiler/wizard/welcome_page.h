// CSplashPage: the wizard's welcome page. It has no fields; from here the
// author can only go on.
#pragma once

#include "compiler/wizard/wizard_page.h"

namespace qb {

class CSplashPage : public CWizardPage {
 public:
  explicit CSplashPage(CWizardSheet& sheet);
  void OnSetActive() override;
};

}  // namespace qb
