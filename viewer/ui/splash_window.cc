/*
 * Loads the book's splash picture from the update store and shows it in a window that closes
 * itself. LoadSplashPicture decompresses the info group's splash item and feeds it to a gdk-pixbuf
 * loader, whose size-prepared handler shrinks it before decoding. LoadSplashPictureForScreen takes
 * its limit from the monitor's work area. CSplashWnd shares window and timer among Close, the
 * timeout and the destroy handler; the destroy handler nulls the window and clears the timer, so a
 * later Close or the destructor finds nothing left to remove.
 */
#include "viewer/ui/splash_window.h"

#include <algorithm>
#include <vector>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "viewer/ui/viewer_resources.h"

namespace qb {

namespace {

struct SizeLimit {
  int width;
  int height;
};

// Asks the loader for the picture scaled to fit the limit, before it
// decodes anything: a picture that claims a huge size never gets a buffer
// of that size.
void SizePreparedCb(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  const auto* limit = static_cast<const SizeLimit*>(data);
  if (width <= 0 || height <= 0) return;
  // The smaller ratio wins, capped at 1 so pictures are never enlarged: 2000x1000 under a 900x900
  // limit gives min(1, 0.45, 0.9) = 0.45, so 900x450.
  double scale = std::min({1.0, static_cast<double>(limit->width) / width,
                           static_cast<double>(limit->height) / height});
  if (scale >= 1.0) return;
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                             std::max(1, static_cast<int>(height * scale)));
}

}  // namespace

GObjectPtr<GdkPixbuf> LoadSplashPicture(const CUpdateStore& store, int max_width, int max_height) {
  const CUpdateElem* item = store.Find(kInfoGroup, kInfoSplash);
  if (item == nullptr || item->size == 0) return nullptr;
  std::vector<uint8_t> bytes;
  // A size of one or less leaves only the trailing zero, so there is no picture data.
  if (!DecompressEntry(item->Data(), item->size, &bytes) || bytes.size() <= 1) return nullptr;
  SizeLimit limit{std::max(1, max_width), std::max(1, max_height)};
  GObjectPtr<GdkPixbufLoader> loader = TakeObject(gdk_pixbuf_loader_new());
  // limit lives on this stack frame; the signal fires only during the write and close calls below,
  // while it still exists.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(SizePreparedCb), &limit);
  // DecompressEntry ends the bytes with a zero of its own.
  bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size() - 1, nullptr);
  bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return nullptr;
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The pixbuf belongs to the loader, which is released on return, so the caller gets its own
  // reference.
  return picture != nullptr ? RefObject(picture) : nullptr;
}

GObjectPtr<GdkPixbuf> LoadSplashPictureForScreen(const CUpdateStore& store) {
  // Used when there is no display or no monitor.
  GdkRectangle area{0, 0, 1024, 768};
  if (GdkDisplay* display = gdk_display_get_default()) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  }
  // A 1920x1080 work area gives a 1728x972 limit.
  return LoadSplashPicture(store, area.width * 9 / 10, area.height * 9 / 10);
}

CSplashWnd::CSplashWnd(const std::string& title, GdkPixbuf* picture) {
  GObjectPtr<GtkBuilder> builder = ViewerBuilder("/org/quillbind/viewer/splash_window.ui");
  window = GTK_WINDOW(BuilderObject(builder.get(), "splash"));
  GtkWidget* events = GTK_WIDGET(BuilderObject(builder.get(), "splash_events"));
  gtk_image_set_from_pixbuf(GTK_IMAGE(BuilderObject(builder.get(), "splash_picture")), picture);
  builder.reset();
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_keep_above(window, TRUE);
  gtk_widget_add_events(events, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(events, "button-press-event", G_CALLBACK(ButtonPressCb), this);
  g_signal_connect(window, "destroy", G_CALLBACK(DestroyCb), this);
  gtk_widget_show(GTK_WIDGET(window));
  timer = g_timeout_add(kSplashMilliseconds, TimeoutCb, this);
}

CSplashWnd::~CSplashWnd() { Close(); }

void CSplashWnd::Close() {
  if (timer != 0) g_source_remove(timer);
  timer = 0;
  if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
}

gboolean CSplashWnd::TimeoutCb(gpointer self) {
  auto* splash = static_cast<CSplashWnd*>(self);
  // Zeroed first because returning G_SOURCE_REMOVE already removes the source, so Close must not
  // remove it again.
  splash->timer = 0;
  splash->Close();
  return G_SOURCE_REMOVE;
}

gboolean CSplashWnd::ButtonPressCb(GtkWidget* /*widget*/, GdkEventButton* event, CSplashWnd* self) {
  // Other buttons fall through to other handlers.
  if (event->button != 1) return FALSE;
  self->Close();
  return TRUE;
}

void CSplashWnd::DestroyCb(GtkWidget* /*widget*/, CSplashWnd* self) {
  self->window = nullptr;
  if (self->timer != 0) g_source_remove(self->timer);
  self->timer = 0;
}

}  // namespace qb
