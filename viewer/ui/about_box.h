// The About box: the book's title, author, copyright, web and
// mail addresses (as links), its About text, the maker's link and when the
// book was made.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/gtk/built_dialog.h"
#include "common/gtk/link_label.h"
#include "viewer/book/ebook_app.h"
#include "viewer/ui/display_texts.h"

namespace qb {

class CAboutBox {
 public:
  // app outlives the box; makerHomePage is the maker's web address (the
  // maker's link is left out while it is empty).
  CAboutBox(GtkWindow* parent, const CEBookApp& app, const std::string& makerHomePage);

  // Shows the box modally until the reader closes it.
  void Run() { box.Run(); }

  GtkDialog* Dialog() const { return box.Dialog(); }
  std::string Text(const char* labelId) const { return box.Text(labelId); }
  const CLinkLabel& UrlLink() const { return *urlLink; }
  const CLinkLabel& EmailLink() const { return *emailLink; }
  const CLinkLabel* MakerLink() const { return makerLink.get(); }

 private:
  // Declared first, so they go after the box that holds their widgets.
  std::unique_ptr<CLinkLabel> urlLink;
  std::unique_ptr<CLinkLabel> emailLink;
  std::unique_ptr<CLinkLabel> makerLink;
  BuiltDialog box;
};

}  // namespace qb
