// The pages that set how the e-book looks and behaves for its reader:
// splash picture and icon (step 3), toolbar, menu and window (step 4),
// serving from memory or a temporary folder (step 5), and the texts of the
// About box (step 6).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compiler/wizard/wizard_page.h"

namespace qb {

constexpr char kRangeMessage[] =
    "Your entry cannot be used. An integer must be within the range of 1 to 1024.";
constexpr char kNumberMessage[] =
    "Your entry cannot be used. An integer or decimal number may be required.";

// What a width or height box holds: 0 for " " (not set) or digits up to
// 1024; otherwise the message that says why the text cannot be used.
struct WindowSizeCheck {
  int value = 0;
  const char* message = nullptr;  // null: the text is usable
};
WindowSizeCheck CheckWindowSize(const std::string& text);

// Whether the file at path can be made into the book's icon: an .ico file or
// another picture (PNG, JPEG, SVG, BMP).
bool IsIconFile(const std::string& path);

class CInterfacePage : public CWizardPage {
 public:
  explicit CInterfacePage(CWizardSheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override { return CheckPaths(); }
  bool OnWizardBack() override { return CheckPaths(); }

  void PressSplashBrowse();
  void PressIconBrowse();

 private:
  void Refresh();
  bool CheckPaths();

  // The page's controls, fetched once from its layout.
  BoundControls controls_;
  GtkWidget* splashPath_ = nullptr;
  GtkWidget* iconPath_ = nullptr;
  GtkWidget* splashBrowse_ = nullptr;
  GtkWidget* iconBrowse_ = nullptr;
};

class CToolbarPage : public CWizardPage {
 public:
  explicit CToolbarPage(CWizardSheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override { return CheckSizes(); }
  bool OnWizardBack() override { return CheckSizes(); }

 private:
  void Refresh();
  bool CheckSizes();

  // The page's controls, fetched once from its layout.
  BoundControls controls_;
  GtkWidget* sizes_[2] = {nullptr, nullptr};  // the width and height boxes
  std::vector<GtkWidget*> toolbarButtons_;    // what Remove Toolbar takes away
};

class CSecurityPage : public CWizardPage {
 public:
  explicit CSecurityPage(CWizardSheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override;
  bool OnWizardBack() override;

 private:
  static void ExtractToggledCb(GtkToggleButton* button, CSecurityPage* self);

  GtkWidget* extract_ = nullptr;  // the Extract From Memory box
};

class CDescriptionPage : public CWizardPage {
 public:
  explicit CDescriptionPage(CWizardSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
  bool OnWizardBack() override;

 private:
  BoundControls controls_;
};

}  // namespace qb
