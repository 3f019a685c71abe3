// The viewer's unattended mode, for tests and benchmarks: with the
// environment variable QB_EBOOK_EXIT_AFTER_LOAD set to a non-empty value,
// the viewer answers every message with its default button (printing it to
// standard error), and once the start page has finished loading (or failed)
// it prints
//
//   uri=<the view's URI>
//   title=<the page's title>
//   window-title=<the window's title>
//
// to standard output and closes its window, so the program exits the way it
// does when a reader closes it. A book without pages reports at once, with
// an empty URI. With the value "title:<text>" the report waits, after the
// load, until the page has set its title to <text>: a benchmark's page
// says so when it has done what is measured (read a film to its end).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace qb {

class ViewerProgram;

bool ExitAfterLoadRequested();

class LoadReport {
 public:
  LoadReport(ViewerProgram& program, bool nothingToLoad);
  ~LoadReport();
  LoadReport(const LoadReport&) = delete;
  LoadReport& operator=(const LoadReport&) = delete;

 private:
  static void LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, LoadReport* self);
  static gboolean LoadFailedCb(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, LoadReport* self);
  static gboolean ReportNowCb(gpointer self);
  static void TitleCb(GObject* view, GAsyncResult* result, gpointer self);
  static void TitleChangedCb(WebKitWebView* view, GParamSpec* spec, LoadReport* self);
  void Report(const char* failure);
  void Print(const char* title);

  ViewerProgram& program;
  WebKitWebView* view = nullptr;
  std::string failure;
  // The title the page sets when it is done; empty: the load is enough.
  std::string awaitedTitle;
  bool loaded = false;
  bool reported = false;
  guint idleSource = 0;
};

}  // namespace qb
