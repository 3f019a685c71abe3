// CAboutDlg: the wizard's About box: the program's name, its version and a
// link to the maker's web address.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "common/gtk/link_label.h"
#include "common/platform/glib_ptr.h"

namespace qb {

// "Version " and the program's version as four numbers ("0.1.0" gives
// "Version 0.1.0.0"); "Version " alone for a version that is not numbers.
std::string VersionLine(const std::string& version);

class CAboutDlg {
 public:
  // makerAddress empty: the maker is named without a link.
  CAboutDlg(GtkWindow* parent, const std::string& makerAddress);
  ~CAboutDlg();
  CAboutDlg(const CAboutDlg&) = delete;
  CAboutDlg& operator=(const CAboutDlg&) = delete;

  // Shows the box modally until the author closes it.
  void Run();

  GtkDialog* Dialog() const { return dialog_; }
  std::string Text(const char* labelId) const;
  // Null when there is no address to link to.
  const CLinkLabel* MakerLink() const { return makerLink_.get(); }

 private:
  GObjectPtr<GtkBuilder> builder_;
  GtkDialog* dialog_ = nullptr;
  std::unique_ptr<CLinkLabel> makerLink_;
};

}  // namespace qb
