// CWizardSheet: the compiler's only window. It holds the ten pages in a
// stack with the side picture at their left, its own button row (Back,
// Next, Finish, Cancel, Help) whose states the pages set, the About
// command, help for the page shown, and the question before the author
// leaves the wizard.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/engine/busy_indicator.h"
#include "compiler/wizard/wizard_page.h"

namespace qb {

class CCompilerApp;

// Creates the wizard's pages in the order of kWizardPages (wizard_pages.cc).
std::vector<std::unique_ptr<CWizardPage>> CreateWizardPages(CWizardSheet& sheet);

// Room left around the wizard's window on a screen it would fill: the
// window manager's frame and shadow.
constexpr int kWizardScreenMargin = 16;

// The size the wizard's window opens at: the size the author left it at, or
// its natural size, within the work area less kWizardScreenMargin. Nothing
// when that is the natural size, which the window takes by itself.
std::optional<std::pair<int, int>> WizardOpeningSize(int naturalWidth, int naturalHeight,
                                                     int rememberedWidth, int rememberedHeight,
                                                     int areaWidth, int areaHeight);

class CWizardSheet : public BusyIndicator {
 public:
  // app outlives the sheet. makerAddress is the web address that the side
  // picture and the About link open (nothing while empty).
  explicit CWizardSheet(CCompilerApp& app, std::string makerAddress = std::string());
  ~CWizardSheet() override;
  CWizardSheet(const CWizardSheet&) = delete;
  CWizardSheet& operator=(const CWizardSheet&) = delete;

  // Shows the window on its first page (the content page when the program
  // was started with a file).
  void Show();
  // Shows the window and runs until the wizard ends.
  void DoModal();
  bool Ended() const { return ended_; }

  // The page switch; activates the page at index.
  void SetActivePage(int index);
  int ActiveIndex() const { return active_; }
  CWizardPage& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
  CWizardPage& ActivePage() const { return Page(active_); }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // The buttons the active page allows (WizardButtons flags).
  void SetWizardButtons(unsigned buttons);
  unsigned WizardButtonsShown() const { return buttons_; }

  // The button row and the window's commands, as the author presses them.
  void PressNext();
  void PressBack();
  void PressFinish();
  // Cancel and the close box: on every page but the welcome page the author
  // is asked first.
  void PressCancel();
  void PressHelp();
  void ShowAbout();
  // Enter pressed in the window: presses the way forward (Next, or Finish
  // on the last page) unless the focused control takes Enter itself. False
  // when Enter is left to the focused control.
  bool PressEnter();

  CCompilerApp& App() const { return app_; }
  const std::string& MakerAddress() const { return makerAddress_; }
  GtkWindow* Window() const { return window_; }
  // The object of the window's layout named id (tests reach the button row
  // and the page scroller by their names).
  GtkWidget* Button(const char* id) const;

  // BusyIndicator: the wait cursor while a scan or a build runs. While
  // busy, the button row, the menu and the close box do nothing, so a build
  // that lets the window repaint cannot be interrupted halfway.
  void BeginBusy() override;
  void EndBusy() override;
  bool Busy() const { return busyDepth_ > 0; }

 private:
  static gboolean KeyPressCb(GtkWidget* widget, GdkEventKey* event, CWizardSheet* self);
  static gboolean DeleteCb(GtkWidget* widget, GdkEvent* event, CWizardSheet* self);
  static void AboutCb(GSimpleAction* action, GVariant* parameter, gpointer self);
  static void MinimizeCb(GSimpleAction* action, GVariant* parameter, gpointer self);
  static gboolean ConfigureCb(GtkWidget* widget, GdkEventConfigure* event, CWizardSheet* self);
  static gboolean WindowStateCb(GtkWidget* widget, GdkEventWindowState* event, CWizardSheet* self);
  // Opens the window at the size the author left it, or its own, within
  // the screen's work area; maximised when it was left so.
  void FitToScreen();
  // Next, or Finish when the page offers it: the default button.
  GtkWidget* ForwardButton() const;
  // Puts the focus on the active page's first control that is not a push
  // button, or on the default button when the page has none.
  void FocusFirstControl();
  void EndWizard();

  CCompilerApp& app_;
  std::string makerAddress_;
  GObjectPtr<GtkBuilder> builder_;
  GtkWindow* window_ = nullptr;
  GtkStack* stack_ = nullptr;
  // The button row and the menu, fetched once from the layout.
  GtkWidget* backButton_ = nullptr;
  GtkWidget* nextButton_ = nullptr;
  GtkWidget* finishButton_ = nullptr;
  GtkWidget* buttonRow_ = nullptr;
  GtkWidget* menuButton_ = nullptr;
  std::vector<std::unique_ptr<CWizardPage>> pages_;
  int active_ = -1;
  unsigned buttons_ = 0;
  int busyDepth_ = 0;
  bool ended_ = false;
  bool maximized_ = false;
  GMainLoop* loop_ = nullptr;
};

}  // namespace qb
