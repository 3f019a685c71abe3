// CStartPage: Start Project (step 1). The author starts a new project from
// a source folder or opens a saved project file.
#pragma once

#include <string>

#include "compiler/wizard/wizard_page.h"

namespace qb {

class CStartPage : public CWizardPage {
 public:
  explicit CStartPage(CWizardSheet& sheet);

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override;

  // 0 = Create New Project, 1 = Open Existing Project.
  int Choice() const { return choice_; }

 private:
  static void RadioToggledCb(GtkToggleButton* button, CStartPage* self);
  static void BrowseCb(GtkButton* button, CStartPage* self);
  void ReadControls();
  void ApplyRadioRule();
  bool OpenExisting();

  // The page's controls, fetched once from its layout.
  GtkToggleButton* openRadio_ = nullptr;
  GtkEntry* pathEntry_ = nullptr;
  GtkWidget* browseButton_ = nullptr;

  int choice_ = 0;
  std::string path_;  // what the path box shows
};

}  // namespace qb
