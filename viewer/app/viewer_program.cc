#include "viewer/app/viewer_program.h"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "viewer/app/load_report.h"
#include "viewer/book/exit_hold.h"
#include "viewer/ui/page_order.h"
#include "viewer/ui/search/search_dialog.h"

#ifndef QB_BANNER_SERVICE
#define QB_BANNER_SERVICE ""
#endif

namespace qb {

ViewerProgram::ViewerProgram(CEBookApp& app) : app(app) {}

ViewerProgram::~ViewerProgram() {
  if (closeSource != 0) g_source_remove(closeSource);
  // Its end would open the start page in a frame that is going.
  app.pages.StopExtraction();
  searchContext.StopFill();
  if (Frame() != nullptr && frame->View() != nullptr) {
    g_signal_handlers_disconnect_by_func(frame->View(), reinterpret_cast<gpointer>(FirstLoadCb),
                                         this);
  }
  app.tempFolder.closeMainWindow = nullptr;
  frame.reset();
  splash.reset();
  if (scheme != nullptr) scheme->Detach();
}

bool ViewerProgram::RegisterScheme() {
  // An ephemeral context of our own: the scheme belongs to this e-book
  // only, and nothing of the book is cached on disk outside the temporary
  // folder.
  // A page that allocates without end (a runaway script) has its web
  // process ended once it passes the limit, polled every second; the page
  // view then says so and the window goes on (CEBookView).
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, pageMemoryLimitMb);
  webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
  webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  context = TakeObject(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                      "memory-pressure-settings", memory, nullptr)));
  webkit_memory_pressure_settings_free(memory);
  if (!context) return false;
  scheme = EBookSchemeHandler::Register(context.get(), &app.pages);
  return scheme != nullptr;
}

void ViewerProgram::UnregisterScheme() {
  if (scheme != nullptr) scheme->Detach();
}

bool ViewerProgram::CreateMainWindow() {
  // Only the author's picture: a book without one starts without a splash.
  if (GObjectPtr<GdkPixbuf> picture = LoadSplashPictureForScreen(app.store)) {
    splash = std::make_unique<CSplashWnd>(app.title, picture.get());
  }
  FrameOptions options;
  options.makerHomePage = app.makerHomePage;
  options.bannerService = QB_BANNER_SERVICE;
  // The banner service lives on the maker's site, probed once at start-up.
  options.bannerReachable = app.internetReachable;
  frame = std::make_unique<CMainFrame>(context.get(), app, highlight, options);
  frame->onClosed = [this] { WindowClosed(); };
  // The folder may fail inside a WebKit callback: close once it returns.
  app.tempFolder.closeMainWindow = [this] {
    if (closeSource == 0) closeSource = g_idle_add(CloseSoonCb, this);
  };
  if (prompt != nullptr) prompt->SetParent(frame->Window());
  frame->PageView().runSearchDialog = [this] { RunSearch(); };
  frame->PageView().highlighted = [this](int marks) { HitsMarked(marks); };
  frame->stepHit = [this](bool forward) { return StepHit(forward); };
  // The search's text cache is filled only once the first page is shown,
  // so that the fill never competes with it.
  g_signal_connect(frame->View(), "load-changed", G_CALLBACK(FirstLoadCb), this);
  // In temporary-folder mode the pages may still be on their way to the
  // folder: the page view's process starts now, and the page view holds the
  // start page back until its file is there.
  if (app.pages.Extracting() && !app.pages.PageUrls().empty()) {
    frame->PageView().StartPageProcess(app.pages.PageUrls().front());
  }
  frame->OnInitialUpdate();
  return true;
}

void ViewerProgram::RunSearch() {
  CMainFrame* shown = Frame();
  if (shown == nullptr) return;
  // A search goes through the whole book: the rest of a temporary folder
  // is written first.
  app.pages.FinishExtraction();
  markAfterLoad = false;
  RunSearchDialog(
      shown->Window(), searchContext,
      [this](const SearchChoice& choice) {
        // Every page loaded from now on highlights the text of the result
        // opened last, until the next search.
        highlight.text = choice.searchText;
        highlight.active = true;
        markAfterLoad = false;
        if (CMainFrame* current = Frame()) current->PageView().OpenForReader(choice.url);
      },
      [this](bool forward) { StepHit(forward); });
}

bool ViewerProgram::StepHit(bool forward) {
  HitSteps& steps = searchContext.steps;
  CMainFrame* shown = Frame();
  if (shown == nullptr || !steps.HasResults() || searchContext.listOrder.size() <= steps.Row()) {
    return false;
  }
  HitSteps::Step step = forward ? steps.Next() : steps.Previous();
  if (!step.openPage) {
    shown->PageView().MarkHit(step.hit);
    return true;
  }
  highlight.text = searchContext.resultsText;
  highlight.active = true;
  markAfterLoad = true;
  shown->PageView().OpenForReader(searchContext.PageUrl(searchContext.listOrder[step.row]));
  return true;
}

void ViewerProgram::HitsMarked(int marks) {
  HitSteps& steps = searchContext.steps;
  CMainFrame* shown = Frame();
  if (shown == nullptr || !steps.HasCurrent() || searchContext.listOrder.size() <= steps.Row()) {
    return;
  }
  const char* uri = webkit_web_view_get_uri(shown->View());
  std::string expected = searchContext.PageUrl(searchContext.listOrder[steps.Row()]);
  if (uri == nullptr || NormaliseUrl(expected) != NormaliseUrl(uri)) {
    // The reader went elsewhere: the next step goes on from the current row.
    steps.LeftPage();
    markAfterLoad = false;
    return;
  }
  steps.Marked(marks);
  if (markAfterLoad) {
    markAfterLoad = false;
    shown->PageView().MarkHit(steps.Hit());
  }
}

void ViewerProgram::FirstLoadCb(WebKitWebView* view, WebKitLoadEvent event, ViewerProgram* self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(FirstLoadCb), self);
  // The fill reads the pages from the folder once they are all there. A
  // book with a search index needs no fill: the index finds the pages, and
  // only those are read.
  if (self->searchContext.HasIndex()) return;
  self->app.pages.WhenExtracted([self] { self->searchContext.StartFill(); });
}

gboolean ViewerProgram::CloseSoonCb(gpointer self) {
  auto* program = static_cast<ViewerProgram*>(self);
  program->closeSource = 0;
  if (program->frame) program->frame->Close();
  return G_SOURCE_REMOVE;
}

void ViewerProgram::WindowClosed() {
  searchContext.StopFill();
  if (prompt != nullptr) prompt->SetParent(nullptr);
  if (loop != nullptr) g_main_loop_quit(loop);
}

WindowRect ViewerProgram::MainWindowRect() {
  WindowRect rect;
  if (Frame() == nullptr) return rect;
  gtk_window_get_position(frame->Window(), &rect.x, &rect.y);
  gtk_window_get_size(frame->Window(), &rect.width, &rect.height);
  return rect;
}

WindowRect ViewerProgram::ScreenRect() {
  WindowRect rect;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return rect;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return rect;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  rect = {geometry.x, geometry.y, geometry.width, geometry.height};
  return rect;
}

void ViewerProgram::MoveMainWindow(const WindowRect& rect) {
  if (Frame() == nullptr) return;
  gtk_window_resize(frame->Window(), rect.width, rect.height);
  gtk_window_move(frame->Window(), rect.x, rect.y);
}

void ViewerProgram::ShowMainWindow(bool maximized) {
  if (Frame() == nullptr) return;
  GtkWindow* window = frame->Window();
  if (maximized) gtk_window_maximize(window);
  gtk_widget_show(GTK_WIDGET(window));
  const EBookSettings& settings = app.settings;
  // The author's choice, also in a book without the Full Screen command.
  if (settings.startFullScreen != 0) frame->ToggleFullScreen();
  if (settings.alwaysOnTop != 0) gtk_window_set_keep_above(window, TRUE);
  if (settings.showAboutOnStart != 0 && !unattended) frame->ShowAbout();
}

void ViewerProgram::Run() {
  if (Frame() == nullptr) return;
  loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  loop = nullptr;
}

EndingSignals::EndingSignals(CEBookApp& app, ViewerShell& shell) : app_(app), shell_(shell) {
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (size_t i = 0; i < kCount; ++i) {
    watches_[i].owner = this;
    watches_[i].signal = signals[i];
    watches_[i].source = g_unix_signal_add(signals[i], SignalCb, &watches_[i]);
  }
}

EndingSignals::~EndingSignals() {
  for (Watch& watch : watches_) {
    if (watch.source != 0) g_source_remove(watch.source);
  }
}

gboolean EndingSignals::SignalCb(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // GLib runs this from the main loop, wherever it is iterated (the main
  // window's loop, a message box's, the search dialog's, or start-up's),
  // so the exit may do what it likes. It runs here and now rather than
  // after the loops unwind, since a nested loop (a message box waiting
  // for an answer) would hold it back; only work under an ExitHold does,
  // until it is done.
  ExitHold::RunOrWait([watch] {
    watch->owner->app_.ExitInstance(watch->owner->shell_);
    // The program then ends by the signal, as it would have without this
    // handler, so whoever sent it sees it.
    std::signal(watch->signal, SIG_DFL);
    std::raise(watch->signal);
    _exit(128 + watch->signal);
  });
  return G_SOURCE_CONTINUE;
}

int RunViewer(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "ebook: cannot open the display\n");
    return 1;
  }
  bool reportLoad = ExitAfterLoadRequested();
  GtkPrompt gtkPrompt;
  // Unattended runs must never wait for a click: messages go to standard
  // error and take their default answer.
  ConsolePrompt consolePrompt("ebook");
  ScopedPrompt scopedPrompt(reportLoad ? static_cast<Prompt*>(&consolePrompt) : &gtkPrompt);

  CEBookApp app;
  // The window and WebKit start while a temporary folder fills.
  app.extractInBackground = true;
  ViewerProgram program(app);
  // Before anything is extracted, so that nothing is left behind.
  EndingSignals endingSignals(app, program);
  if (!reportLoad) program.SetPrompt(&gtkPrompt);
  program.SetUnattended(reportLoad);
  if (!app.InitInstance(program)) {
    app.ExitInstance(program);
    return 1;
  }
  std::unique_ptr<LoadReport> report;
  if (reportLoad) report = std::make_unique<LoadReport>(program, app.pages.PageUrls().empty());
  program.Run();
  return app.ExitInstance(program);
}

}  // namespace qb
