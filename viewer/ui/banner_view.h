// CHtmlViewBanner: the banner pane above the page view. It shows the book's
// own banner page and, when the build names a banner service that answered
// at start-up, asks the service for a banner once a minute. The pane is
// hidden, and takes no room, while the page it holds shows nothing.
#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <functional>
#include <string>

#include "common/payload/ebook_settings.h"
#include "common/platform/glib_ptr.h"
#include "viewer/ui/display_texts.h"

namespace qb {

inline constexpr int kBannerWidth = 468;
inline constexpr int kBannerHeight = 65;
inline constexpr guint kBannerRefreshMilliseconds = 60000;
// A banner page with this title stays; any other is replaced by the book's
// banner page again. A link to the page of this name sends the page view to
// the second banner page.
inline constexpr char kBannerMarker[] = "DIV-ORUVO-VORIVUV";

class CHtmlViewBanner {
 public:
  // serviceAddress is the banner service's address (empty: none);
  // serviceReachable says whether the maker's site answered at start-up.
  CHtmlViewBanner(WebKitWebContext* context, const EBookSettings& settings,
                  std::string serviceAddress, bool serviceReachable);
  ~CHtmlViewBanner();
  CHtmlViewBanner(const CHtmlViewBanner&) = delete;
  CHtmlViewBanner& operator=(const CHtmlViewBanner&) = delete;

  WebKitWebView* WebView() const { return view; }

  // Starts the refresh timer and shows the book's banner page.
  void OnInitialUpdate();
  // One tick of the timer: asks the service for a banner, when there is one
  // to ask and the program has the active window.
  void Refresh();

  bool FetchPending() const { return fetchPending; }
  int Fetches() const { return fetches; }

  // Opens a page in the page view without a history entry (set by the
  // frame).
  std::function<void(const std::string&)> showInPageView;
  // Whether one of the program's windows is the active one; the default asks
  // GTK.
  std::function<bool()> programActive;

 private:
  static gboolean TimerCb(gpointer self);
  static gboolean DecidePolicyCb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, CHtmlViewBanner* self);
  static void LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, CHtmlViewBanner* self);
  static gboolean LoadFailedCb(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, CHtmlViewBanner* self);
  static void DestroyCb(GtkWidget* widget, CHtmlViewBanner* self);
  static void TitleCb(GObject* view, GAsyncResult* result, gpointer self);
  static void ContentCb(GObject* view, GAsyncResult* result, gpointer self);

  const EBookSettings& settings;
  std::string serviceAddress;
  bool serviceReachable;
  WebKitWebView* view = nullptr;  // owned by its container
  GObjectPtr<GCancellable> cancellable;
  guint timer = 0;
  bool fetchPending = false;
  int fetches = 0;
};

}  // namespace qb
