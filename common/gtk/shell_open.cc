/*
 * Opens URIs through a replaceable hook. An installed opener receives every URI; otherwise GIO
 * launches the default handler with a launch context for the owner's display.
 */
#include "common/gtk/shell_open.h"

#include <utility>

#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

// Empty until SetShellOpener installs one; an empty std::function tests false.
ShellOpener& Opener() {
  static ShellOpener opener;
  return opener;
}

}  // namespace

void ShellOpen(const std::string& uri, GtkWindow* owner) {
  if (Opener()) {
    Opener()(uri);
    return;
  }
  // Without an owner this uses the default display; with no display at all, the launch goes ahead
  // with no context.
  GdkDisplay* display =
      owner != nullptr ? gtk_widget_get_display(GTK_WIDGET(owner)) : gdk_display_get_default();
  GObjectPtr<GdkAppLaunchContext> context(
      display != nullptr ? gdk_display_get_app_launch_context(display) : nullptr);
  g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr);
}

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace qb
