#include "viewer/ui/main_frame.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <vector>

#include "common/gtk/program_icon.h"
#include "common/gtk/shell_open.h"
#include "common/gtk/widget_tree.h"
#include "common/platform/settings.h"
#include "viewer/book/viewer_log.h"
#include "viewer/ui/about_box.h"
#include "viewer/ui/find_bar.h"
#include "viewer/ui/page_order.h"
#include "viewer/ui/viewer_resources.h"

namespace qb {

namespace {

constexpr char kCommandKey[] = "qb-command";

struct KeyBinding {
  guint keyval;
  GdkModifierType modifiers;
  CommandId command;
};

constexpr auto kNoModifier = static_cast<GdkModifierType>(0);
constexpr auto kCtrlShift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

// The keys of the frame. They belong to the window, not to the menu, so
// they work without a menu bar too, and come before the page's own use of
// them. Each does what its command does, and nothing while the command is
// disabled.
constexpr KeyBinding kKeys[] = {
    {GDK_KEY_p, GDK_CONTROL_MASK, kIdPrint},
    {GDK_KEY_s, GDK_CONTROL_MASK, kIdSearch},
    {GDK_KEY_F11, kNoModifier, kIdFullScreen},
    {GDK_KEY_Left, GDK_MOD1_MASK, kIdBack},
    {GDK_KEY_KP_Left, GDK_MOD1_MASK, kIdBack},
    {GDK_KEY_Right, GDK_MOD1_MASK, kIdForward},
    {GDK_KEY_KP_Right, GDK_MOD1_MASK, kIdForward},
    {GDK_KEY_Home, GDK_MOD1_MASK, kIdHome},
    {GDK_KEY_KP_Home, GDK_MOD1_MASK, kIdHome},
    // Ctrl+plus is Ctrl+Shift+= on many keyboards; Ctrl+= as browsers take it.
    {GDK_KEY_plus, GDK_CONTROL_MASK, kIdIncrease},
    {GDK_KEY_plus, kCtrlShift, kIdIncrease},
    {GDK_KEY_equal, GDK_CONTROL_MASK, kIdIncrease},
    {GDK_KEY_KP_Add, GDK_CONTROL_MASK, kIdIncrease},
    {GDK_KEY_minus, GDK_CONTROL_MASK, kIdDecrease},
    {GDK_KEY_KP_Subtract, GDK_CONTROL_MASK, kIdDecrease},
    {GDK_KEY_0, GDK_CONTROL_MASK, kIdMedium},
    {GDK_KEY_KP_0, GDK_CONTROL_MASK, kIdMedium},
    {GDK_KEY_F5, kNoModifier, kIdReload},
    {GDK_KEY_r, GDK_CONTROL_MASK, kIdReload},
};

// Shown beside menu items.
constexpr KeyBinding kShownKeys[] = {
    {GDK_KEY_Home, GDK_MOD1_MASK, kIdHome},     {GDK_KEY_Left, GDK_MOD1_MASK, kIdBack},
    {GDK_KEY_Right, GDK_MOD1_MASK, kIdForward}, {GDK_KEY_c, GDK_CONTROL_MASK, kIdCopy},
    {GDK_KEY_p, GDK_CONTROL_MASK, kIdPrint},    {GDK_KEY_s, GDK_CONTROL_MASK, kIdSearch},
    {GDK_KEY_F11, kNoModifier, kIdFullScreen},  {GDK_KEY_0, GDK_CONTROL_MASK, kIdMedium},
};

// The commands whose buttons the toolbar may hold.
constexpr CommandId kToolCommands[] = {kIdHome,     kIdPrev,  kIdNext,   kIdBack,       kIdForward,
                                       kIdStop,     kIdCopy,  kIdSearch, kIdFullScreen, kIdIncrease,
                                       kIdDecrease, kIdPrint, kIdAbout,  kIdExit};

// The keys of finding, which belong to the window as the command keys do:
// Ctrl+F opens the find bar, F3 and Shift+F3 step through the hits of the
// last search (or through the find bar's matches when there are none).
enum class FindKey { kOpen, kNext, kPrevious };
struct FindBinding {
  guint keyval;
  GdkModifierType modifiers;
  FindKey key;
};
constexpr FindBinding kFindKeys[] = {
    {GDK_KEY_f, GDK_CONTROL_MASK, FindKey::kOpen},
    {GDK_KEY_F3, static_cast<GdkModifierType>(0), FindKey::kNext},
    {GDK_KEY_F3, GDK_SHIFT_MASK, FindKey::kPrevious},
};

constexpr CommandId kTextSizes[] = {kIdLargest, kIdLarge, kIdMedium, kIdSmall, kIdSmallest};

std::string MenuId(const Command& command) { return std::string("menu_") + command.name; }
std::string ToolId(const Command& command) { return std::string("tool_") + command.name; }

// Takes out separators at the start and the end, and every separator that
// follows another.
void TidySeparators(GtkWidget* container, bool (*isSeparator)(GtkWidget*)) {
  bool afterSeparator = true;  // the start counts as one
  for (GtkWidget* child : ChildWidgets(container)) {
    if (!isSeparator(child)) {
      afterSeparator = false;
    } else if (afterSeparator) {
      gtk_widget_destroy(child);
    } else {
      afterSeparator = true;
    }
  }
  std::vector<GtkWidget*> rest = ChildWidgets(container);
  if (!rest.empty() && isSeparator(rest.back())) gtk_widget_destroy(rest.back());
}

bool IsMenuSeparator(GtkWidget* widget) { return GTK_IS_SEPARATOR_MENU_ITEM(widget); }
bool IsToolSeparator(GtkWidget* widget) { return GTK_IS_SEPARATOR_TOOL_ITEM(widget); }

// Takes out submenu items whose submenu is empty, then tidies the
// separators.
void TidyMenu(GtkWidget* menu) {
  for (GtkWidget* child : ChildWidgets(menu)) {
    if (!GTK_IS_MENU_ITEM(child)) continue;
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child));
    if (submenu == nullptr) continue;
    TidyMenu(submenu);
    if (ChildWidgets(submenu).empty()) gtk_widget_destroy(child);
  }
  TidySeparators(menu, IsMenuSeparator);
}

}  // namespace

CMainFrame::CMainFrame(WebKitWebContext* context, CEBookApp& app, HighlightRequest& highlight,
                       FrameOptions options)
    : app(app), options(std::move(options)) {
  GObjectPtr<GtkBuilder> builder = ViewerBuilder("/org/quillbind/viewer/main_frame.ui");
  window = GTK_WINDOW(BuilderObject(builder.get(), "frame"));
  menuBar = GTK_MENU_SHELL(BuilderObject(builder.get(), "menu_bar"));
  toolbar = GTK_TOOLBAR(BuilderObject(builder.get(), "tool_bar"));
  logoBar = GTK_TOOLBAR(BuilderObject(builder.get(), "logo_bar"));
  bars = GTK_WIDGET(BuilderObject(builder.get(), "bars"));
  for (CommandId id : kTextSizes) {
    auto* item =
        GTK_CHECK_MENU_ITEM(BuilderObject(builder.get(), MenuId(*FindCommand(id)).c_str()));
    g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(id));
    g_signal_connect(item, "activate", G_CALLBACK(TextSizeCb), this);
    textSizeItems.push_back(item);
  }
  for (const KeyBinding& key : kShownKeys) {
    GtkWidget* item =
        GTK_WIDGET(BuilderObject(builder.get(), MenuId(*FindCommand(key.command)).c_str()));
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), key.keyval,
                              key.modifiers);
  }

  // The window icon is the one in the program's own resource section, so
  // that an author's icon patched into the book is what readers see.
  if (GObjectPtr<GdkPixbuf> icon{LoadProgramIcon()}) gtk_window_set_icon(window, icon.get());
  gtk_window_set_title(window, app.title.c_str());
  CreateActions();
  BindKeys();

  pageView = std::make_unique<CEBookView>(context, app, highlight);
  banner = std::make_unique<CHtmlViewBanner>(context, app.settings, this->options.bannerService,
                                             this->options.bannerReachable);
  GtkPaned* splitter = GTK_PANED(BuilderObject(builder.get(), "splitter"));
  // Its handle takes the focus (F8) to size the banner.
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(splitter)), "Banner size");
  // The banner shows itself once its page has something to show; its pane
  // follows it, except in full screen.
  bannerPane = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(bannerPane), GTK_WIDGET(banner->WebView()), TRUE, TRUE, 0);
  gtk_paned_pack1(splitter, bannerPane, FALSE, FALSE);
  g_signal_connect(banner->WebView(), "notify::visible", G_CALLBACK(BannerVisibleCb), this);
  UpdateBannerPane();
  // The find bar lies over the page view's top right corner.
  findBar = std::make_unique<FindBar>(pageView->WebView());
  GtkWidget* pageOverlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(pageOverlay), GTK_WIDGET(pageView->WebView()));
  gtk_overlay_add_overlay(GTK_OVERLAY(pageOverlay), findBar->Widget());
  // The full-screen hint lies over the top of the page, in the middle.
  hintLabel = gtk_label_new(kFullScreenHint);
  gtk_style_context_add_class(gtk_widget_get_style_context(hintLabel), "osd");
  gtk_style_context_add_class(gtk_widget_get_style_context(hintLabel), "full-screen-hint");
  gtk_widget_show(hintLabel);
  hint = GTK_REVEALER(gtk_revealer_new());
  gtk_revealer_set_transition_type(hint, GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_container_add(GTK_CONTAINER(hint), hintLabel);
  gtk_widget_set_halign(GTK_WIDGET(hint), GTK_ALIGN_CENTER);
  gtk_widget_set_valign(GTK_WIDGET(hint), GTK_ALIGN_START);
  gtk_widget_set_margin_top(GTK_WIDGET(hint), 24);
  gtk_widget_set_no_show_all(GTK_WIDGET(hint), TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(pageOverlay), GTK_WIDGET(hint));
  // Clicks go through to the page.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(pageOverlay), GTK_WIDGET(hint), TRUE);
  gtk_paned_pack2(splitter, pageOverlay, TRUE, FALSE);
  gtk_widget_show(GTK_WIDGET(pageView->WebView()));
  gtk_widget_show(pageOverlay);

  pageView->setCaption = [this](const std::string& caption) {
    if (window != nullptr) gtk_window_set_title(window, caption.c_str());
  };
  pageView->commandStateChanged = [this] { UpdateCommandState(); };
  banner->showInPageView = [this](const std::string& url) {
    pageView->NavigateWithoutHistory(url);
  };

  TrimCommands(builder.get());
  // The builder keeps a reference to every widget it made, taken out or not.
  builder.reset();
  NameToolButtons();
  UpdateCommandState();

  g_signal_connect(window, "window-state-event", G_CALLBACK(WindowStateCb), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(ConfigureCb), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(KeyPressCb), this);
  g_signal_connect(window, "destroy", G_CALLBACK(DestroyCb), this);
  banner->OnInitialUpdate();
}

CMainFrame::~CMainFrame() {
  onClosed = nullptr;
  Close();
  if (hintTimer != 0) g_source_remove(hintTimer);
}

void CMainFrame::Close() {
  if (window != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
}

void CMainFrame::DestroyCb(GtkWidget* /*widget*/, CMainFrame* self) {
  CatchAtEdge("frame: remembering the reader", [&] {
    Settings profile(self->app.registryKey);
    if (!self->app.registryKey.empty() && !SaveReaderMemory(profile, self->ReaderState())) {
      LogWarning("cannot store the reader's settings in " + profile.FilePath());
    }
  });
  if (self->banner->WebView() != nullptr) {
    g_signal_handlers_disconnect_by_func(self->banner->WebView(),
                                         reinterpret_cast<gpointer>(BannerVisibleCb), self);
  }
  self->window = nullptr;
  self->bars = nullptr;
  self->bannerPane = nullptr;
  self->hint = nullptr;
  self->hintLabel = nullptr;
  self->menuBar = nullptr;
  self->toolbar = nullptr;
  self->logoBar = nullptr;
  self->textSizeItems.clear();
  if (self->onClosed) self->onClosed();
}

void CMainFrame::OnInitialUpdate() {
  pageView->OnInitialUpdate();
  gtk_widget_grab_focus(GTK_WIDGET(pageView->WebView()));
}

void CMainFrame::CreateActions() {
  actions.reset(g_simple_action_group_new());
  for (const Command& command : Commands()) {
    GObjectPtr<GSimpleAction> action(
        command.id == kIdFullScreen
            ? g_simple_action_new_stateful(command.name, nullptr, g_variant_new_boolean(FALSE))
            : g_simple_action_new(command.name, nullptr));
    g_signal_connect(action.get(), "activate", G_CALLBACK(ActivateCb), this);
    g_action_map_add_action(G_ACTION_MAP(actions.get()), G_ACTION(action.get()));
  }
  // Without the maker's address there is nothing to open, and the logo bar,
  // whose one button opens it, is not shown at all.
  if (options.makerHomePage.empty()) {
    leftOut.insert(kIdMakerHomePage);
    leftOut.insert(kIdLogo);
    gtk_widget_hide(GTK_WIDGET(logoBar));
    gtk_widget_set_no_show_all(GTK_WIDGET(logoBar), TRUE);
  }
  gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(actions.get()));
}

void CMainFrame::BindKeys() {
  GObjectPtr<GtkAccelGroup> keys(gtk_accel_group_new());
  for (const KeyBinding& key : kKeys) {
    gtk_accel_group_connect(keys.get(), key.keyval, key.modifiers, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(AccelCb), this, nullptr));
  }
  for (const FindBinding& key : kFindKeys) {
    gtk_accel_group_connect(keys.get(), key.keyval, key.modifiers, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(FindAccelCb), this, nullptr));
  }
  gtk_window_add_accel_group(window, keys.get());
}

gboolean CMainFrame::FindAccelCb(GtkAccelGroup* /*group*/, GObject* /*acceleratable*/, guint keyval,
                                 GdkModifierType modifier, gpointer data) {
  auto* self = static_cast<CMainFrame*>(data);
  for (const FindBinding& key : kFindKeys) {
    if (key.keyval != gdk_keyval_to_lower(keyval) ||
        key.modifiers != (modifier & gtk_accelerator_get_default_mod_mask())) {
      continue;
    }
    switch (key.key) {
      case FindKey::kOpen:
        // Finding goes with the book's search.
        if (self->leftOut.count(kIdSearch) == 0) self->findBar->Open();
        break;
      case FindKey::kNext:
      case FindKey::kPrevious:
        self->StepHit(key.key == FindKey::kNext);
        break;
    }
    return TRUE;
  }
  return FALSE;
}

void CMainFrame::StepHit(bool forward) {
  if (stepHit && stepHit(forward)) return;
  if (!findBar->IsOpen()) return;
  if (forward) {
    findBar->Next();
  } else {
    findBar->Previous();
  }
}

gboolean CMainFrame::AccelCb(GtkAccelGroup* /*group*/, GObject* /*acceleratable*/, guint keyval,
                             GdkModifierType modifier, gpointer self) {
  for (const KeyBinding& key : kKeys) {
    if (key.keyval == gdk_keyval_to_lower(keyval) &&
        key.modifiers == (modifier & gtk_accelerator_get_default_mod_mask())) {
      static_cast<CMainFrame*>(self)->Execute(key.command);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean CMainFrame::KeyPressCb(GtkWidget* /*widget*/, GdkEventKey* event, CMainFrame* self) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  GtkWidget* focus = gtk_window_get_focus(self->window);
  const bool inField = focus != nullptr && GTK_IS_EDITABLE(focus);
  // Ctrl+C is the page's and the find bar's own key for copying; in a book
  // without copying the page does not get it.
  if ((key == GDK_KEY_c || key == GDK_KEY_Insert) && modifiers == GDK_CONTROL_MASK) {
    return !inField && self->leftOut.count(kIdCopy) != 0;
  }
  const bool backspace = key == GDK_KEY_BackSpace && modifiers == 0;
  const bool escape = key == GDK_KEY_Escape && modifiers == 0;
  if (!backspace && !escape) return FALSE;
  // The field with the focus, or the page, has the first go: Backspace
  // deletes in a text field, Escape closes the find bar or a page's own
  // dialog. The page answers later: a key it leaves alone comes back here
  // and its view passes it on.
  // Either way the key ends here: handed on once more, the page would get
  // it again, and send it back again.
  if (gtk_window_propagate_key_event(self->window, event)) return TRUE;
  if (backspace) {
    self->Execute(kIdBack);
  } else if (self->fullScreen) {
    self->ToggleFullScreen();
  }
  return TRUE;
}

void CMainFrame::TrimCommands(GtkBuilder* builder) {
  const EBookSettings& settings = app.settings;
  TrimmedCommands trimmed = CommandsToTrim(settings);
  for (CommandId id : trimmed.fromToolbar) {
    GObject* item = gtk_builder_get_object(builder, ToolId(*FindCommand(id)).c_str());
    if (item != nullptr) gtk_widget_destroy(GTK_WIDGET(item));
  }
  for (CommandId id : trimmed.fromMenu) {
    GObject* item = gtk_builder_get_object(builder, MenuId(*FindCommand(id)).c_str());
    if (item == nullptr) continue;
    textSizeItems.erase(std::remove(textSizeItems.begin(), textSizeItems.end(),
                                    reinterpret_cast<GtkCheckMenuItem*>(item)),
                        textSizeItems.end());
    gtk_widget_destroy(GTK_WIDGET(item));
  }
  // Their keys go with them: a book without printing does not print at
  // Ctrl+P either.
  leftOut.insert(trimmed.fromMenu.begin(), trimmed.fromMenu.end());
  for (CommandId id : leftOut) {
    g_simple_action_set_enabled(G_SIMPLE_ACTION(g_action_map_lookup_action(
                                    G_ACTION_MAP(actions.get()), FindCommand(id)->name)),
                                FALSE);
  }

  TidySeparators(GTK_WIDGET(toolbar), IsToolSeparator);
  for (GtkWidget* popup : ChildWidgets(GTK_WIDGET(menuBar))) {
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(popup));
    if (menu == nullptr) continue;
    TidyMenu(menu);
    if (ChildWidgets(menu).empty()) gtk_widget_destroy(popup);
  }

  if (settings.showMenu == 0) {
    gtk_widget_destroy(GTK_WIDGET(menuBar));
    menuBar = nullptr;
    textSizeItems.clear();
  }
  if (settings.showToolbar == 0) {
    gtk_widget_hide(GTK_WIDGET(toolbar));
    gtk_widget_set_no_show_all(GTK_WIDGET(toolbar), TRUE);
  }
}

void CMainFrame::SetEnabled(CommandId id, bool enabled) {
  GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions.get()), FindCommand(id)->name);
  g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled && leftOut.count(id) == 0);
}

void CMainFrame::NameToolButtons() {
  for (CommandId id : kToolCommands) {
    const Command& command = *FindCommand(id);
    GtkWidget* item = nullptr;
    for (GtkWidget* child : ChildWidgets(GTK_WIDGET(toolbar))) {
      const char* id = gtk_buildable_get_name(GTK_BUILDABLE(child));
      if (id != nullptr && ToolId(command) == id) item = child;
    }
    if (item == nullptr) continue;  // taken out by the book
    gtk_tool_item_set_tooltip_text(GTK_TOOL_ITEM(item), TipWithKey(command).c_str());
    // The button shows a picture only: a screen reader says its command.
    GtkWidget* button = gtk_bin_get_child(GTK_BIN(item));
    if (button != nullptr) {
      atk_object_set_name(gtk_widget_get_accessible(button), command.tip);
      atk_object_set_description(gtk_widget_get_accessible(button), TipWithKey(command).c_str());
    }
  }
  GtkWidget* logo = gtk_bin_get_child(GTK_BIN(gtk_toolbar_get_nth_item(logoBar, 0)));
  if (logo != nullptr) {
    atk_object_set_name(gtk_widget_get_accessible(logo), FindCommand(kIdLogo)->tip);
  }
}

void CMainFrame::UpdateCommandState() {
  ZoomCommandState state = pageView->CommandState();
  SetEnabled(kIdIncrease, state.increaseEnabled);
  SetEnabled(kIdDecrease, state.decreaseEnabled);
  SetEnabled(kIdSearch, state.searchEnabled);
  // Setting a mark activates the item; the marks are not commands.
  syncingMarks = true;
  for (GtkCheckMenuItem* item : textSizeItems) {
    auto id =
        static_cast<CommandId>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey)));
    gtk_check_menu_item_set_active(item, ZoomLevelOf(id) == state.markedLevel);
  }
  syncingMarks = false;
}

void CMainFrame::TextSizeCb(GtkMenuItem* item, CMainFrame* self) {
  if (self->syncingMarks) return;
  auto id = static_cast<CommandId>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey)));
  self->Execute(id);
  // The click toggled the item's mark; the view's level decides it.
  self->UpdateCommandState();
}

void CMainFrame::Execute(CommandId id) {
  const Command* command = FindCommand(id);
  if (command != nullptr) g_action_group_activate_action(Actions(), command->name, nullptr);
}

void CMainFrame::ActivateCb(GSimpleAction* action, GVariant* /*parameter*/, CMainFrame* self) {
  const char* name = g_action_get_name(G_ACTION(action));
  const Command* command = nullptr;
  for (const Command& candidate : Commands()) {
    if (g_strcmp0(candidate.name, name) == 0) command = &candidate;
  }
  if (command == nullptr) return;
  CEBookView& view = *self->pageView;
  switch (command->id) {
    case kIdHome:
      view.Home();
      break;
    case kIdPrev:
      view.Previous();
      break;
    case kIdNext:
      view.Next();
      break;
    case kIdLast:
      view.Last();
      break;
    case kIdBack:
      view.Back();
      break;
    case kIdForward:
      view.Forward();
      break;
    case kIdStop:
      view.Stop();
      break;
    case kIdCopy:
      view.Copy();
      break;
    case kIdPrint:
      view.Print(self->window);
      break;
    case kIdPrintSetup:
      view.PrintSetup(self->window);
      break;
    case kIdSearch:
      view.Search();
      break;
    case kIdFullScreen:
      self->ToggleFullScreen();
      break;
    case kIdLargest:
    case kIdLarge:
    case kIdMedium:
    case kIdSmall:
    case kIdSmallest:
      view.SetZoomLevel(ZoomLevelOf(command->id));
      break;
    case kIdIncrease:
      view.IncreaseZoom();
      break;
    case kIdDecrease:
      view.DecreaseZoom();
      break;
    case kIdFaq:
      view.ShowHelpPage(kFaqPage);
      break;
    case kIdTroubleshooting:
      view.ShowHelpPage(kTroubleshootingPage);
      break;
    case kIdSupport:
      view.ShowHelpPage(kSupportPage);
      break;
    case kIdMakerHomePage:
    case kIdLogo:
      self->OpenMakerHomePage();
      break;
    case kIdAbout:
      self->ShowAbout();
      break;
    case kIdExit:
      self->Close();
      break;
    case kIdReload:
      view.Reload();
      break;
  }
}

void CMainFrame::OpenMakerHomePage() {
  if (!options.makerHomePage.empty()) ShellOpen(options.makerHomePage, window);
}

void CMainFrame::ShowAbout() {
  if (aboutBox != nullptr || window == nullptr) return;
  CAboutBox box(window, app, options.makerHomePage);
  aboutBox = &box;
  box.Run();
  aboutBox = nullptr;
}

void CMainFrame::ToggleFullScreen() {
  if (window == nullptr) return;
  if (fullScreen) {
    LeaveFullScreen();
  } else {
    EnterFullScreen();
  }
}

bool CMainFrame::WindowManagerDoesFullScreen() const {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (GDK_IS_X11_SCREEN(screen)) {
    return gdk_x11_screen_supports_net_wm_hint(
        screen, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
  }
#endif
  return true;
}

void CMainFrame::ShowChrome(bool shown) {
  if (menuBar != nullptr) gtk_widget_set_visible(GTK_WIDGET(menuBar), shown);
  if (bars != nullptr) gtk_widget_set_visible(bars, shown);
  UpdateBannerPane();
  if (hint == nullptr) return;
  if (hintTimer != 0) g_source_remove(hintTimer);
  hintTimer = 0;
  if (shown) {
    gtk_revealer_set_reveal_child(hint, FALSE);
    gtk_widget_hide(GTK_WIDGET(hint));
    return;
  }
  gtk_widget_show(GTK_WIDGET(hint));
  gtk_revealer_set_reveal_child(hint, TRUE);
  hintTimer = g_timeout_add(kFullScreenHintMs, HideHintCb, this);
}

gboolean CMainFrame::HideHintCb(gpointer data) {
  auto* self = static_cast<CMainFrame*>(data);
  self->hintTimer = 0;
  if (self->hint != nullptr) gtk_revealer_set_reveal_child(self->hint, FALSE);
  return G_SOURCE_REMOVE;
}

bool CMainFrame::HintShown() const {
  return hint != nullptr && gtk_widget_get_visible(GTK_WIDGET(hint)) &&
         gtk_revealer_get_reveal_child(hint);
}

void CMainFrame::UpdateBannerPane() {
  if (bannerPane == nullptr || banner->WebView() == nullptr) return;
  gtk_widget_set_visible(bannerPane,
                         !fullScreen && gtk_widget_get_visible(GTK_WIDGET(banner->WebView())));
}

void CMainFrame::BannerVisibleCb(GObject* /*banner*/, GParamSpec* /*spec*/, CMainFrame* self) {
  self->UpdateBannerPane();
}

void CMainFrame::EnterFullScreen() {
  Placement& saved = savedPlacement;
  gtk_window_get_position(window, &saved.x, &saved.y);
  gtk_window_get_size(window, &saved.width, &saved.height);
  saved.maximized = gtk_window_is_maximized(window);
  ownFullScreen = !WindowManagerDoesFullScreen();
  if (!ownFullScreen) {
    gtk_window_fullscreen(window);
    SetFullScreenState(true);
    return;
  }
  // Without a window manager that does it: a window without decorations
  // over the whole monitor, as the window manager would make it.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = own != nullptr ? gdk_display_get_monitor_at_window(display, own)
                                       : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{saved.x, saved.y, saved.width, saved.height};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
  gtk_widget_hide(GTK_WIDGET(window));
  gtk_window_set_decorated(window, FALSE);
  gtk_window_unmaximize(window);
  gtk_window_move(window, area.x, area.y);
  gtk_window_resize(window, area.width, area.height);
  gtk_widget_show(GTK_WIDGET(window));
  SetFullScreenState(true);
}

void CMainFrame::LeaveFullScreen() {
  const Placement& saved = savedPlacement;
  if (ownFullScreen) {
    gtk_widget_hide(GTK_WIDGET(window));
    gtk_window_set_decorated(window, TRUE);
  } else {
    gtk_window_unfullscreen(window);
  }
  gtk_window_move(window, saved.x, saved.y);
  gtk_window_resize(window, saved.width, saved.height);
  if (saved.maximized) gtk_window_maximize(window);
  gtk_widget_show(GTK_WIDGET(window));
  ownFullScreen = false;
  SetFullScreenState(false);
}

void CMainFrame::SetFullScreenState(bool on) {
  bool changed = fullScreen != on;
  fullScreen = on;
  GAction* action =
      g_action_map_lookup_action(G_ACTION_MAP(actions.get()), FindCommand(kIdFullScreen)->name);
  g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(on));
  // A book without the command still lets the reader out of the full
  // screen it started in.
  g_simple_action_set_enabled(G_SIMPLE_ACTION(action), on || leftOut.count(kIdFullScreen) == 0);
  if (changed) ShowChrome(!on);
}

gboolean CMainFrame::WindowStateCb(GtkWidget* /*widget*/, GdkEventWindowState* event,
                                   CMainFrame* self) {
  if ((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0 && !self->fullScreen) {
    self->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  }
  // With a window manager the state is the window's own: the reader may
  // have left full screen by other means.
  if (!self->ownFullScreen && (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    self->SetFullScreenState((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  }
  return FALSE;
}

}  // namespace qb

namespace qb {

gboolean CMainFrame::ConfigureCb(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/,
                                 CMainFrame* self) {
  self->TrackWindow();
  return FALSE;
}

void CMainFrame::TrackWindow() {
  // Only the window's own size: not the screen's while full screen or
  // maximised.
  if (window == nullptr || fullScreen || ownFullScreen || gtk_window_is_maximized(window)) return;
  gtk_window_get_size(window, &normalWidth, &normalHeight);
}

ReaderMemory CMainFrame::ReaderState() const {
  ReaderMemory memory = pageView->ReaderPlace();
  memory.textSize = pageView->ZoomLevel();
  memory.windowWidth = normalWidth;
  memory.windowHeight = normalHeight;
  memory.maximized = fullScreen ? savedPlacement.maximized : maximized;
  if (memory.windowWidth <= 0 && window != nullptr) {
    gtk_window_get_size(window, &memory.windowWidth, &memory.windowHeight);
  }
  return memory;
}

}  // namespace qb
