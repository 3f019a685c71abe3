// CCompilerApp: the compiler's application object. It owns the one open
// project for the program's whole life, the settings read at start (which
// are never written back), the command line and the help context, and runs
// the wizard as the program's only window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compiler/engine/compiler_settings.h"
#include "compiler/engine/ebook_project.h"

namespace qb {

// The caption of messages that have no title of their own.
constexpr char kCompilerCaption[] = "Quillbind";

class CCompilerApp {
 public:
  // Shows the wizard and returns when it has closed.
  using WizardRunner = std::function<void(CCompilerApp&)>;

  CCompilerApp();
  CCompilerApp(const CCompilerApp&) = delete;
  CCompilerApp& operator=(const CCompilerApp&) = delete;

  // Start-up: takes the arguments, reads program_name's settings file, gives
  // the project its start values, finds the help folder, then runs the
  // wizard. Returns false: the program ends when the wizard closes.
  bool InitInstance(const std::vector<std::string>& arguments, const WizardRunner& runWizard,
                    const std::string& program_name = kCompilerProgramName);

  // Resets the project (destroying its entries) and returns the exit code.
  int ExitInstance();

  // Starts project.ebookPath as a program. On failure shows "Failed to run
  // ..." and returns false.
  bool RunEBook();

  // Asks for a project file to open. On OK the project path held until now
  // becomes lastProjectFile and the chosen file the projectPath; Cancel
  // changes nothing.
  bool BrowseProjectFile();

  // Writes the last-used files and folders that changed to the settings
  // file, for the next run (see CompilerSettings::Remember).
  void RememberSettings();

  // The folder of the wizard's own help pages ("wizardhelp", beside the
  // e-book help folder); ends with "/".
  std::string WizardHelpFolder() const;

  EBookProject project;
  CompilerSettings settings;
  // Starts a program; tests put a recorder in its place.
  std::function<bool(const std::string& path)> runProgram;
  // Called after each file a build writes into the book; tests put a fault
  // here.
  std::function<void(size_t entry)> entryWritten;

  // The arguments joined by blanks: the project file to open at start.
  std::string commandLine;
  // The program was started with a file: the wizard opens at the content
  // page, which loads it.
  bool startedWithFile = false;
  // The help file (in the wizard's help folder, without ".html") of the
  // wizard page shown last; the help context.
  std::string currentHelpPage;
};

}  // namespace qb
