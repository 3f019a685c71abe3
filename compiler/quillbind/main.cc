// quillbind: the compiler's wizard.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "common/gtk/gtk_file_chooser.h"
#include "common/gtk/gtk_prompt.h"
#include "common/platform/replacing_file.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/wizard_sheet.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  g_set_application_name(qb::kCompilerCaption);
  // A logout in the middle of a build takes the e-book's or the project's
  // temporary file with it; the file being replaced stays as it was.
  qb::RemoveTempFilesOnTerminationSignals();

  qb::GtkPrompt prompt;
  qb::ScopedPrompt scoped_prompt(&prompt);
  qb::GtkFileDialogs chooser;
  qb::ScopedFileChooser scoped_chooser(&chooser);

  qb::CCompilerApp app;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  app.InitInstance(arguments, [&](qb::CCompilerApp& running) {
    qb::CWizardSheet sheet(running, QB_MAKER_URL);
    prompt.SetParent(sheet.Window());
    chooser.SetParent(sheet.Window());
    sheet.DoModal();
    prompt.SetParent(nullptr);
    chooser.SetParent(nullptr);
  });
  return app.ExitInstance();
}
