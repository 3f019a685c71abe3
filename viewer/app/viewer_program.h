// ViewerProgram: the GTK side of start-up and exit. It owns the viewer's
// WebKit web context (with the e-book: scheme on it), the splash window and
// the main frame, and runs the main loop until the reader closes the frame.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "common/gtk/gtk_prompt.h"
#include "common/platform/glib_ptr.h"
#include "viewer/book/ebook_app.h"
#include "viewer/protocol/ebook_scheme.h"
#include "viewer/ui/highlight.h"
#include "viewer/ui/main_frame.h"
#include "viewer/ui/search/search_context.h"
#include "viewer/ui/splash_window.h"

namespace qb {

class ViewerProgram : public ViewerShell {
 public:
  explicit ViewerProgram(CEBookApp& app);
  ~ViewerProgram() override;
  ViewerProgram(const ViewerProgram&) = delete;
  ViewerProgram& operator=(const ViewerProgram&) = delete;

  bool RegisterScheme() override;
  void UnregisterScheme() override;
  // The splash window, then the frame with its views and the start page.
  bool CreateMainWindow() override;
  WindowRect MainWindowRect() override;
  WindowRect ScreenRect() override;
  void MoveMainWindow(const WindowRect& rect) override;
  // Shows the frame, then full screen, always on top and the About box as
  // the book asks.
  void ShowMainWindow(bool maximized) override;

  // Runs the main loop until the main window is closed.
  void Run();

  // Message dialogs are made modal to the main window while it exists.
  void SetPrompt(GtkPrompt* prompt) { this->prompt = prompt; }
  // Nobody is there to close the About box: the book does not open it at
  // start-up.
  void SetUnattended(bool unattended) { this->unattended = unattended; }

  // The most memory, in megabytes, that a page's web process may take: a
  // page past it is ended (tests set less before start-up).
  static constexpr unsigned kPageMemoryLimitMb = 2048;
  unsigned pageMemoryLimitMb = kPageMemoryLimitMb;

  // Null until start-up has created the main window, and after it is closed.
  CMainFrame* Frame() const { return frame && frame->Window() ? frame.get() : nullptr; }
  // The splash window; null once it has closed.
  CSplashWnd* Splash() const { return splash && splash->IsOpen() ? splash.get() : nullptr; }
  WebKitWebContext* Context() const { return context.get(); }
  EBookSchemeHandler* Scheme() const { return scheme; }
  // The search's highlight request, applied to every page loaded.
  HighlightRequest& Highlight() { return highlight; }
  // What the search keeps for the whole run; its text cache is filled in
  // the background once the first page has loaded.
  SearchDialogContext& SearchContext() { return searchContext; }

 private:
  void WindowClosed();
  // The Search command: the dialog, with each result the reader opens
  // shown behind it, its hits highlighted.
  void RunSearch();
  // F3, Shift+F3, Next hit and Previous hit: the next or previous hit of
  // the last search's results, opening their pages as needed. False when
  // there are no results.
  bool StepHit(bool forward);
  // A page was highlighted with marks hits.
  void HitsMarked(int marks);
  static gboolean CloseSoonCb(gpointer self);
  static void FirstLoadCb(WebKitWebView* view, WebKitLoadEvent event, ViewerProgram* self);

  CEBookApp& app;
  GObjectPtr<WebKitWebContext> context;
  EBookSchemeHandler* scheme = nullptr;  // owned by context
  HighlightRequest highlight;
  // A step opened a page: once it is highlighted, its first hit (0) or its
  // last (HitSteps::kLastHit) is marked apart.
  bool markAfterLoad = false;
  // Kept for the whole run: it caches the pages' text between searches.
  SearchDialogContext searchContext{app};
  std::unique_ptr<CSplashWnd> splash;
  std::unique_ptr<CMainFrame> frame;
  GtkPrompt* prompt = nullptr;
  GMainLoop* loop = nullptr;  // set while Run() runs
  guint closeSource = 0;
  bool unattended = false;
};

// SIGTERM, SIGINT and SIGHUP (a desktop ending its session, a terminal's
// Ctrl+C or hang-up) run the book's exit, which removes the temporary
// folder, and then end the program by the same signal. Watched from
// construction to destruction.
class EndingSignals {
 public:
  EndingSignals(CEBookApp& app, ViewerShell& shell);
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

 private:
  struct Watch {
    EndingSignals* owner = nullptr;
    int signal = 0;
    guint source = 0;
  };
  static constexpr size_t kCount = 3;
  static gboolean SignalCb(gpointer data);

  CEBookApp& app_;
  ViewerShell& shell_;
  Watch watches_[kCount];
};

// The program: what main() runs. Returns the exit status.
int RunViewer(int argc, char** argv);

}  // namespace qb
