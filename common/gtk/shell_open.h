// Handing a URI to the desktop ("open" it with the application the desktop
// associates with it): web and mail addresses, and documents written to the
// temporary folder. Tests put a recorder in the desktop's place.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qb {

using ShellOpener = std::function<void(const std::string& uri)>;

// Opens uri with the desktop's application for it, on owner's screen.
// Failures are not reported: as with a link nobody answers, nothing opens.
void ShellOpen(const std::string& uri, GtkWindow* owner);

// Installs opener in the desktop's place (empty: the desktop again) and
// returns the previous one.
ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace qb
