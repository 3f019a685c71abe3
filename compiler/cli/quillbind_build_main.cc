// quillbind-build: builds an e-book from a project file or a folder, without
// a window, for scripts and build servers.
#include <cstdio>
#include <cstdlib>

#include "compiler/cli/build_command.h"

int main(int argc, char** argv) { return qb::RunBuildCommand(argc, argv); }
