// CAboutDlg: the wizard's About box: the program's name, its version and a
// link to the maker's web address.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "common/gtk/built_dialog.h"
#include "common/gtk/link_label.h"

namespace qb {

// "Version " and the program's version as four numbers ("0.1.0" gives
// "Version 0.1.0.0"); "Version " alone for a version that is not numbers.
std::string VersionLine(const std::string& version);

class CAboutDlg {
 public:
  // makerAddress empty: the maker is named without a link.
  CAboutDlg(GtkWindow* parent, const std::string& makerAddress);

  // Shows the box modally until the author closes it.
  void Run() { box_.Run(); }

  GtkDialog* Dialog() const { return box_.Dialog(); }
  std::string Text(const char* labelId) const { return box_.Text(labelId); }
  // Null when there is no address to link to.
  const CLinkLabel* MakerLink() const { return makerLink_.get(); }

 private:
  // Declared first, so it goes after the box that holds its widget.
  std::unique_ptr<CLinkLabel> makerLink_;
  BuiltDialog box_;
};

}  // namespace qb
