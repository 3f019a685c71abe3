// CLinkLabel: a text that opens its target when clicked, drawn centred in
// blue and underlined, with the hand cursor over it. The About boxes of both
// programs show their web, mail and maker addresses with it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qb {

class CLinkLabel {
 public:
  // target is opened by the desktop (shell_open.h); an empty target opens
  // nothing.
  CLinkLabel(const std::string& text, std::string target);
  ~CLinkLabel();
  CLinkLabel(const CLinkLabel&) = delete;
  CLinkLabel& operator=(const CLinkLabel&) = delete;

  // The widget to pack; null once destroyed with its container.
  GtkWidget* Widget() const { return box; }
  GtkLabel* Label() const { return label; }
  const std::string& Target() const { return target; }

 private:
  static void RealizeCb(GtkWidget* widget, CLinkLabel* self);
  static gboolean ButtonPressCb(GtkWidget* widget, GdkEventButton* event, CLinkLabel* self);
  static gboolean ButtonReleaseCb(GtkWidget* widget, GdkEventButton* event, CLinkLabel* self);
  static void DestroyCb(GtkWidget* widget, CLinkLabel* self);

  GtkWidget* box = nullptr;  // an event box holding the label
  GtkLabel* label = nullptr;
  std::string target;
  // The left button went down on the label and has not come up yet.
  bool pressed = false;
};

}  // namespace qb
