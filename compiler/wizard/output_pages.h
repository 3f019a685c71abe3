// The pages that turn the project into an e-book: the packing method
// (step 7), the output names with the build itself (step 8), and the
// result (the completion page).
#pragma once

#include <string>
#include <vector>

#include "compiler/engine/build_progress.h"
#include "compiler/wizard/wizard_page.h"

namespace qb {

class EBookProject;

// E-books are programs: on this system they carry no extension.
constexpr char kExecutableSuffix[] = "";
// The e-book's base name when the title gives none.
constexpr char kDefaultBaseName[] = "EBook";

// The project file beside an e-book: the e-book's path with the executable
// suffix replaced by ".ebp" (here: followed by ".ebp"); empty for a path
// without that suffix.
std::string ProjectPathFor(const std::string& ebookPath);

// Proposes the output names of a new project from its folder and title:
// the e-book beside the source folder (in its parent) named after the title
// up to its first separator, followed by kFolderBookSuffix when that names a
// folder, and the project file beside it (also made lastProjectFile).
void ApplyDefaultNames(EBookProject& project);

class CCompressionPage : public CWizardPage {
 public:
  explicit CCompressionPage(CWizardSheet& sheet);
  void OnSetActive() override;
  bool OnWizardNext() override;
  bool OnWizardBack() override { return OnWizardNext(); }

 private:
  // The radio buttons of the four methods, in the order of their numbers.
  GtkWidget* methods_[4] = {nullptr, nullptr, nullptr, nullptr};
};

class CBuildPage : public CWizardPage, public BuildProgress {
 public:
  explicit CBuildPage(CWizardSheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override;
  bool OnWizardBack() override;

  void PressEBookBrowse();
  void PressProjectBrowse();

  // BuildProgress: the progress bar and the status text below it.
  void SetRange(int lower, int upper) override;
  void Step() override;
  void SetStatusText(const std::string& text) override;
  void ShowStatus() override;
  void Waiting() override;

  double Fraction() const;
  const std::string& StatusText() const { return status_; }

 private:
  void ReadControls();
  void WriteControls();
  void Refresh();
  void SaveToggled();
  // A change of either name box: by the author unless the page is writing
  // the project's names into them.
  void NameTyped();
  void SetInputsSensitive(bool sensitive);
  // Lets the window repaint and answer while the build runs on this thread.
  void PumpEvents(bool now);

  // The page's controls, fetched once from its layout.
  BoundControls controls_;
  GtkProgressBar* progress_ = nullptr;
  GtkWidget* statusText_ = nullptr;
  std::vector<GtkWidget*> inputs_;  // what the author could change during a build

  std::string status_;
  bool writingControls_ = false;
  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  gint64 lastPump_ = 0;
};

class CCompletePage : public CWizardPage {
 public:
  explicit CCompletePage(CWizardSheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardBack() override;

  void PressRunEBook();
  void PressNewProject();

 private:
  // The page's controls, fetched once from its layout.
  GtkWidget* heading_ = nullptr;
  GtkWidget* subheading_ = nullptr;
  GtkWidget* ebookPath_ = nullptr;
  GtkWidget* projectPath_ = nullptr;
  GtkWidget* projectLabel_ = nullptr;
  GtkWidget* sizeBefore_ = nullptr;
  GtkWidget* sizeAfter_ = nullptr;
  GtkWidget* runButton_ = nullptr;
};

}  // namespace qb
