/*
 * Shows a find bar over a WebKit view and drives the view's find controller with it. Typing
 * restarts a timer, and when the timer fires SearchNow asks the controller both to count and to
 * search. The controller's found, failed and counted signals then update matches, current and the
 * label. Next and Previous record the awaited step in pendingStep so that FoundCb can move the
 * 1-based current index. When the revealer is destroyed, DestroyCb clears the widget pointers and
 * view, so later calls skip the widgets.
 */
#include "viewer/ui/find_bar.h"

#include <gdk/gdkkeysyms.h>

namespace qb {

namespace {

// With wrap-around the controller steps from the last match to the first, which FoundCb mirrors in
// current.
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* IconButton(const char* icon, const char* tip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_widget_set_tooltip_text(button, tip);
  // An icon has no words: a screen reader says the tip.
  atk_object_set_name(gtk_widget_get_accessible(button), tip);
  // A click leaves the focus in the entry, so Enter keeps stepping afterwards.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view(view), finder(RefObject(webkit_web_view_get_find_controller(view))) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_container_set_border_width(GTK_CONTAINER(box), 4);
  entry = GTK_ENTRY(gtk_search_entry_new());
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(entry)), "Find in page");
  gtk_entry_set_width_chars(entry, 24);
  count = GTK_LABEL(gtk_label_new(""));
  gtk_label_set_width_chars(count, 10);
  GtkWidget* previous = IconButton("go-up-symbolic", "Previous (Shift+Enter)");
  GtkWidget* next = IconButton("go-down-symbolic", "Next (Enter)");
  GtkWidget* close = IconButton("window-close-symbolic", "Close (Escape)");
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(entry), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(count), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);

  // A framed box with the theme's window background, so the page does not
  // show through it.
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_style_context_add_class(gtk_widget_get_style_context(frame), "background");
  gtk_container_add(GTK_CONTAINER(frame), box);

  revealer = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_NONE);
  gtk_container_add(GTK_CONTAINER(revealer), frame);
  gtk_widget_set_halign(revealer, GTK_ALIGN_END);
  gtk_widget_set_valign(revealer, GTK_ALIGN_START);
  gtk_widget_set_margin_end(revealer, 16);
  gtk_widget_set_margin_top(revealer, 4);
  // show_all first makes every child visible; no_show_all then keeps a later show_all on the
  // window from revealing the bar, and hide keeps it hidden until Open.
  gtk_widget_show_all(revealer);
  gtk_widget_set_no_show_all(revealer, TRUE);
  gtk_widget_hide(revealer);

  g_signal_connect(entry, "changed", G_CALLBACK(ChangedCb), this);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(KeyPressCb), this);
  g_signal_connect(previous, "clicked", G_CALLBACK(PreviousClickedCb), this);
  g_signal_connect(next, "clicked", G_CALLBACK(NextClickedCb), this);
  g_signal_connect(close, "clicked", G_CALLBACK(CloseClickedCb), this);
  // The revealer dies with the window; from then on every method checks for null before touching
  // widgets.
  g_signal_connect(revealer, "destroy", G_CALLBACK(DestroyCb), this);
  g_signal_connect(finder.get(), "found-text", G_CALLBACK(FoundCb), this);
  g_signal_connect(finder.get(), "failed-to-find-text", G_CALLBACK(FailedCb), this);
  g_signal_connect(finder.get(), "counted-matches", G_CALLBACK(CountedCb), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChangedCb), this);
}

FindBar::~FindBar() {
  // A pending timer would otherwise call DelayCb on a deleted bar.
  if (delay != 0) g_source_remove(delay);
  g_signal_handlers_disconnect_by_data(finder.get(), this);
  if (view != nullptr) g_signal_handlers_disconnect_by_data(view, this);
  // The widgets' handlers are disconnected only while the widgets still exist, that is, before
  // DestroyCb ran.
  if (revealer != nullptr) {
    g_signal_handlers_disconnect_by_data(revealer, this);
    g_signal_handlers_disconnect_by_data(entry, this);
  }
}

void FindBar::DestroyCb(GtkWidget* /*widget*/, FindBar* self) {
  if (self->delay != 0) g_source_remove(self->delay);
  self->delay = 0;
  self->revealer = nullptr;
  self->entry = nullptr;
  self->count = nullptr;
  self->open = false;
  self->view = nullptr;
}

void FindBar::Open() {
  // Once the widgets are destroyed, Open does nothing and open stays false.
  if (revealer == nullptr) return;
  open = true;
  gtk_widget_show(revealer);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(entry));
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  // An empty field is not searched; text already there is searched against the page as it is now.
  if (gtk_entry_get_text_length(entry) > 0) SearchNow();
}

void FindBar::Close() {
  if (delay != 0) g_source_remove(delay);
  delay = 0;
  open = false;
  // WebKit's marks are cleared even when the widgets are gone, and the counts reset so Matches and
  // Current read 0.
  webkit_find_controller_search_finish(finder.get());
  matches = current = 0;
  notFound = false;
  if (revealer == nullptr) return;
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer), FALSE);
  gtk_widget_hide(revealer);
  // This empties the label, so reopening shows no stale count.
  ShowCount();
  if (view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view));
}

void FindBar::SearchNow() {
  // Enter and Open call this while a timer may be pending; removing it avoids a second search of
  // the same text.
  if (delay != 0) g_source_remove(delay);
  delay = 0;
  if (entry == nullptr) return;
  const char* text = gtk_entry_get_text(entry);
  matches = current = 0;
  notFound = false;
  // An empty field clears the marks and the label instead of searching.
  if (text[0] == '\0') {
    webkit_find_controller_search_finish(finder.get());
    ShowCount();
    return;
  }
  // 0 tells FoundCb that this answer belongs to a new search, so current goes to 1 and matches
  // takes the reported figure.
  pendingStep = 0;
  // The answers to steps carry no count of their own: it is counted once.
  webkit_find_controller_count_matches(finder.get(), text, kFindOptions, G_MAXUINT);
  // G_MAXUINT sets no cap on how many matches are counted or searched.
  webkit_find_controller_search(finder.get(), text, kFindOptions, G_MAXUINT);
}

void FindBar::Next() {
  // Without a successful search there is nothing to step through, and pendingStep stays 0.
  if (matches == 0) return;
  pendingStep = 1;
  webkit_find_controller_search_next(finder.get());
}

void FindBar::Previous() {
  if (matches == 0) return;
  pendingStep = -1;
  webkit_find_controller_search_previous(finder.get());
}

void FindBar::FoundCb(WebKitFindController* /*controller*/, guint found, FindBar* self) {
  self->notFound = false;
  if (self->pendingStep == 0 || self->matches == 0) self->matches = found;
  found = self->matches;
  // The controller tells how many matches there are, not which one it
  // selected: a new search selects the first, each step moves one on,
  // around the ends.
  if (self->pendingStep == 0 || self->current == 0) {
    self->current = 1;
  } else if (self->pendingStep > 0) {
    // With 17 matches and current 17, Next gives 1; otherwise current rises by one.
    self->current = self->current >= found ? 1 : self->current + 1;
  } else {
    // With current 1 and 17 matches, Previous gives 17.
    self->current = self->current <= 1 ? found : self->current - 1;
  }
  self->pendingStep = 0;
  self->ShowCount();
}

void FindBar::CountedCb(WebKitFindController* /*controller*/, guint counted, FindBar* self) {
  // A zero count is ignored, leaving FailedCb to mark the text not found.
  if (counted == 0) return;
  self->matches = counted;
  // The count may arrive lower than a step already reached: current 5 with 3 counted becomes 3.
  if (self->current > counted) self->current = counted;
  self->ShowCount();
}

void FindBar::FailedCb(WebKitFindController* /*controller*/, FindBar* self) {
  self->matches = self->current = 0;
  self->notFound = true;
  self->pendingStep = 0;
  self->ShowCount();
}

std::string FindBar::CountText() const {
  if (notFound) return kFindNotFound;
  if (matches == 0) return std::string();
  // With current 3 and matches 17 this gives "3 of 17".
  return std::to_string(current) + " of " + std::to_string(matches);
}

void FindBar::ShowCount() {
  // count is null after DestroyCb.
  if (count != nullptr) gtk_label_set_text(count, CountText().c_str());
}

void FindBar::ChangedCb(GtkEditable* /*editable*/, FindBar* self) {
  if (self->delay != 0) g_source_remove(self->delay);
  // Each change restarts the timer, so only the pause after the last key leads to a search.
  self->delay = g_timeout_add(kFindDelayMs, DelayCb, self);
}

gboolean FindBar::DelayCb(gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // Cleared first so that SearchNow does not remove the source that is running now.
  bar->delay = 0;
  bar->SearchNow();
  return G_SOURCE_REMOVE;
}

gboolean FindBar::KeyPressCb(GtkWidget* /*widget*/, GdkEventKey* event, FindBar* self) {
  bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Escape:
      self->Close();
      // TRUE keeps the entry from also handling the key.
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Enter right after typing searches what was typed before stepping.
      if (self->delay != 0) {
        self->SearchNow();
      } else if (shift) {
        self->Previous();
      } else {
        self->Next();
      }
      return TRUE;
    default:
      // Other keys go on to the entry for typing.
      return FALSE;
  }
}

void FindBar::LoadChangedCb(WebKitWebView* /*view*/, WebKitLoadEvent event, FindBar* self) {
  // Only a finished load while the bar is open searches again, so the count fits the page now
  // shown.
  if (event == WEBKIT_LOAD_FINISHED && self->open) self->SearchNow();
}

void FindBar::NextClickedCb(GtkButton* /*button*/, FindBar* self) { self->Next(); }
void FindBar::PreviousClickedCb(GtkButton* /*button*/, FindBar* self) { self->Previous(); }
void FindBar::CloseClickedCb(GtkButton* /*button*/, FindBar* self) { self->Close(); }

}  // namespace qb
