// The About box (dialog 100): the book's title, author, copyright, web and
// mail addresses (as links), its About text, the maker's link and when the
// book was made.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>

#include "viewer/payload/ebook_app.h"
#include "common/gtk/link_label.h"

namespace qb {

inline constexpr char kCreatedWith[] = "Created with Quillbind";

// "Created with Quillbind at dd/mm/yyyy hh:mm" for a build time (a local
// file time, shown as it is stored). A time past the year 9999 shows no
// date.
std::string CreatedWithText(uint64_t buildTime);

class CAboutBox {
 public:
  // app outlives the box; makerHomePage is the maker's web address (the
  // maker's link is left out while it is empty).
  CAboutBox(GtkWindow* parent, const CEBookApp& app, const std::string& makerHomePage);
  ~CAboutBox();
  CAboutBox(const CAboutBox&) = delete;
  CAboutBox& operator=(const CAboutBox&) = delete;

  // Shows the box modally until the reader closes it.
  void Run();

  GtkDialog* Dialog() const { return dialog; }
  std::string Text(const char* labelId) const;
  const CLinkLabel& UrlLink() const { return *urlLink; }
  const CLinkLabel& EmailLink() const { return *emailLink; }
  const CLinkLabel* MakerLink() const { return makerLink.get(); }

 private:
  GtkBuilder* builder = nullptr;
  GtkDialog* dialog = nullptr;
  std::unique_ptr<CLinkLabel> urlLink;
  std::unique_ptr<CLinkLabel> emailLink;
  std::unique_ptr<CLinkLabel> makerLink;
};

}  // namespace qb
