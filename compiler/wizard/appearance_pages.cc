/*
 * Binds four wizard pages (splash picture and icon, toolbar and window, extraction, About texts)
 * to EBookProject fields through the ControlTable lists, copying field values into the widgets
 * with WriteControls when a page is shown and reading them back with ReadControls before each
 * check or refresh. Each page's Refresh sets which controls can be used, based on the values just
 * read. Leaving the interface or toolbar page, in either direction, is refused until CheckPaths or
 * CheckSizes passes. CheckWindowSize and IsIconFile are free functions that CheckSizes and
 * PressIconBrowse build on.
 */
#include "compiler/wizard/appearance_pages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <vector>

#include "common/platform/document_kind.h"
#include "common/platform/file_chooser.h"
#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/engine/icon_picture.h"
#include "compiler/wizard/source_folder.h"
#include "compiler/wizard/wizard_callback.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

// Upper bound for a window width or height in CheckWindowSize; it matches the last entry offered
// in kWindowSizes.
constexpr int kLargestWindowSize = 1024;
constexpr char kWordWarning[] =
    "Attention! Your EBook will not display Microsoft Word documents if you clear this check box";

// Each ControlTable pairs widget ids from the page layout with EBookProject members; the second
// list holds the check boxes, which OnInitDialog walks through controls_.checks, and the first
// holds the text boxes.
const ControlTable kInterfaceControls = {
    {{"splash_path", &EBookProject::splashPath}, {"icon_path", &EBookProject::iconPath}},
    {{"check_splash", &EBookProject::useSplash}, {"check_icon", &EBookProject::useIcon}},
};

// No text boxes are bound here: the width and height combos are filled and checked separately
// through sizes_ and CheckSizes.
const ControlTable kToolbarControls = {
    {},
    {
        {"check_home", &EBookProject::btnHome},
        {"check_prev_next", &EBookProject::btnPrevNext},
        {"check_back_forward", &EBookProject::btnBackForward},
        {"check_stop", &EBookProject::btnStop},
        {"check_copy", &EBookProject::btnCopy},
        {"check_search", &EBookProject::btnSearch},
        {"check_font_size", &EBookProject::btnFontSize},
        {"check_full_screen", &EBookProject::btnFullScreen},
        {"check_print", &EBookProject::btnPrint},
        {"check_about", &EBookProject::btnAbout},
        {"check_exit", &EBookProject::btnExit},
        {"check_remove_toolbar", &EBookProject::removeToolbar},
        {"check_remove_menu", &EBookProject::removeMenu},
        {"check_last_page", &EBookProject::startOnLastPage},
        {"check_maximized", &EBookProject::startMaximized},
        {"check_full_screen_start", &EBookProject::startFullScreen},
        {"check_on_top", &EBookProject::alwaysOnTop},
    },
};

// Remove Toolbar takes these buttons away; Full Screen and Print stay, as
// they also have keys of their own.
const char* const kButtonsWithToolbar[] = {
    "check_home",   "check_prev_next", "check_back_forward", "check_stop", "check_copy",
    "check_search", "check_font_size", "check_about",        "check_exit"};

// The About texts and the two check boxes are only copied in and out; no check is made on them.
const ControlTable kDescriptionControls = {
    {
        {"entry_title", &EBookProject::title},
        {"entry_author", &EBookProject::author},
        {"entry_copyright", &EBookProject::copyright},
        {"entry_url", &EBookProject::url},
        {"entry_email", &EBookProject::email},
        {"text_about", &EBookProject::aboutText},
    },
    {
        {"check_integrate_help", &EBookProject::integrateHelp},
        {"check_about_on_start", &EBookProject::showAboutOnStart},
    },
};

// Entries for both size combos; the leading " " means not set and is what SizeText gives for 0, so
// a project without a size shows that entry.
const char* const kWindowSizes[] = {" ",   "100", "150", "200", "240",  "300",
                                    "320", "400", "480", "500", "600",  "640",
                                    "700", "768", "800", "900", "1000", "1024"};

// Zero or negative gives " ", the not-set entry: 640 gives "640", 0 gives " ".
std::string SizeText(int value) { return value > 0 ? std::to_string(value) : " "; }

// Opens a picture of the given kind for the interface page.
// The pictures an author may give as icon or splash picture: whatever
// gdk-pixbuf reads, offered by the usual names.
constexpr const char* kPicturePatterns[] = {"*.png", "*.jpg", "*.jpeg", "*.svg", "*.bmp", "*.ico"};

// Runs an open dialog that starts at the last path used; an empty result tells the callers that
// nothing was chosen.
std::optional<std::string> ChooseImage(const std::string& last, const char* extension) {
  FileDialogRequest request;
  request.kind = FileDialogKind::kOpen;
  request.title = "Open";
  request.defaultExtension = extension;
  request.initialPath = last;
  // Each pattern is offered in both cases, "*.png" and "*.PNG", so a filter that matches case
  // still finds either spelling; g_ascii_toupper leaves '*' and '.' as they are.
  std::vector<std::string> patterns;
  for (const char* pattern : kPicturePatterns) {
    std::string upper = pattern;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    patterns.push_back(pattern);
    patterns.push_back(upper);
  }
  // The All Files filter keeps pictures with other names within reach.
  request.filters = {{"Pictures (PNG, JPEG, SVG, BMP, ICO)", patterns}, {"All Files (*.*)", {"*"}}};
  return CurrentFileChooser().Choose(request);
}

}  // namespace

// Worked cases: " " gives {0, no message}; "-5" has a non-digit and gives kNumberMessage; "0800"
// has leading zeros dropped, giving 800; "00000" and "" have no significant digits and give 0;
// "1025" gives kRangeMessage.
WindowSizeCheck CheckWindowSize(const std::string& text) {
  if (text == " ") return {0, nullptr};
  if (text.find_first_not_of("0123456789") != std::string::npos) return {0, kNumberMessage};
  // Digits only (none counts as 0): more than four of them cannot be in
  // range, whatever they say.
  size_t digits = text.find_first_not_of('0');
  std::string significant = digits == std::string::npos ? std::string() : text.substr(digits);
  // Checking the length before std::stoi keeps a long digit string such as "99999999999" from
  // overflowing it; it is rejected as out of range instead.
  if (significant.size() > 4) return {0, kRangeMessage};
  int value = significant.empty() ? 0 : std::stoi(significant);
  if (value > kLargestWindowSize) return {0, kRangeMessage};
  return {value, nullptr};
}

// True when IconFileBytes can produce bytes for the file.
bool IsIconFile(const std::string& path) { return IconFileBytes(path).has_value(); }

// ---- EBook Interface Properties ----

CInterfacePage::CInterfacePage(CWizardSheet& sheet)
    : CWizardPage(sheet, kInterfacePageIndex),
      controls_(Bind(kInterfaceControls)),
      splashPath_(WidgetNamed("splash_path")),
      iconPath_(WidgetNamed("icon_path")),
      splashBrowse_(WidgetNamed("splash_browse")),
      iconBrowse_(WidgetNamed("icon_browse")) {}

void CInterfacePage::OnInitDialog() {
  // Every bound check box re-runs Refresh so the matching path box is enabled or disabled at once.
  for (const auto& [check, field] : controls_.checks) {
    ConnectToMethod<CInterfacePage, &CInterfacePage::Refresh>(check, "toggled", this);
  }
  ConnectToMethod<CInterfacePage, &CInterfacePage::PressSplashBrowse>(splashBrowse_, "clicked",
                                                                      this);
  ConnectToMethod<CInterfacePage, &CInterfacePage::PressIconBrowse>(iconBrowse_, "clicked", this);
}

void CInterfacePage::OnSetActive() {
  StoreHelpPage();
  // WriteControls must come before Refresh, because Refresh reads the widgets back into the
  // project; in the other order the widgets' previous contents would overwrite the project values.
  WriteControls(controls_);
  Refresh();
}

void CInterfacePage::Refresh() {
  // The widgets are read first, so the useSplash and useIcon flags below match the boxes as they
  // are now.
  ReadControls(controls_);
  SetWizardButtons(kWizBack | kWizNext);
  const EBookProject& project = Project();
  gtk_widget_set_sensitive(splashPath_, project.useSplash != 0);
  gtk_widget_set_sensitive(iconPath_, project.useIcon != 0);
  gtk_widget_set_sensitive(iconBrowse_, project.useIcon != 0);
}

void CInterfacePage::PressSplashBrowse() {
  // Reading first keeps any path the author typed, since WriteControls below rewrites every widget
  // from the project; a cancelled dialog leaves the project and settings unchanged.
  ReadControls(controls_);
  std::optional<std::string> chosen = ChooseImage(App().settings.lastSplash, "png");
  if (!chosen) return;
  Project().splashPath = *chosen;
  App().settings.lastSplash = *chosen;
  App().RememberSettings();
  WriteControls(controls_);
  Refresh();
}

void CInterfacePage::PressIconBrowse() {
  ReadControls(controls_);
  std::optional<std::string> chosen = ChooseImage(App().settings.lastIcon, "png");
  if (!chosen) return;
  EBookProject& project = Project();
  project.iconPath = *chosen;
  App().settings.lastIcon = *chosen;
  App().RememberSettings();
  // The path and settings are stored and saved before the format check; if the check fails, both
  // are cleared after the warning, so the box shows empty.
  if (!IsIconFile(*chosen)) {
    CurrentPrompt().Ask("Invalid icon file format\n" + *chosen + "\nPlease choose another file!",
                        "Error", PromptButtons::kOk, PromptIcon::kWarning);
    project.iconPath.clear();
    App().settings.lastIcon.clear();
  }
  WriteControls(controls_);
  Refresh();
}

// Splash is checked before icon, and an unused path is skipped; for each used one the order is
// empty, then missing folder, then unreadable file. The first failure shows its message and
// returns false, which keeps the page from being left by Next or Back.
bool CInterfacePage::CheckPaths() {
  ReadControls(controls_);
  const EBookProject& project = Project();
  struct PathCheck {
    bool used;
    const std::string& path;
    const char* empty;
    const char* badFolder;
    const char* unreadable;
  };
  const PathCheck checks[] = {
      {project.useSplash != 0, project.splashPath, "Please indicate path of splash file.",
       "Invalid folder indicated in Splash Screen File box.",
       "Wrong path indicated for splash file."},
      {project.useIcon != 0, project.iconPath, "Please indicate path of custom icon.",
       "Invalid folder indicated in Custom Icon File box.",
       "Invalid path indicated in Custom Icon File box."},
  };
  for (const PathCheck& check : checks) {
    if (!check.used) continue;
    const char* failure = nullptr;
    if (check.path.empty()) {
      failure = check.empty;
    } else if (!EBookProject::FolderOfPathExists(check.path)) {
      failure = check.badFolder;
    } else if (!CanOpenForReading(check.path)) {
      failure = check.unreadable;
    }
    if (failure != nullptr) {
      Message(failure);
      return false;
    }
  }
  return true;
}

// ---- Toolbar and Window Properties ----

CToolbarPage::CToolbarPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kToolbarPageIndex),
      controls_(Bind(kToolbarControls)),
      sizes_{WidgetNamed("combo_width"), WidgetNamed("combo_height")} {
  // The buttons are gathered in kButtonsWithToolbar order, and Refresh greys them out together.
  for (const char* id : kButtonsWithToolbar) toolbarButtons_.push_back(WidgetNamed(id));
}

void CToolbarPage::OnInitDialog() {
  for (GtkWidget* combo : sizes_) {
    for (const char* size : kWindowSizes) {
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), size);
    }
  }
  // Only these three boxes change what Refresh enables, so the other checks are read only when the
  // page is checked or refreshed.
  for (const char* id : {"check_full_screen_start", "check_remove_toolbar", "check_maximized"}) {
    ConnectToMethod<CToolbarPage, &CToolbarPage::Refresh>(Object(id), "toggled", this);
  }
}

void CToolbarPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizNext);
  // The size texts come from the project when the page is shown; a click
  // on a window option keeps what the author typed.
  SetText(sizes_[0], SizeText(Project().windowWidth));
  SetText(sizes_[1], SizeText(Project().windowHeight));
  // Widgets are written before Refresh reads them back, for the same reason as on the interface
  // page.
  WriteControls(controls_);
  Refresh();
}

void CToolbarPage::Refresh() {
  ReadControls(controls_);
  const EBookProject& project = Project();
  // Width and height can be typed only when the window starts neither full screen nor maximized.
  bool sizes = project.startFullScreen == 0 && project.startMaximized == 0;
  for (GtkWidget* combo : sizes_) gtk_widget_set_sensitive(combo, sizes);
  for (GtkWidget* check : toolbarButtons_)
    gtk_widget_set_sensitive(check, project.removeToolbar == 0);
}

bool CToolbarPage::CheckSizes() {
  // Width is checked before height; a failure focuses the combo's text entry and returns before
  // anything is stored, so the project keeps both of its old sizes.
  ReadControls(controls_);
  int values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    WindowSizeCheck check = CheckWindowSize(Text(sizes_[i]));
    if (check.message != nullptr) {
      gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(sizes_[i])));
      Message(check.message);
      return false;
    }
    values[i] = check.value;
  }
  Project().windowWidth = values[0];
  Project().windowHeight = values[1];
  // Written back in normal form, so "0640" shows as "640" and "0" shows as the not-set " ".
  SetText(sizes_[0], SizeText(values[0]));
  SetText(sizes_[1], SizeText(values[1]));
  return true;
}

// ---- Security Settings ----

CSecurityPage::CSecurityPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kSecurityPageIndex), extract_(WidgetNamed("check_extract")) {}

void CSecurityPage::OnInitDialog() {
  // Setting the box and reading it back makes the project hold exactly what the widget shows
  // before the toggle handler is connected.
  SetCheck(extract_, Project().extractFromMemory);
  Project().extractFromMemory = Check(extract_);
  g_signal_connect(extract_, "toggled", WizardCallback<&ExtractToggledCb>(), this);
}

void CSecurityPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizNext);
  // Blocking the handler while the box is set from the project keeps ExtractToggledCb, and its
  // warning, from running each time the page is shown.
  g_signal_handlers_block_by_func(
      extract_, reinterpret_cast<gpointer>(WizardCallback<&ExtractToggledCb>()), this);
  SetCheck(extract_, Project().extractFromMemory);
  g_signal_handlers_unblock_by_func(
      extract_, reinterpret_cast<gpointer>(WizardCallback<&ExtractToggledCb>()), this);
}

bool CSecurityPage::OnWizardNext() {
  Project().extractFromMemory = Check(extract_);
  return true;
}

// Back stores the box the same way Next does.
bool CSecurityPage::OnWizardBack() { return OnWizardNext(); }

// Stores the new state in the project. When extraction from memory is turned off, shows
// kWordWarning at most once, and only if some included file is of kind kWord; excluded files are
// ignored.
void CSecurityPage::ExtractToggledCb(GtkToggleButton*, CSecurityPage* self) {
  EBookProject& project = self->Project();
  project.extractFromMemory = self->Check(self->extract_);
  if (project.extractFromMemory != 0) return;
  for (const auto& entry : project.files) {
    if (entry->included != 0 && KindOfDocument(entry->name) == DocumentKind::kWord) {
      self->Message(kWordWarning);
      return;
    }
  }
}

// ---- EBook Description ----

CDescriptionPage::CDescriptionPage(CWizardSheet& sheet)
    : CWizardPage(sheet, kDescriptionPageIndex), controls_(Bind(kDescriptionControls)) {}

void CDescriptionPage::OnSetActive() {
  StoreHelpPage();
  SetWizardButtons(kWizBack | kWizNext);
  WriteControls(controls_);
}

bool CDescriptionPage::OnWizardNext() {
  // Storing on both Next and Back means edits survive a move in either direction.
  ReadControls(controls_);
  return true;
}

bool CDescriptionPage::OnWizardBack() { return OnWizardNext(); }

}  // namespace qb
