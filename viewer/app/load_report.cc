#include "viewer/app/load_report.h"

#include <cstdio>
#include <cstdlib>

#include "viewer/app/viewer_program.h"

namespace qb {

bool ExitAfterLoadRequested() {
  const char* value = std::getenv("QB_EBOOK_EXIT_AFTER_LOAD");
  return value != nullptr && value[0] != '\0';
}

LoadReport::LoadReport(ViewerProgram& program, bool nothingToLoad) : program(program) {
  BookWindow* window = program.Window();
  if (window == nullptr) return;
  view = window->View();
  if (nothingToLoad) {
    idleSource = g_idle_add(ReportNowCb, this);
    return;
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChangedCb), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(LoadFailedCb), this);
}

LoadReport::~LoadReport() {
  if (idleSource != 0) g_source_remove(idleSource);
  if (program.Window() != nullptr) g_signal_handlers_disconnect_by_data(view, this);
}

void LoadReport::LoadChangedCb(WebKitWebView* /*view*/, WebKitLoadEvent event, LoadReport* self) {
  if (event == WEBKIT_LOAD_FINISHED) self->Report(nullptr);
}

gboolean LoadReport::LoadFailedCb(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/,
                                  gchar* /*uri*/, GError* error, LoadReport* self) {
  self->Report(error != nullptr ? error->message : "load failed");
  return FALSE;
}

gboolean LoadReport::ReportNowCb(gpointer self) {
  auto* report = static_cast<LoadReport*>(self);
  report->idleSource = 0;
  report->reported = true;
  report->Print("");
  return G_SOURCE_REMOVE;
}

void LoadReport::Report(const char* failure) {
  if (reported) return;
  reported = true;
  BookWindow* window = program.Window();
  if (window == nullptr) return;
  if (failure != nullptr) this->failure = failure;
  // The page's title as the page has it: WebKit may announce the title
  // after the load has finished.
  webkit_web_view_evaluate_javascript(window->View(), "document.title", -1, nullptr, nullptr,
                                      nullptr, TitleCb, this);
}

void LoadReport::TitleCb(GObject* view, GAsyncResult* result, gpointer self) {
  auto* report = static_cast<LoadReport*>(self);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result,
                                                               nullptr);
  gchar* title = value != nullptr ? jsc_value_to_string(value) : nullptr;
  report->Print(title != nullptr ? title : "");
  g_free(title);
  if (value != nullptr) g_object_unref(value);
}

void LoadReport::Print(const char* title) {
  BookWindow* window = program.Window();
  if (window == nullptr) return;
  const char* uri = webkit_web_view_get_uri(window->View());
  std::printf("uri=%s\ntitle=%s\nwindow-title=%s\n", uri != nullptr ? uri : "", title,
              gtk_window_get_title(window->Window()));
  if (!failure.empty()) std::printf("failed=%s\n", failure.c_str());
  std::fflush(stdout);
  window->Close();
}

}  // namespace qb
