// ViewerProgram: the GTK side of start-up and exit. It owns the viewer's
// WebKit web context (with the e-book: scheme on it) and the main window,
// and runs the main loop until the reader closes the window.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "common/gtk/gobject_ptr.h"
#include "common/gtk/gtk_prompt.h"
#include "viewer/payload/ebook_app.h"
#include "viewer/protocol/ebook_scheme.h"
#include "viewer/ui/book_window.h"

namespace qb {

class ViewerProgram : public ViewerShell {
 public:
  explicit ViewerProgram(CEBookApp& app);
  ~ViewerProgram() override;
  ViewerProgram(const ViewerProgram&) = delete;
  ViewerProgram& operator=(const ViewerProgram&) = delete;

  bool RegisterScheme() override;
  void UnregisterScheme() override;
  bool CreateMainWindow() override;
  WindowRect MainWindowRect() override;
  WindowRect ScreenRect() override;
  void MoveMainWindow(const WindowRect& rect) override;
  void ShowMainWindow(bool maximized) override;

  // Runs the main loop until the main window is closed.
  void Run();

  // Message dialogs are made modal to the main window while it exists.
  void SetPrompt(GtkPrompt* prompt) { this->prompt = prompt; }

  // Null before start-up step 19 and after the window is closed.
  BookWindow* Window() const { return window && window->Window() ? window.get() : nullptr; }
  WebKitWebContext* Context() const { return context.get(); }
  EBookSchemeHandler* Scheme() const { return scheme; }

 private:
  void WindowClosed();
  static gboolean CloseSoonCb(gpointer self);

  CEBookApp& app;
  GObjectPtr<WebKitWebContext> context;
  EBookSchemeHandler* scheme = nullptr;  // owned by context
  std::unique_ptr<BookWindow> window;
  GtkPrompt* prompt = nullptr;
  GMainLoop* loop = nullptr;  // set while Run() runs
  guint closeSource = 0;
};

// The program: what main() runs. Returns the exit status.
int RunViewer(int argc, char** argv);

}  // namespace qb
