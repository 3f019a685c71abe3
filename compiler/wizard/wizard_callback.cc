#include "compiler/wizard/wizard_callback.h"

#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"

namespace qb {

void ReportInWizard(const std::string& what) {
  try {
    CurrentPrompt().Ask("Quillbind could not finish this action:\n" + what, kCompilerCaption,
                        PromptButtons::kOk, PromptIcon::kError);
  } catch (...) {
    // Nothing is left to tell it with (not even memory for the text).
  }
}

}  // namespace qb
