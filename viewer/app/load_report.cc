/*
 * Implements the unattended report on the page view's first load. The constructor connects
 * load-changed, load-failed and, for a "title:" value, notify::title; a book with nothing to load
 * uses an idle callback instead. The first finished or failed load goes through Report, which asks
 * the page for document.title. TitleCb hands that title to Print, which writes the lines to
 * standard output and closes the main window. The reported flag lets only the first trigger
 * report, and each step first checks that the frame still exists.
 */
#include "viewer/app/load_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "viewer/app/viewer_program.h"
#include "viewer/ui/script_answer.h"

namespace qb {

namespace {

// Hashes only the width times channels bytes of each row and skips the rowstride padding. For
// example, a 16-pixel RGBA row in a 68-byte stride hashes 64 bytes and ignores 4, so equal pixels
// give equal checksums whatever the padding.
uint32_t PixelChecksum(GdkPixbuf* pixbuf) {
  // Rows may be padded; only the pixels count.
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (int y = 0; y < height; ++y) {
    // The size_t cast keeps y times stride from overflowing int on tall images.
    crc = crc32(crc, pixels + static_cast<size_t>(y) * stride, static_cast<uInt>(width * channels));
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

bool ExitAfterLoadRequested() {
  const char* value = std::getenv("QB_EBOOK_EXIT_AFTER_LOAD");
  // An empty value counts as unset; "title:..." is non-empty, so it also turns the mode on.
  return value != nullptr && value[0] != '\0';
}

LoadReport::LoadReport(ViewerProgram& program, bool nothingToLoad) : program(program) {
  CMainFrame* frame = program.Frame();
  // Without a frame nothing is connected and view stays null, so the destructor has no handlers to
  // disconnect.
  if (frame == nullptr) return;
  view = frame->View();
  if (nothingToLoad) {
    // Nothing will load, so no load signal would ever come; the idle callback reports once the
    // main loop runs.
    idleSource = g_idle_add(ReportNowCb, this);
    return;
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChangedCb), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(LoadFailedCb), this);
  const char* value = std::getenv("QB_EBOOK_EXIT_AFTER_LOAD");
  if (value != nullptr && g_str_has_prefix(value, "title:")) {
    // For QB_EBOOK_EXIT_AFTER_LOAD=title:done the awaited title is "done".
    awaitedTitle = value + std::strlen("title:");
    g_signal_connect(view, "notify::title", G_CALLBACK(TitleChangedCb), this);
  }
}

LoadReport::~LoadReport() {
  if (idleSource != 0) g_source_remove(idleSource);
  if (program.Frame() != nullptr) g_signal_handlers_disconnect_by_data(view, this);
}

void LoadReport::LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, LoadReport* self) {
  // Started, redirected and committed events are ignored; only the end of the load counts.
  if (event != WEBKIT_LOAD_FINISHED) return;
  self->loaded = true;
  if (self->awaitedTitle.empty()) {
    self->Report(nullptr);
  } else {
    // The page may have set its title before the load ended, and notify::title would not fire
    // again, so the title is checked once now.
    TitleChangedCb(view, nullptr, self);
  }
}

void LoadReport::TitleChangedCb(WebKitWebView* view, GParamSpec*, LoadReport* self) {
  const char* title = webkit_web_view_get_title(view);
  // Requiring loaded keeps a matching title set during the load from reporting before the load
  // ends.
  if (self->loaded && title != nullptr && self->awaitedTitle == title) self->Report(nullptr);
}

gboolean LoadReport::LoadFailedCb(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/,
                                  gchar* /*uri*/, GError* error, LoadReport* self) {
  // WebKit also ends a failed load with a finished load-changed; the reported flag makes that
  // later call return at once. Returning FALSE leaves the failure to WebKit's own handling.
  self->Report(error != nullptr ? error->message : "load failed");
  return FALSE;
}

gboolean LoadReport::ReportNowCb(gpointer self) {
  auto* report = static_cast<LoadReport*>(self);
  // Zeroed because returning G_SOURCE_REMOVE removes the source; the destructor must not remove it
  // again.
  report->idleSource = 0;
  report->reported = true;
  report->Print("");
  return G_SOURCE_REMOVE;
}

void LoadReport::Report(const char* failure) {
  if (reported) return;
  reported = true;
  CMainFrame* frame = program.Frame();
  if (frame == nullptr) return;
  if (failure != nullptr) this->failure = failure;
  // The page's title as the page has it: WebKit may announce the title
  // after the load has finished.
  webkit_web_view_evaluate_javascript(frame->View(), "document.title", -1, nullptr, nullptr,
                                      nullptr, TitleCb, this);
}

void LoadReport::TitleCb(GObject* view, GAsyncResult* result, gpointer self) {
  auto* report = static_cast<LoadReport*>(self);
  report->Print(FinishEvaluate(view, result).Text().c_str());
}

void LoadReport::Print(const char* title) {
  CMainFrame* frame = program.Frame();
  if (frame == nullptr) return;
  const char* uri = webkit_web_view_get_uri(frame->View());
  // The URI is printed empty when the view has none, as when a book has no pages.
  std::printf("uri=%s\ntitle=%s\nwindow-title=%s\n", uri != nullptr ? uri : "", title,
              gtk_window_get_title(frame->Window()));
  // The window icon as width x height and a checksum of its RGBA pixels.
  if (GdkPixbuf* icon = gtk_window_get_icon(frame->Window())) {
    // The checksum is zero-padded to eight hex digits so the line has a fixed form.
    std::printf("icon=%dx%d:%08x\n", gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon),
                PixelChecksum(icon));
  }
  if (!failure.empty()) std::printf("failed=%s\n", failure.c_str());
  // Flushed before Close, because closing the window quits the main loop and the process ends soon
  // after.
  std::fflush(stdout);
  frame->Close();
}

}  // namespace qb
