// Key presses and button clicks sent through the X server (the XTest
// extension), as a reader's hand makes them: they reach the window as real
// X events, through GTK into WebKit, which counts them as the reader's own.
// Tests that use them run alone, since the pointer and the keyboard focus
// belong to the whole display.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "tests/support/main_loop.h"

namespace qb::test {

class RealInput {
 public:
  explicit RealInput(WebKitWebView* view) : view_(view) {}

  // Whether the display offers XTest.
  bool Available() const {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return GDK_IS_X11_DISPLAY(gdk_display_get_default()) &&
           XTestQueryExtension(Xdisplay(), &event, &error, &major, &minor);
  }

  // Gives the view's window the keyboard, and the view the focus in it.
  void Focus() {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    gtk_window_present(GTK_WINDOW(toplevel));
    WaitUntil([&] { return gtk_widget_get_mapped(toplevel); }, 5);
    XSetInputFocus(Xdisplay(), GDK_WINDOW_XID(gtk_widget_get_window(toplevel)), RevertToParent,
                   CurrentTime);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    XSync(Xdisplay(), False);
    WaitUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(toplevel)); }, 5);
  }

  // Presses and releases the key, with the modifier keys (XK_Control_L,
  // XK_Alt_L, XK_Shift_L) held down around it.
  void Key(KeySym key, std::initializer_list<KeySym> modifiers = {}) {
    Focus();
    for (KeySym modifier : modifiers) {
      XTestFakeKeyEvent(Xdisplay(), XKeysymToKeycode(Xdisplay(), modifier), True, CurrentTime);
    }
    KeyCode code = XKeysymToKeycode(Xdisplay(), key);
    XTestFakeKeyEvent(Xdisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(Xdisplay(), code, False, CurrentTime);
    for (KeySym modifier : modifiers) {
      XTestFakeKeyEvent(Xdisplay(), XKeysymToKeycode(Xdisplay(), modifier), False, CurrentTime);
    }
    XSync(Xdisplay(), False);
  }

  // Moves the pointer over the middle of the page's element with the given
  // id and clicks the left button there. False when the element is not in
  // view.
  bool Click(const std::string& id, const std::function<std::string(const std::string&)>& run) {
    std::string at = run("var r = document.getElementById('" + id +
                         "').getBoundingClientRect();"
                         "Math.round(r.left + r.width / 2) + ' ' + "
                         "Math.round(r.top + r.height / 2)");
    int x = -1;
    int y = -1;
    if (std::sscanf(at.c_str(), "%d %d", &x, &y) != 2 || x < 0 || y < 0) return false;
    Focus();
    GtkWidget* widget = GTK_WIDGET(view_);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int inX = 0;
    int inY = 0;
    if (!gtk_widget_translate_coordinates(widget, toplevel, x, y, &inX, &inY)) return false;
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
    XTestFakeMotionEvent(Xdisplay(), -1, originX + inX, originY + inY, CurrentTime);
    XTestFakeButtonEvent(Xdisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(Xdisplay(), 1, False, CurrentTime);
    XSync(Xdisplay(), False);
    return true;
  }

 private:
  static Display* Xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

  WebKitWebView* view_;
};

}  // namespace qb::test
