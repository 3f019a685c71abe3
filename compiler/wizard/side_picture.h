// CSidePicture: the picture at the left of every wizard page. A click opens
// the maker's web address; while that address is empty the picture is only
// a picture, with no hand cursor.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qb {

class CSidePicture {
 public:
  explicit CSidePicture(std::string makerAddress);
  ~CSidePicture();
  CSidePicture(const CSidePicture&) = delete;
  CSidePicture& operator=(const CSidePicture&) = delete;

  // The widget to pack; it is destroyed with its container.
  GtkWidget* Widget() const { return box_; }
  const std::string& Target() const { return target_; }

 private:
  static void RealizeCb(GtkWidget* widget, CSidePicture* self);
  static gboolean ButtonReleaseCb(GtkWidget* widget, GdkEventButton* event, CSidePicture* self);
  static void DestroyCb(GtkWidget* widget, CSidePicture* self);

  GtkWidget* box_ = nullptr;
  std::string target_;
};

}  // namespace qb
