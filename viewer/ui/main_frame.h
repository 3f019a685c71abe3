// CMainFrame: the e-book's window. Menu bar, toolbar and logo bar above a
// two-row split: the banner pane over the page view. The frame takes out of
// its menu and toolbar what the book's author left out, sends the page
// commands to the page view and switches full-screen mode (F11).
//
// Every command is an action "win.<name>" of the window (commands.h), so a
// reader's key, menu item and toolbar button all do the same thing. A
// command the book leaves out loses its menu item and button, and its keys
// do nothing. The keys are a web browser's (Alt+Left and Backspace for
// Back, Ctrl+plus for a larger text, F5 to reload, ...) beside the book's
// own; Backspace and Escape go to the page or the find bar first, so that
// they still delete and close there.
//
// Full screen takes the menu, the bars and the banner away and shows a
// short hint on how to leave it. The frame remembers its reader
// (reader_memory.h): the text size, the window's size and state and the
// place on the page are stored when the window closes.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/platform/glib_ptr.h"
#include "viewer/book/ebook_app.h"
#include "viewer/book/reader_memory.h"
#include "viewer/ui/banner_view.h"
#include "viewer/ui/commands.h"
#include "viewer/ui/ebook_view.h"
#include "viewer/ui/find_bar.h"
#include "viewer/ui/highlight.h"

namespace qb {

class CAboutBox;

// Shown for a few seconds on entering full screen.
inline constexpr char kFullScreenHint[] = "Press F11 or Escape to leave full screen";
inline constexpr guint kFullScreenHintMs = 4000;

struct FrameOptions {
  // The maker's web address: the home-page commands open it (disabled while
  // it is empty), the About box links to it.
  std::string makerHomePage;
  // The banner service and whether it answered at start-up.
  std::string bannerService;
  bool bannerReachable = false;
};

class CMainFrame {
 public:
  // app and highlight belong to the application and outlive the frame.
  CMainFrame(WebKitWebContext* context, CEBookApp& app, HighlightRequest& highlight,
             FrameOptions options);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Null once the window has been destroyed.
  GtkWindow* Window() const { return window; }
  // The page view's WebKit view (null once destroyed).
  WebKitWebView* View() const { return pageView->WebView(); }
  CEBookView& PageView() const { return *pageView; }
  CHtmlViewBanner& Banner() const { return *banner; }

  // The bars as the book left them: null when taken out.
  GtkMenuShell* MenuBar() const { return menuBar; }
  GtkToolbar* Toolbar() const { return toolbar; }
  GtkToolbar* LogoBar() const { return logoBar; }
  GActionGroup* Actions() const { return G_ACTION_GROUP(actions.get()); }

  // Runs a command as the menu, a key or a button does; nothing while the
  // command is disabled.
  void Execute(CommandId id);
  // Opens the start page (after the window is placed and shown).
  void OnInitialUpdate();
  // Shows the About box modally.
  void ShowAbout();
  // The About box while it is open, else null.
  CAboutBox* AboutBox() const { return aboutBox; }
  bool IsFullScreen() const { return fullScreen; }
  // Also while the book leaves the command out: start-up's full screen
  // (and the reader's way out of it).
  void ToggleFullScreen();
  // The full-screen hint's label; showing while the hint is.
  GtkWidget* FullScreenHint() const { return hintLabel; }
  bool HintShown() const;
  // The banner pane as the frame holds it (hidden in full screen).
  GtkWidget* BannerPane() const { return bannerPane; }

  // What the frame would store of its reader if the window closed now.
  ReaderMemory ReaderState() const;
  // Destroys the window (as if the reader had closed it).
  void Close();

  // Called once when the window is destroyed.
  std::function<void()> onClosed;

  // The find bar over the page view (Ctrl+F).
  FindBar& Finder() const { return *findBar; }
  // F3 (forward) and Shift+F3: steps to the next or previous hit of the
  // last search through stepHit; when that answers false (no results), the
  // find bar, if open, steps through its matches.
  void StepHit(bool forward);
  std::function<bool(bool forward)> stepHit;

 private:
  struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
  };

  void CreateActions();
  void BindKeys();
  void NameToolButtons();
  void ShowChrome(bool shown);
  void UpdateBannerPane();
  void TrackWindow();
  void TrimCommands(GtkBuilder* builder);
  void UpdateCommandState();
  void SetEnabled(CommandId id, bool enabled);
  void OpenMakerHomePage();
  void EnterFullScreen();
  void LeaveFullScreen();
  void SetFullScreenState(bool on);
  bool WindowManagerDoesFullScreen() const;

  static void ActivateCb(GSimpleAction* action, GVariant* parameter, CMainFrame* self);
  static void TextSizeCb(GtkMenuItem* item, CMainFrame* self);
  static gboolean AccelCb(GtkAccelGroup* group, GObject* acceleratable, guint keyval,
                          GdkModifierType modifier, gpointer self);
  static gboolean FindAccelCb(GtkAccelGroup* group, GObject* acceleratable, guint keyval,
                              GdkModifierType modifier, gpointer self);
  static gboolean WindowStateCb(GtkWidget* widget, GdkEventWindowState* event, CMainFrame* self);
  static gboolean ConfigureCb(GtkWidget* widget, GdkEventConfigure* event, CMainFrame* self);
  static gboolean KeyPressCb(GtkWidget* widget, GdkEventKey* event, CMainFrame* self);
  static gboolean HideHintCb(gpointer self);
  static void BannerVisibleCb(GObject* banner, GParamSpec* spec, CMainFrame* self);
  static void DestroyCb(GtkWidget* widget, CMainFrame* self);

  CEBookApp& app;
  FrameOptions options;
  GtkWindow* window = nullptr;
  GtkMenuShell* menuBar = nullptr;
  GtkToolbar* toolbar = nullptr;
  GtkToolbar* logoBar = nullptr;
  // The box of the toolbar and the logo bar.
  GtkWidget* bars = nullptr;
  // Holds the banner's view: shown while the banner has something to show
  // and the window is not full screen.
  GtkWidget* bannerPane = nullptr;
  GtkRevealer* hint = nullptr;
  GtkWidget* hintLabel = nullptr;
  guint hintTimer = 0;
  GObjectPtr<GSimpleActionGroup> actions;
  // The text sizes of the menu, which carry the radio mark.
  std::vector<GtkCheckMenuItem*> textSizeItems;
  bool syncingMarks = false;
  // Commands the book leaves out, and those with nothing to do (the
  // home-page commands without the maker's address): disabled for good,
  // keys and all (full screen excepted while the window is full screen).
  std::set<CommandId> leftOut;
  std::unique_ptr<CEBookView> pageView;
  std::unique_ptr<CHtmlViewBanner> banner;
  std::unique_ptr<FindBar> findBar;
  CAboutBox* aboutBox = nullptr;  // lives on ShowAbout's stack
  bool fullScreen = false;
  // Full screen done by the frame itself, for a desktop whose window
  // manager cannot (or without one).
  bool ownFullScreen = false;
  Placement savedPlacement;
  // The window's size while it was last neither maximised nor full screen,
  // and whether it is maximised.
  int normalWidth = 0;
  int normalHeight = 0;
  bool maximized = false;
};

}  // namespace qb
