// The project file loader, for every version it reads: a load either
// succeeds, or fails and leaves the project reset or unchanged.
#include <cstdint>
#include <string>

#include "compiler/engine/ebook_project.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qb::fuzz::InputFile input("book.ebp");
  qb::fuzz::InstallSilentPrompt();
  qb::EBookProject project;
  project.projectPath = input.Write(data, size);
  if (project.Load().ok()) {
    // What was read can be written again and read back the same.
    static qb::fuzz::InputFile copy("copy.ebp");
    project.sourceValid = 1;
    project.lastProjectFile = copy.Path();
    if (!project.Save().ok()) __builtin_trap();
    qb::EBookProject again;
    again.projectPath = copy.Path();
    if (!again.Load().ok()) __builtin_trap();
    if (again.files.size() != project.files.size() || again.title != project.title) {
      __builtin_trap();
    }
  } else if (project.sourceValid != 0) {
    __builtin_trap();
  }
  return 0;
}
