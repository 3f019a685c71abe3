#include "compiler/wizard/wizard_sheet.h"

#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/gtk/shell_open.h"
#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/about_dialog.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_resources.h"

namespace qb {

namespace {

constexpr char kExitQuestion[] = "Do you want to exit?";

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CWizardSheet::CWizardSheet(CCompilerApp& app, std::string makerAddress)
    : app_(app), makerAddress_(std::move(makerAddress)) {
  builder_ = WizardBuilder("/org/quillbind/compiler/wizard_sheet.ui");
  window_ = GTK_WINDOW(BuilderObject(builder_.get(), "wizard_sheet"));
  stack_ = GTK_STACK(BuilderObject(builder_.get(), "page_stack"));
  backButton_ = Button("button_back");
  nextButton_ = Button("button_next");
  finishButton_ = Button("button_finish");
  buttonRow_ = Button("button_row");
  menuButton_ = Button("menu_button");
  GObjectPtr<GdkPixbuf> icon(WizardIcon());
  if (icon != nullptr) gtk_window_set_icon(window_, icon.get());

  static const GActionEntry kActions[] = {
      {"about", EdgeCallback<&AboutCb, &ReportInWizard>::Call, nullptr, nullptr, nullptr, {}},
      {"minimize", EdgeCallback<&MinimizeCb, &ReportInWizard>::Call, nullptr, nullptr, nullptr, {}},
  };
  GObjectPtr<GSimpleActionGroup> actions(g_simple_action_group_new());
  g_action_map_add_action_entries(G_ACTION_MAP(actions.get()), kActions, G_N_ELEMENTS(kActions),
                                  this);
  gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(actions.get()));

  ConnectToMethod<CWizardSheet, &CWizardSheet::PressBack>(backButton_, "clicked", this);
  ConnectToMethod<CWizardSheet, &CWizardSheet::PressNext>(nextButton_, "clicked", this);
  ConnectToMethod<CWizardSheet, &CWizardSheet::PressFinish>(finishButton_, "clicked", this);
  ConnectToMethod<CWizardSheet, &CWizardSheet::PressCancel>(Button("button_cancel"), "clicked",
                                                            this);
  ConnectToMethod<CWizardSheet, &CWizardSheet::PressHelp>(Button("button_help"), "clicked", this);
  g_signal_connect(window_, "key-press-event", WizardCallback<&KeyPressCb>(), this);
  g_signal_connect(window_, "delete-event", WizardCallback<&DeleteCb>(), this);
  g_signal_connect(window_, "configure-event", WizardCallback<&ConfigureCb>(), this);
  g_signal_connect(window_, "window-state-event", WizardCallback<&WindowStateCb>(), this);

  pages_ = CreateWizardPages(*this);
  for (const auto& page : pages_) gtk_container_add(GTK_CONTAINER(stack_), page->Widget());
  app_.project.busyIndicator = this;
}

CWizardSheet::~CWizardSheet() {
  if (app_.project.busyIndicator == this) app_.project.busyIndicator = nullptr;
  g_signal_handlers_disconnect_by_data(window_, this);
  // The pages take their widgets out of the stack as they go.
  pages_.clear();
  gtk_widget_destroy(GTK_WIDGET(window_));
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

GtkWidget* CWizardSheet::Button(const char* id) const {
  return GTK_WIDGET(BuilderObject(builder_.get(), id));
}

std::optional<std::pair<int, int>> WizardOpeningSize(int naturalWidth, int naturalHeight,
                                                     int rememberedWidth, int rememberedHeight,
                                                     int areaWidth, int areaHeight) {
  int width = rememberedWidth > 0 ? rememberedWidth : naturalWidth;
  int height = rememberedHeight > 0 ? rememberedHeight : naturalHeight;
  width = std::max(1, std::min(width, areaWidth - kWizardScreenMargin));
  height = std::max(1, std::min(height, areaHeight - kWizardScreenMargin));
  if (width == naturalWidth && height == naturalHeight) return std::nullopt;
  return std::make_pair(width, height);
}

void CWizardSheet::FitToScreen() {
  const CompilerSettings& settings = app_.settings;
  GtkRequisition natural;
  gtk_widget_get_preferred_size(GTK_WIDGET(window_), nullptr, &natural);
  GdkRectangle area{0, 0, natural.width + kWizardScreenMargin,
                    natural.height + kWizardScreenMargin};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  // At the window's own size nothing is set, so that it lays out as always.
  if (auto size = WizardOpeningSize(natural.width, natural.height, settings.wizardWidth,
                                    settings.wizardHeight, area.width, area.height)) {
    gtk_window_set_default_size(window_, size->first, size->second);
  }
  if (settings.wizardMaximized != 0) gtk_window_maximize(window_);
}

gboolean CWizardSheet::ConfigureCb(GtkWidget*, GdkEventConfigure*, CWizardSheet* self) {
  // A maximised window keeps the size it had before for the next run.
  if (!self->maximized_) {
    gtk_window_get_size(self->window_, &self->app_.settings.wizardWidth,
                        &self->app_.settings.wizardHeight);
  }
  return FALSE;
}

gboolean CWizardSheet::WindowStateCb(GtkWidget*, GdkEventWindowState* event, CWizardSheet* self) {
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->app_.settings.wizardMaximized = self->maximized_ ? 1 : 0;
  }
  return FALSE;
}

void CWizardSheet::Show() {
  FitToScreen();
  gtk_widget_show(GTK_WIDGET(window_));
  SetActivePage(app_.startedWithFile ? kContentPageIndex : kWelcomePageIndex);
}

void CWizardSheet::DoModal() {
  Show();
  if (ended_) return;
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
}

void CWizardSheet::EndWizard() {
  ended_ = true;
  app_.RememberSettings();
  gtk_widget_hide(GTK_WIDGET(window_));
  if (loop_ != nullptr && g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

void CWizardSheet::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  active_ = index;
  CWizardPage& page = ActivePage();
  gtk_stack_set_visible_child(stack_, page.Widget());
  gtk_window_set_title(window_, page.Caption().c_str());
  page.EnsureInitialized();
  // Initialisation may have moved the wizard on (it never does today, but
  // a page switch inside it must not be undone here).
  if (&ActivePage() == &page) {
    GtkWidget* focusBefore = gtk_window_get_focus(window_);
    page.OnSetActive();
    // A page that put the focus on a control of its own (the project path
    // once Open Existing Project is chosen) keeps it there.
    GtkWidget* focus = gtk_window_get_focus(window_);
    if (focus == focusBefore || focus == nullptr || !gtk_widget_is_ancestor(focus, page.Widget())) {
      FocusFirstControl();
    }
  }
  // What the last page changed (a folder scanned, a file chosen) is kept
  // for the next run.
  app_.RememberSettings();
}

void CWizardSheet::SetWizardButtons(unsigned buttons) {
  buttons_ = buttons;
  gtk_widget_set_sensitive(backButton_, (buttons & kWizBack) != 0);
  gtk_widget_set_sensitive(nextButton_, (buttons & kWizNext) != 0);
  gtk_widget_set_sensitive(finishButton_, (buttons & kWizFinish) != 0);
  // The default button is the way forward that the page allows.
  gtk_widget_grab_default(ForwardButton());
}

GtkWidget* CWizardSheet::ForwardButton() const {
  return (buttons_ & kWizFinish) != 0 ? finishButton_ : nextButton_;
}

namespace {

// A button that does something of its own when the author presses Enter on
// it: a push button, or a button that opens a menu. Check boxes, radio
// buttons and a combo box's button leave Enter to the window.
bool AnswersEnterItself(GtkWidget* widget) {
  return GTK_IS_BUTTON(widget) && (!GTK_IS_TOGGLE_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget));
}

// The first control of page in the order Tab goes that the author fills
// in or ticks: push buttons (a browse button or Run EBook would answer
// Enter themselves) and paths shown for copying are passed over. Null when
// the page has none.
GtkWidget* FirstInputControl(GtkWidget* page, GtkWindow* window) {
  gtk_window_set_focus(window, nullptr);
  // A list may keep the focus among its own parts (its headings) for a
  // few steps; a control met twice ends the walk.
  std::vector<GtkWidget*> met;
  GtkWidget* found = nullptr;
  while (found == nullptr && gtk_widget_child_focus(page, GTK_DIR_TAB_FORWARD)) {
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus == nullptr || std::find(met.begin(), met.end(), focus) != met.end()) break;
    if (!AnswersEnterItself(focus) && !GTK_IS_LABEL(focus)) found = focus;
    met.push_back(focus);
  }
  // A path shown for copying selects itself when it takes the focus; the
  // walk passing over it leaves it unselected.
  for (GtkWidget* widget : met) {
    if (GTK_IS_LABEL(widget)) gtk_label_select_region(GTK_LABEL(widget), 0, 0);
  }
  return found;
}

}  // namespace

void CWizardSheet::FocusFirstControl() {
  // Tab goes by where the controls are, so a page shown for the first time
  // is laid out before its first control is looked for.
  gtk_container_check_resize(GTK_CONTAINER(window_));
  GtkWidget* control = FirstInputControl(ActivePage().Widget(), window_);
  gtk_widget_grab_focus(control != nullptr ? control : ForwardButton());
}

bool CWizardSheet::PressEnter() {
  GtkWidget* focus = gtk_window_get_focus(window_);
  // The About text takes Enter as a new line, and a focused push button
  // presses itself.
  if (GTK_IS_TEXT_VIEW(focus) || AnswersEnterItself(focus)) return false;
  // Clicked at once: activating the button would wait for a key release
  // that goes to the focused control instead.
  GtkWidget* forward = ForwardButton();
  if (gtk_widget_is_sensitive(forward)) gtk_button_clicked(GTK_BUTTON(forward));
  return true;
}

void CWizardSheet::PressNext() {
  if (Busy()) return;
  if ((buttons_ & kWizNext) == 0 || ended_) return;
  if (!ActivePage().OnWizardNext()) return;
  if (active_ + 1 < PageCount()) SetActivePage(active_ + 1);
}

void CWizardSheet::PressBack() {
  if (Busy()) return;
  if ((buttons_ & kWizBack) == 0 || ended_) return;
  if (!ActivePage().OnWizardBack()) return;
  if (active_ > 0) SetActivePage(active_ - 1);
}

void CWizardSheet::PressFinish() {
  if (Busy()) return;
  if ((buttons_ & kWizFinish) == 0 || ended_) return;
  if (ActivePage().OnWizardFinish()) EndWizard();
}

void CWizardSheet::PressCancel() {
  if (Busy()) return;
  if (ended_) return;
  if (active_ != kWelcomePageIndex &&
      CurrentPrompt().Ask(kExitQuestion, kCompilerCaption, PromptButtons::kYesNo,
                          PromptIcon::kQuestion) != PromptAnswer::kYes) {
    return;
  }
  EndWizard();
}

void CWizardSheet::PressHelp() {
  if (Busy()) return;
  std::string page = app_.WizardHelpFolder() + app_.currentHelpPage + ".html";
  // A page that is not there opens nothing, as a help file without the
  // topic would.
  if (!IsRegularFile(page)) return;
  GCharPtr uri(g_filename_to_uri(page.c_str(), nullptr, nullptr));
  if (uri != nullptr) ShellOpen(uri.get(), window_);
}

void CWizardSheet::ShowAbout() {
  if (Busy()) return;
  CAboutDlg about(window_, makerAddress_);
  about.Run();
}

void CWizardSheet::BeginBusy() {
  if (busyDepth_++ > 0) return;
  gtk_widget_set_sensitive(buttonRow_, FALSE);
  gtk_widget_set_sensitive(menuButton_, FALSE);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (window == nullptr) return;
  GObjectPtr<GdkCursor> wait(gdk_cursor_new_from_name(gdk_window_get_display(window), "wait"));
  gdk_window_set_cursor(window, wait.get());
  gdk_display_flush(gdk_window_get_display(window));
}

void CWizardSheet::EndBusy() {
  if (busyDepth_ == 0 || --busyDepth_ > 0) return;
  gtk_widget_set_sensitive(buttonRow_, TRUE);
  gtk_widget_set_sensitive(menuButton_, TRUE);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (window != nullptr) gdk_window_set_cursor(window, nullptr);
}

gboolean CWizardSheet::KeyPressCb(GtkWidget*, GdkEventKey* event, CWizardSheet* self) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      // Escape never leaves the wizard; Cancel and the close box ask first.
      return TRUE;
    case GDK_KEY_F1:
      self->PressHelp();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Enter means the way forward wherever the focus is, as in a dialog
      // with a default button; with Ctrl, Alt or Shift it is the focused
      // control's own.
      if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) return FALSE;
      return self->PressEnter() ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

gboolean CWizardSheet::DeleteCb(GtkWidget*, GdkEvent*, CWizardSheet* self) {
  self->PressCancel();  // nothing while busy
  return TRUE;          // the window goes only through EndWizard
}

void CWizardSheet::AboutCb(GSimpleAction*, GVariant*, gpointer self) {
  static_cast<CWizardSheet*>(self)->ShowAbout();
}

void CWizardSheet::MinimizeCb(GSimpleAction*, GVariant*, gpointer self) {
  gtk_window_iconify(static_cast<CWizardSheet*>(self)->window_);
}

}  // namespace qb
