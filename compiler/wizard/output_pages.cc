#include "compiler/wizard/output_pages.h"

#include <sys/stat.h>

#include <cstring>

#include "common/platform/file_chooser.h"
#include "common/platform/prompt.h"
#include "common/platform/replacing_file.h"
#include "common/platform/size_text.h"
#include "compiler/app/compiler_app.h"
#include "compiler/engine/compile.h"
#include "compiler/engine/entry_name.h"
#include "compiler/stub/stub_image.h"
#include "compiler/wizard/source_folder.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

// How often the build lets the window repaint: often enough to look
// smooth, seldom enough that a book of many small files is not slowed down.
constexpr gint64 kPumpIntervalUs = 15 * 1000;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void NotFound(const std::string& ebookPath) {
  CurrentPrompt().Ask("EBook " + ebookPath + " not found.", kCompilerCaption, PromptButtons::kOk,
                      PromptIcon::kWarning);
}

// The size of the file at path, or 0 when it cannot be read.
uint64_t SizeOfFile(const std::string& path) {
  struct stat st;
  if (!CanOpenForReading(path) || ::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool ReplaceQuestion(const std::string& path) {
  return CurrentPrompt().Ask(path + "\nThis file already exists.\nReplace existing file?",
                             kCompilerCaption, PromptButtons::kYesNo,
                             PromptIcon::kQuestion) == PromptAnswer::kYes;
}

// Whether path can be written, as the build and the project save write it
// (a new file beside it, renamed over it); if not, says so once.
bool CanCreate(const std::string& what, const std::string& path) {
  int error = ReplacingFile::CanReplace(path);
  if (error == 0) return true;
  ShowMessage(what + path + ": " + std::strerror(error), PromptIcon::kError, kCompilerCaption);
  return false;
}

}  // namespace

std::string ProjectPathFor(const std::string& ebookPath) {
  const std::string suffix = kExecutableSuffix;
  if (ebookPath.size() <= suffix.size() || !EndsWith(ebookPath, suffix)) return std::string();
  return ebookPath.substr(0, ebookPath.size() - suffix.size()) + ".ebp";
}

void ApplyDefaultNames(EBookProject& project) {
  // The book goes beside the source folder, into its parent: the folder
  // itself may be one the author can read but not write (a documentation
  // folder of the system), and a book inside it would be scanned into the
  // next build of the same folder.
  std::string source = project.sourceFolder;
  while (source.size() > 1 && source.back() == '/') source.pop_back();
  std::string base;
  size_t slash = source.rfind('/');
  if (slash != std::string::npos) base = source.substr(0, slash + 1);
  std::string name;
  for (char c : project.title) {
    if (std::strchr(",./:;\\", c) != nullptr) {
      if (name.empty()) continue;
      break;
    }
    name += c;
  }
  base += name.empty() ? std::string(kDefaultBaseName) : name;
  // A title that names the source folder itself (or another folder there)
  // gets the suffix the command-line builder gives a book in that case.
  if (IsExistingDirectory(base + kExecutableSuffix)) base += kFolderBookSuffix;
  project.projectPath = base + ".ebp";
  project.ebookPath = base + kExecutableSuffix;
  project.lastProjectFile = project.projectPath;
}

// ---- Compression Settings ----

namespace {
const char* const kCompressionRadios[] = {"radio_none", "radio_normal", "radio_medium",
                                          "radio_best"};
}  // namespace

CCompressionPage::CCompressionPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kCompressionPageIndex) {
  for (int i = 0; i < 4; ++i) methods_[i] = WidgetNamed(kCompressionRadios[i]);
}

void CCompressionPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizNext);
  int compression = Project().compression;
  if (compression >= 0 && compression < 4) SetCheck(methods_[compression], 1);
}

bool CCompressionPage::OnWizardNext() {
  for (int i = 0; i < 4; ++i) {
    if (Check(methods_[i]) != 0) Project().compression = i;
  }
  return true;
}

// ---- EBook Project Settings ----

namespace {
const ControlTable kBuildControls = {
    {{"ebook_path", &EBookProject::ebookPath}, {"project_path", &EBookProject::projectPath}},
    {{"check_save", &EBookProject::saveProject}, {"check_run", &EBookProject::runWhenCreated}},
};
}  // namespace

CBuildPage::CBuildPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kBuildPageIndex),
      controls_(Bind(kBuildControls)),
      progress_(GTK_PROGRESS_BAR(Object("progress"))),
      statusText_(WidgetNamed("status_text")) {
  for (const char* id : {"ebook_path", "ebook_browse", "project_path", "project_browse",
                         "check_save", "check_run"}) {
    inputs_.push_back(WidgetNamed(id));
  }
  EBookProject& project = Project();
  project.ebookPath = App().settings.lastEBook;
  project.projectPath = project.lastProjectFile;
  if (project.projectPath.empty()) project.projectPath = ProjectPathFor(project.ebookPath);
  project.outputEdited = 0;
}

void CBuildPage::OnInitDialog() {
  ConnectToMethod<CBuildPage, &CBuildPage::PressEBookBrowse>(Object("ebook_browse"), "clicked",
                                                             this);
  ConnectToMethod<CBuildPage, &CBuildPage::PressProjectBrowse>(Object("project_browse"), "clicked",
                                                               this);
  ConnectToMethod<CBuildPage, &CBuildPage::SaveToggled>(Object("check_save"), "toggled", this);
  // Typing a name is choosing it, as browsing is: the default names no
  // longer replace what the author wrote.
  for (const auto& [entry, field] : controls_.texts) {
    ConnectToMethod<CBuildPage, &CBuildPage::NameTyped>(entry, "changed", this);
  }
}

void CBuildPage::OnSetActive() {
  StoreHelpPage();
  WriteControls();
  Refresh();
}

void CBuildPage::ReadControls() { CWizardPage::ReadControls(controls_); }

void CBuildPage::WriteControls() {
  // What the page writes into its boxes is no name the author typed.
  writingControls_ = true;
  CWizardPage::WriteControls(controls_);
  SetText(statusText_, status_);
  writingControls_ = false;
}

void CBuildPage::SaveToggled() {
  if (!Sheet().Busy()) Refresh();
}

void CBuildPage::NameTyped() {
  if (!writingControls_ && !Sheet().Busy()) Project().outputEdited = 1;
}

void CBuildPage::Refresh() {
  ReadControls();
  position_ = lower_;
  gtk_progress_bar_set_fraction(progress_, 0.0);
  status_.clear();
  WriteControls();
  SetWizardButtons(kWizBack | kWizNext);
  EBookProject& project = Project();
  if (project.outputEdited == 0 && project.newProject != 0) {
    ApplyDefaultNames(project);
    WriteControls();
  }
}

void CBuildPage::PressEBookBrowse() {
  if (Sheet().Busy()) return;
  EBookProject& project = Project();
  project.outputEdited = 1;
  ReadControls();
  CompilerSettings& settings = App().settings;
  FileDialogRequest request;
  request.kind = FileDialogKind::kSave;
  request.title = "Save As";
  request.initialPath = !settings.lastEBook.empty()
                            ? settings.lastEBook
                            : std::string(kDefaultBaseName) + kExecutableSuffix;
  std::optional<std::string> chosen = CurrentFileChooser().Choose(request);
  if (!chosen) return;
  project.ebookPath = *chosen;
  settings.lastEBook = project.ebookPath;
  if (project.projectPath.empty()) {
    project.projectPath = ProjectPathFor(project.ebookPath);
    project.lastProjectFile = project.projectPath;
  }
  WriteControls();
  Refresh();
  App().RememberSettings();
}

void CBuildPage::PressProjectBrowse() {
  if (Sheet().Busy()) return;
  EBookProject& project = Project();
  project.outputEdited = 1;
  ReadControls();
  FileDialogRequest request;
  request.kind = FileDialogKind::kSave;
  request.title = "Save As";
  request.initialPath = project.lastProjectFile;
  request.defaultExtension = "ebp";
  request.filters = {{"EBook Project Files (*.ebp)", {"*.ebp", "*.EBP"}},
                     {"All Files (*.*)", {"*"}}};
  request.overwritePrompt = true;
  std::optional<std::string> chosen = CurrentFileChooser().Choose(request);
  if (!chosen) return;
  project.projectPath = *chosen;
  project.lastProjectFile = project.projectPath;
  WriteControls();
  Refresh();
  App().RememberSettings();
}

bool CBuildPage::OnWizardNext() {
  ReadControls();
  EBookProject& project = Project();
  if (project.saveProject != 0) {
    if (project.projectPath.empty()) {
      Message("Please indicate path of EBook project.");
      return false;
    }
    if (!EBookProject::FolderOfPathExists(project.projectPath)) {
      Message("Wrong folder indicated in EBook Project Name box.");
      return false;
    }
    if (CanOpenForReading(project.projectPath) && !ReplaceQuestion(project.projectPath)) {
      return false;
    }
  }
  if (project.ebookPath.empty()) {
    Message("Please indicate path of EBook.");
    return false;
  }
  if (!EBookProject::FolderOfPathExists(project.ebookPath)) {
    Message("Invalid folder indicated in EBook File Name box.");
    return false;
  }
  if (CanOpenForReading(project.ebookPath) && !ReplaceQuestion(project.ebookPath)) return false;
  // A folder that takes no new file is found out now, not after the book
  // has been packed.
  if (project.saveProject != 0 &&
      !CanCreate("Cannot create EBook project file ", project.projectPath)) {
    return false;
  }
  if (!CanCreate("Cannot create EBook file ", project.ebookPath)) return false;

  if (project.saveProject != 0) {
    project.lastProjectFile = project.projectPath;
    App().RememberSettings();
    if (!ShowIfFailed(project.Save()) &&
        CurrentPrompt().Ask("Do you want to save the project to other file?", kCompilerCaption,
                            PromptButtons::kYesNo, PromptIcon::kQuestion) == PromptAnswer::kYes) {
      return false;
    }
  }

  project.outputEdited = 0;
  StubImage stub = EmbeddedStub();
  CompileInputs inputs;
  inputs.stub = stub.data;
  inputs.stubSize = stub.size;
  inputs.helpFolder = App().settings.helpFolderPath;
  inputs.entryWritten = App().entryWritten;
  bool built = false;
  {
    ScopedBusy busy(&Sheet());
    SetInputsSensitive(false);
    built = ShowIfFailed(Compile(project, inputs, *this));
    SetInputsSensitive(true);
  }
  if (built) {
    if (project.runWhenCreated != 0 && !App().RunEBook()) NotFound(project.ebookPath);
    project.sizeAfter = static_cast<decltype(project.sizeAfter)>(SizeOfFile(project.ebookPath));
  } else {
    CurrentPrompt().Ask("EBook " + project.ebookPath + " is not created!", kCompilerCaption,
                        PromptButtons::kOk, PromptIcon::kWarning);
  }
  return true;
}

bool CBuildPage::OnWizardBack() {
  Project().outputEdited = 1;
  return true;
}

void CBuildPage::SetInputsSensitive(bool sensitive) {
  // While the build runs the window repaints and answers, so the page's own
  // controls would take clicks too: a name changed or the Save box ticked
  // halfway would no longer describe the book being written.
  for (GtkWidget* input : inputs_) gtk_widget_set_sensitive(input, sensitive);
}

void CBuildPage::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  position_ = lower;
  gtk_progress_bar_set_fraction(progress_, 0.0);
  PumpEvents(true);
}

void CBuildPage::Step() {
  if (position_ < upper_) ++position_;
  gtk_progress_bar_set_fraction(progress_, Fraction());
}

double CBuildPage::Fraction() const {
  if (upper_ <= lower_) return 0.0;
  return static_cast<double>(position_ - lower_) / (upper_ - lower_);
}

void CBuildPage::SetStatusText(const std::string& text) { status_ = ShownName(text); }

void CBuildPage::ShowStatus() {
  SetText(statusText_, status_);
  PumpEvents(false);
}

void CBuildPage::Waiting() { PumpEvents(false); }

void CBuildPage::PumpEvents(bool now) {
  gint64 time = g_get_monotonic_time();
  if (!now && time - lastPump_ < kPumpIntervalUs) return;
  lastPump_ = time;
  // The sheet is busy: its buttons and close box do nothing until the
  // build returns, so what runs here is drawing and the window's upkeep.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// ---- Compilation Complete ----

CCompletePage::CCompletePage(CWizardSheet& sheet)
    : CWizardPage(sheet, kCompletePageIndex),
      heading_(WidgetNamed("heading")),
      subheading_(WidgetNamed("subheading")),
      ebookPath_(WidgetNamed("ebook_path")),
      projectPath_(WidgetNamed("project_path")),
      projectLabel_(WidgetNamed("project_label")),
      sizeBefore_(WidgetNamed("size_before")),
      sizeAfter_(WidgetNamed("size_after")),
      runButton_(WidgetNamed("button_run")) {}

void CCompletePage::OnInitDialog() {
  ConnectToMethod<CCompletePage, &CCompletePage::PressRunEBook>(runButton_, "clicked", this);
  ConnectToMethod<CCompletePage, &CCompletePage::PressNewProject>(Object("button_new"), "clicked",
                                                                  this);
}

void CCompletePage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizFinish);
  const EBookProject& project = Project();
  gtk_widget_set_sensitive(projectPath_, project.saveProject != 0);
  gtk_widget_set_sensitive(projectLabel_, project.saveProject != 0);
  bool built = project.sizeAfter != 0;
  SetText(heading_, built ? "Congratulations!" : "Compilation failed.");
  SetText(subheading_, built ? "Your EBook has been successfully compiled." : "");
  gtk_widget_set_sensitive(runButton_, built);
  SetText(ebookPath_, project.ebookPath);
  SetText(projectPath_, project.projectPath);
  SetText(sizeBefore_, SizeText(project.sizeBefore));
  SetText(sizeAfter_, SizeText(project.sizeAfter));
}

bool CCompletePage::OnWizardBack() {
  Project().outputEdited = 1;
  return true;
}

void CCompletePage::PressRunEBook() {
  if (!App().RunEBook()) NotFound(Project().ebookPath);
}

void CCompletePage::PressNewProject() { Sheet().SetActivePage(kWelcomePageIndex); }

}  // namespace qb
