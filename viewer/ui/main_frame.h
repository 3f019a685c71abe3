// CMainFrame: the e-book's window. Menu bar, toolbar and logo bar above a
// two-row split: the banner pane over the page view. The frame takes out of
// its menu and toolbar what the book's author left out, sends the page
// commands to the page view and switches full-screen mode (F11).
//
// Every command is an action "win.<name>" of the window (commands.h), so a
// reader's key, menu item and toolbar button all do the same thing. A
// command the book leaves out loses its menu item and button; its key (if
// it has one) stays with the window.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "viewer/book/ebook_app.h"
#include "viewer/ui/banner_view.h"
#include "viewer/ui/commands.h"
#include "viewer/ui/ebook_view.h"
#include "viewer/ui/find_bar.h"
#include "viewer/ui/highlight.h"

namespace qb {

class CAboutBox;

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
  GActionGroup* Actions() const { return G_ACTION_GROUP(actions); }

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
  void ToggleFullScreen();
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
  static void DestroyCb(GtkWidget* widget, CMainFrame* self);

  CEBookApp& app;
  FrameOptions options;
  GtkWindow* window = nullptr;
  GtkMenuShell* menuBar = nullptr;
  GtkToolbar* toolbar = nullptr;
  GtkToolbar* logoBar = nullptr;
  GSimpleActionGroup* actions = nullptr;
  // The text sizes of the menu, which carry the radio mark.
  std::vector<GtkCheckMenuItem*> textSizeItems;
  bool syncingMarks = false;
  // Commands with nothing to do (the home-page commands without the
  // maker's address): disabled for good.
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
};

}  // namespace qb
