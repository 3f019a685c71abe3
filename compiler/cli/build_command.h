// The command-line builder: options, the build and the listing mode.
#pragma once

namespace qb {

// Exit status: 0 built (or listed), 1 the build failed, 2 usage error.
int RunBuildCommand(int argc, char** argv);

}  // namespace qb
