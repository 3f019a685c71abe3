// The viewer's window for now: one GtkWindow holding one WebKitWebView,
// titled with the e-book's title, opening the book's first page. The full
// frame (menu, toolbar, banner, search) replaces it later; until then it is
// the smallest window that reads a book.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "viewer/ui/document_links.h"

namespace qb {

class BookWindow {
 public:
  BookWindow(WebKitWebContext* context, const std::string& title);
  ~BookWindow();
  BookWindow(const BookWindow&) = delete;
  BookWindow& operator=(const BookWindow&) = delete;

  // Opens the first URL of the page list; stays blank when it is empty.
  void OpenStartPage(const std::vector<std::string>& pageUrls);
  // Destroys the window (as if the reader had closed it).
  void Close();

  // Null once the window has been destroyed.
  GtkWindow* Window() const { return window; }
  WebKitWebView* View() const { return view; }

  // Decides what a navigation does (e-book pages are followed; documents
  // are written out first). Unset: every navigation goes on.
  std::function<LinkDecision(const std::string& uri)> decideLink;
  // Called once when the window is destroyed.
  std::function<void()> onClosed;

 private:
  static void DestroyCb(GtkWidget* widget, BookWindow* self);
  static gboolean DecidePolicyCb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, BookWindow* self);

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

}  // namespace qb
