// Saves a project file for a source folder, the way the wizard saves one, so
// that the installed programs and the desktop's file type can be tried on a
// real project.
//
// Usage: write_project SOURCE_FOLDER EBOOK_PATH PROJECT_FILE
#include <cstdio>

#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER EBOOK_PATH PROJECT_FILE\n", argv[0]);
    return 2;
  }
  qb::ScriptedPrompt prompt;
  qb::ScopedPrompt scope(&prompt);
  qb::EBookProject project;
  project.ScanSourceFolder(argv[1]);
  project.ebookPath = argv[2];
  project.title = "The Lighthouse Keeper's Handbook";
  project.sourceValid = 1;
  project.lastProjectFile = argv[3];
  if (project.files.empty() || !project.Save().ok()) {
    std::fprintf(stderr, "%s: could not save %s\n", argv[0], argv[3]);
    return 1;
  }
  return 0;
}
