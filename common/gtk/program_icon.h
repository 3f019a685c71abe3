// The window icon a program carries in its own resource section, so that an
// author's icon patched into an e-book is what readers see.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace qb {

// The 32x32 icon of the executable at path as a new pixbuf, or null when
// the file carries none.
GdkPixbuf* LoadProgramIcon(const std::string& path = "/proc/self/exe");

}  // namespace qb
