// CSplashWnd: the picture shown while the e-book starts. A borderless window
// above the others, captioned with the book's title and centred on the
// screen; it closes itself after kSplashMilliseconds or at a left click,
// whichever comes first.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qb {

inline constexpr guint kSplashMilliseconds = 3000;

class CSplashWnd {
 public:
  // Creates the window and shows it at once.
  explicit CSplashWnd(const std::string& title);
  ~CSplashWnd();
  CSplashWnd(const CSplashWnd&) = delete;
  CSplashWnd& operator=(const CSplashWnd&) = delete;

  // Null once the splash has closed.
  GtkWindow* Window() const { return window; }
  bool IsOpen() const { return window != nullptr; }
  void Close();

 private:
  static gboolean TimeoutCb(gpointer self);
  static gboolean ButtonPressCb(GtkWidget* widget, GdkEventButton* event, CSplashWnd* self);
  static void DestroyCb(GtkWidget* widget, CSplashWnd* self);

  GtkWindow* window = nullptr;
  guint timer = 0;
};

}  // namespace qb
