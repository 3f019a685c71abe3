/*
 * Builds a toplevel window around one web view and routes each navigation through decideLink,
 * which can follow it, load another URL in the same view, hand it to the desktop's default
 * application, or drop it. The destroy handler clears both pointers and reports through onClosed,
 * so Close and OpenStartPage do nothing once the window is gone.
 */
#include "viewer/ui/book_window.h"

#include <gio/gio.h>

#include "common/gtk/program_icon.h"

namespace qb {

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

}  // namespace

BookWindow::BookWindow(WebKitWebContext* context, const std::string& title) {
  window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  if (GdkPixbuf* icon = LoadProgramIcon()) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(DestroyCb), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicyCb), this);
}

BookWindow::~BookWindow() {
  // Clearing onClosed first means that destroying the window from the destructor does not run the
  // callback.
  onClosed = nullptr;
  Close();
}

void BookWindow::OpenStartPage(const std::vector<std::string>& pageUrls) {
  if (view != nullptr && !pageUrls.empty()) webkit_web_view_load_uri(view, pageUrls.front().c_str());
}

void BookWindow::Close() {
  if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
}

void BookWindow::DestroyCb(GtkWidget* /*widget*/, BookWindow* self) {
  // The view is the window's child and is destroyed with it, so both pointers are cleared
  // together.
  self->window = nullptr;
  self->view = nullptr;
  if (self->onClosed) self->onClosed();
}

gboolean BookWindow::DecidePolicyCb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, BookWindow* self) {
  // Without decideLink, every navigation action keeps WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !self->decideLink) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request with no URI is passed on as an empty string.
  LinkDecision link = self->decideLink(uri != nullptr ? uri : "");
  switch (link.kind) {
    case LinkDecision::kFollow:
      return FALSE;
    case LinkDecision::kOpenFile:
      webkit_policy_decision_ignore(decision);
      // The requested URI is dropped and the decision's target is loaded in its place.
      webkit_web_view_load_uri(view, link.target.c_str());
      return TRUE;
    case LinkDecision::kLaunch:
      webkit_policy_decision_ignore(decision);
      // A launch that fails is not reported: no error is asked for.
      g_app_info_launch_default_for_uri(link.target.c_str(), nullptr, nullptr);
      return TRUE;
    case LinkDecision::kIgnore:
      break;
  }
  // kIgnore, and any value outside the enum, drops the navigation.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace qb
