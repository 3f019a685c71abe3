/*
 * Builds the About box from its UI resource and fills the version label through VersionLine. For a
 * non-empty maker address, it adds a link label to the link box.
 */
#include "compiler/wizard/about_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compiler/wizard/wizard_resources.h"

#ifndef QB_VERSION
#define QB_VERSION ""
#endif

namespace qb {

std::string VersionLine(const std::string& version) {
  std::vector<long> parts;
  size_t start = 0;
  // At most four parts are read, so "1.2.3.4.5" gives 1.2.3.4. The <= admits a trailing empty
  // part, as in "1.".
  while (start <= version.size() && parts.size() < 4) {
    size_t dot = version.find('.', start);
    std::string part =
        version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty part (from "", "1..2" or "1."), a non-digit or more than five digits gives plain
    // "Version ". Five digits keep each number within a long for strtol.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 5) {
      return "Version ";
    }
    parts.push_back(std::strtol(part.c_str(), nullptr, 10));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  while (parts.size() < 4) parts.push_back(0);
  char line[64];
  std::snprintf(line, sizeof line, "Version %ld.%ld.%ld.%ld", parts[0], parts[1], parts[2],
                parts[3]);
  return line;
}

CAboutDlg::CAboutDlg(GtkWindow* parent, const std::string& makerAddress)
    : box_(WizardBuilder("/org/quillbind/compiler/about_dialog.ui"), "about_dialog", parent) {
  gtk_label_set_text(GTK_LABEL(BuilderObject(box_.Builder(), "label_version")),
                     VersionLine(QB_VERSION).c_str());
  if (!makerAddress.empty()) {
    makerLink_ = std::make_unique<CLinkLabel>(makerAddress, makerAddress);
    gtk_container_add(GTK_CONTAINER(BuilderObject(box_.Builder(), "link_box")),
                      makerLink_->Widget());
  }
}

}  // namespace qb
