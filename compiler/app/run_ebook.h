// Starts a freshly built e-book. An e-book is a program, so it is started
// itself rather than handed to the desktop's file opener.
#pragma once

#include <string>

namespace qb {

// Returns true when the program started; otherwise shows
// "Failed to run \"<path>\", Error: <code>", code being the system's
// error number (errno), and returns false.
bool RunEBook(const std::string& ebookPath);

}  // namespace qb
