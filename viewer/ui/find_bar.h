// The find bar over the page view (Ctrl+F): a search field, the count of
// matches ("3 of 17"), Previous and Next, and a close button. Typing finds
// as the reader types, after a short pause; Enter and Shift+Enter step to
// the next and previous match, wrapping around at the ends; Escape closes
// the bar. WebKit's find controller does the finding in whatever page the
// view shows, so the bar works the same in both serving modes and on pages
// opened from search results; a page that loads while the bar is open is
// searched again.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/platform/glib_ptr.h"

namespace qb {

// The pause after the last key before the page is searched.
inline constexpr guint kFindDelayMs = 250;
// Shown while the text is not in the page.
inline constexpr char kFindNotFound[] = "Not found";

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar, to be laid over the page view (hidden until Open).
  GtkWidget* Widget() const { return revealer; }
  GtkEntry* Entry() const { return entry; }

  // Shows the bar with the focus in its field, the text there selected;
  // a text already there is searched again.
  void Open();
  // Hides the bar, takes WebKit's find marks away and gives the focus back
  // to the page.
  void Close();
  bool IsOpen() const { return open; }
  // The next or previous match, wrapping around; nothing without a text.
  void Next();
  void Previous();
  // "3 of 17", "Not found", or empty while nothing is searched.
  std::string CountText() const;
  // The matches in the page and which of them is selected (1-based; 0
  // while none).
  guint Matches() const { return matches; }
  guint Current() const { return current; }

 private:
  void SearchNow();
  void ShowCount();
  static void ChangedCb(GtkEditable* editable, FindBar* self);
  static gboolean DelayCb(gpointer self);
  static gboolean KeyPressCb(GtkWidget* widget, GdkEventKey* event, FindBar* self);
  static void FoundCb(WebKitFindController* controller, guint count, FindBar* self);
  static void CountedCb(WebKitFindController* controller, guint counted, FindBar* self);
  static void FailedCb(WebKitFindController* controller, FindBar* self);
  static void LoadChangedCb(WebKitWebView* view, WebKitLoadEvent event, FindBar* self);
  static void NextClickedCb(GtkButton* button, FindBar* self);
  static void PreviousClickedCb(GtkButton* button, FindBar* self);
  static void CloseClickedCb(GtkButton* button, FindBar* self);
  static void DestroyCb(GtkWidget* widget, FindBar* self);

  WebKitWebView* view;
  // Ours as long as the bar lives, whatever becomes of the view.
  GObjectPtr<WebKitFindController> finder;
  GtkWidget* revealer = nullptr;
  GtkEntry* entry = nullptr;
  GtkLabel* count = nullptr;
  guint delay = 0;
  bool open = false;
  bool notFound = false;
  // The step whose answer is awaited: 0 a new search, +1 or -1 a step.
  int pendingStep = 0;
  guint matches = 0;
  guint current = 0;
};

}  // namespace qb
