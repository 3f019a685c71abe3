/*
 * Implements the compiler's application object: InitInstance joins the arguments, loads the
 * settings and hands them to the project, then runs the wizard. The other methods are small
 * actions the wizard calls.
 */
#include "compiler/app/compiler_app.h"

#include "common/platform/file_chooser.h"
#include "compiler/app/run_ebook.h"

namespace qb {

namespace {

constexpr char kWizardHelpFolderName[] = "wizardhelp";

}  // namespace

CCompilerApp::CCompilerApp() : runProgram(qb::RunEBook) { project.compilerSettings = &settings; }

bool CCompilerApp::InitInstance(const std::vector<std::string>& arguments,
                                const WizardRunner& runWizard, const std::string& program_name) {
  commandLine.clear();
  for (const std::string& argument : arguments) {
    // The arguments are joined with single blanks, so {"a", "b c"} becomes "a b c".
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argument;
  }
  // Empty arguments alone leave commandLine empty and this false.
  startedWithFile = !commandLine.empty();

  // The wizard writes back only the values it changed, merged with the
  // file as it is then, so two wizards side by side keep each other's.
  settings = CompilerSettings::Load(program_name);
  ApplyStartValues(settings, &project);
  project.compilerSettings = &settings;

  if (runWizard) runWizard(*this);
  return false;
}

int CCompilerApp::ExitInstance() {
  project.Reset();
  return 0;
}

bool CCompilerApp::RunEBook() { return runProgram(project.ebookPath); }

bool CCompilerApp::BrowseProjectFile() {
  FileDialogRequest request;
  request.kind = FileDialogKind::kOpen;
  request.title = "Open";
  request.initialPath = project.lastProjectFile;
  request.defaultExtension = "ebp";
  request.filters = {{"EBook Projects (*.ebp)", {"*.ebp", "*.EBP"}}, {"All Files (*.*)", {"*"}}};
  std::optional<std::string> chosen = CurrentFileChooser().Choose(request);
  if (!chosen) return false;
  // The old projectPath must be saved before it is overwritten.
  project.lastProjectFile = project.projectPath;
  project.projectPath = *chosen;
  return true;
}

void CCompilerApp::RememberSettings() { settings.Remember(project.lastProjectFile); }

std::string CCompilerApp::WizardHelpFolder() const {
  // helpFolderPath is ".../ebookhelp/"; the wizard's pages lie beside it.
  std::string folder = settings.helpFolderPath;
  // "/x/ebookhelp/" gives "/x/wizardhelp/"; a path with no slash, including an empty one, gives
  // "./wizardhelp/".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  std::string parent = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  return parent + "/" + kWizardHelpFolderName + "/";
}

}  // namespace qb
