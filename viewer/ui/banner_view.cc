/*
 * Drives the banner pane's web view. The constructor wires WebKit signals, and OnInitialUpdate
 * loads the book's banner page and starts a timer whose Refresh loads the banner service's query
 * URL. Each finished load runs a script that shows or hides the pane by whether the page has
 * content. After a service fetch a second script reads the title, and a title other than the
 * marker sends the view back to the book's banner page. Navigation to the marker page is stopped
 * and passed to showInPageView. A shared cancellable and the destroy handler keep late callbacks
 * away from a view or object that is gone.
 */
#include "viewer/ui/banner_view.h"

#include <cstdio>
#include <cstdlib>

#include "viewer/book/viewer_log.h"
#include "viewer/protocol/ebook_protocol.h"
#include "viewer/ui/page_order.h"
#include "viewer/ui/script_answer.h"

namespace qb {

namespace {

// Every toplevel is checked; one active window is enough for true.
bool AnyWindowActive() {
  bool active = false;
  GListPtr windows(gtk_window_list_toplevels());
  for (GList* item = windows.get(); item != nullptr; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) active = true;
  }
  return active;
}

// The marker page, however the e-book URL spells it.
bool IsMarkerPage(const std::string& url) {
  // rfind with position 0 tests only for the "e-book:" prefix. The rest of the URL is compared
  // after UrlToPath turns it into a path, so different spellings of the same page all match.
  return url.rfind("e-book:", 0) == 0 &&
         UrlToPath(url) == std::string("ebookhelp/") + kBannerMarker;
}

// Whether the page shows anything: text, or a picture, film or frame. A
// page with neither (the help folder's banner pages are such pages) leaves
// the pane hidden, so that it takes no room from the page view.
constexpr char kHasContentScript[] =
    "(function () {"
    "  var body = document.body;"
    "  if (!body) return false;"
    "  if (body.innerText.trim().length > 0) return true;"
    "  return body.querySelector('img, svg, canvas, video, iframe, object, embed') !== null;"
    "})()";

}  // namespace

CHtmlViewBanner::CHtmlViewBanner(WebKitWebContext* context, const EBookSettings& settings,
                                 std::string serviceAddress, bool serviceReachable)
    : settings(settings),
      serviceAddress(std::move(serviceAddress)),
      serviceReachable(serviceReachable),
      cancellable(g_cancellable_new()) {
  // The default can be replaced, since programActive is a public field.
  programActive = AnyWindowActive;
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(view), -1, kBannerHeight);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicyCb), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChangedCb), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(LoadFailedCb), this);
  g_signal_connect(view, "destroy", G_CALLBACK(DestroyCb), this);
}

// Cancelling first makes pending script callbacks see a cancelled answer and return before they
// use this freed object. Handlers are disconnected only while the view still exists.
CHtmlViewBanner::~CHtmlViewBanner() {
  g_cancellable_cancel(cancellable.get());
  if (timer != 0) g_source_remove(timer);
  if (view != nullptr) g_signal_handlers_disconnect_by_data(view, this);
}

// The view can be destroyed by its container before this object. Clearing view turns Refresh and
// the script callbacks into no-ops, and it stops the destructor from disconnecting from a dead
// widget.
void CHtmlViewBanner::DestroyCb(GtkWidget* /*widget*/, CHtmlViewBanner* self) {
  g_cancellable_cancel(self->cancellable.get());
  if (self->timer != 0) g_source_remove(self->timer);
  self->timer = 0;
  g_signal_handlers_disconnect_by_data(self->view, self);
  self->view = nullptr;
}

void CHtmlViewBanner::OnInitialUpdate() {
  // The guard keeps a second call from adding a second timer. fetchPending is cleared so that the
  // load of the book's own page is never checked as a service answer.
  if (timer == 0) timer = g_timeout_add(kBannerRefreshMilliseconds, TimerCb, this);
  fetchPending = false;
  webkit_web_view_load_uri(view, kBannerPage);
}

gboolean CHtmlViewBanner::TimerCb(gpointer self) {
  CatchAtEdge("banner: refresh", [&] { static_cast<CHtmlViewBanner*>(self)->Refresh(); });
  return G_SOURCE_CONTINUE;
}

void CHtmlViewBanner::Refresh() {
  // Nothing is fetched without a view, a service address, an answer at start-up, and an active
  // window of this program.
  if (view == nullptr || serviceAddress.empty() || !serviceReachable || !programActive()) return;
  BannerQuery query;
  query.cid = settings.bannerCid;
  query.enumValue = settings.bannerEnum;
  // The counter is raised before use, so the first fetch sends sc=1.
  query.counter = ++fetches;
  for (int& number : query.random) number = std::rand();
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(view));
  // The primary monitor comes first, then monitor 0. With neither, the screen width and height are
  // sent as 0.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_screen_get_display(screen));
  if (monitor == nullptr) monitor = gdk_display_get_monitor(gdk_screen_get_display(screen), 0);
  if (monitor != nullptr) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    query.screenWidth = geometry.width;
    query.screenHeight = geometry.height;
  }
  query.bitsPerPixel = gdk_visual_get_depth(gdk_screen_get_system_visual(screen));
  // This is set before the load so that LoadChangedCb also checks the title of the page the
  // service returns.
  fetchPending = true;
  webkit_web_view_load_uri(view, (serviceAddress + BannerQueryText(query)).c_str());
}

void CHtmlViewBanner::LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event,
                                    CHtmlViewBanner* self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, kHasContentScript, -1, nullptr, nullptr,
                                      self->cancellable.get(), ContentCb, self);
  // The content check runs after every load, but the title check only runs while a service fetch
  // is pending.
  if (!self->fetchPending) return;
  // The title as the page has it: WebKit may announce it after the load.
  webkit_web_view_evaluate_javascript(view, "document.title", -1, nullptr, nullptr,
                                      self->cancellable.get(), TitleCb, self);
}

gboolean CHtmlViewBanner::LoadFailedCb(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/,
                                       gchar* /*uri*/, GError* /*error*/,
                                       CHtmlViewBanner* /*self*/) {
  // A book without the banner's page, or a service that did not answer:
  // the pane stays as it was (empty at first) instead of showing WebKit's
  // error text, which is meant for developers.
  return TRUE;
}

// A cancelled script means the banner went away before it could answer.
void CHtmlViewBanner::ContentCb(GObject* object, GAsyncResult* result, gpointer data) {
  ScriptAnswer answer = FinishEvaluate(object, result);
  if (answer.Cancelled()) return;
  JSCValue* value = answer.value.get();
  // Anything but a boolean true hides the pane, and that includes a script that failed and gave no
  // value.
  bool shown = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  auto* self = static_cast<CHtmlViewBanner*>(data);
  if (self->view != nullptr) gtk_widget_set_visible(GTK_WIDGET(self->view), shown);
}

void CHtmlViewBanner::TitleCb(GObject* object, GAsyncResult* result, gpointer data) {
  ScriptAnswer answer = FinishEvaluate(object, result);
  if (answer.Cancelled()) return;
  bool banner = answer.Text() == kBannerMarker;
  auto* self = static_cast<CHtmlViewBanner*>(data);
  // A marker title leaves fetchPending set, so later loads in the pane are checked in the same
  // way. Otherwise the flag is cleared before the book's page loads, so that load is not checked
  // again and cannot start a loop.
  if (banner || !self->fetchPending || self->view == nullptr) return;
  self->fetchPending = false;
  webkit_web_view_load_uri(self->view, kBannerPage);
}

gboolean CHtmlViewBanner::DecidePolicyCb(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, CHtmlViewBanner* self) {
  // Other decisions, such as responses and new windows, keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr) return FALSE;
  // An exception while parsing the URL counts as "not the marker", so the navigation goes ahead.
  bool marker = CatchAtEdge("banner: navigation", false, [&] { return IsMarkerPage(uri); });
  if (!marker) return FALSE;
  // The pane itself never shows the marker page. The follow-up page goes to the page view only
  // when the frame has set showInPageView.
  webkit_policy_decision_ignore(decision);
  if (self->showInPageView) {
    CatchAtEdge("banner: second banner page", [&] { self->showInPageView(kBannerFollowUpPage); });
  }
  return TRUE;
}

}  // namespace qb
