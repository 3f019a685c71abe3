// CSplashWnd: the author's picture shown while the e-book starts. A
// borderless window above the others, captioned with the book's title and
// centred on the screen; it closes itself after kSplashMilliseconds or at a
// left click, whichever comes first. A book without a splash picture has no
// splash window: the program shows none of its own.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "common/payload/update_store.h"
#include "common/platform/glib_ptr.h"

namespace qb {

inline constexpr guint kSplashMilliseconds = 3000;

// The book's splash picture (the info group's splash item, in any format
// gdk-pixbuf reads), scaled down to fit within max_width x max_height when it
// is larger, never up; null when the book has none or it cannot be read.
GObjectPtr<GdkPixbuf> LoadSplashPicture(const CUpdateStore& store, int max_width, int max_height);

// LoadSplashPicture within nine tenths of the primary monitor's work area.
GObjectPtr<GdkPixbuf> LoadSplashPictureForScreen(const CUpdateStore& store);

class CSplashWnd {
 public:
  // Creates the window showing picture and shows it at once.
  CSplashWnd(const std::string& title, GdkPixbuf* picture);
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
