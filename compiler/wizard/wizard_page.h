// CWizardPage: what every page of the wizard shares. A page is a GtkBuilder
// layout ("page" is its root) shown right of the side picture; the sheet
// initialises it the first time it is shown, activates it each time it is
// shown, and asks its Next and Back handlers whether the wizard may move.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/glib_ptr.h"
#include "compiler/wizard/side_picture.h"

namespace qb {

class CCompilerApp;
class CWizardPage;
class CWizardSheet;
class EBookProject;

// A control of a page and the project field it edits.
struct TextControl {
  const char* id;
  std::string EBookProject::*field;
};
struct CheckControl {
  const char* id;
  int EBookProject::*field;
};
// The controls a page exchanges with the project, by their layout names.
struct ControlTable {
  std::vector<TextControl> texts;
  std::vector<CheckControl> checks;
};
// A ControlTable with its controls fetched from the page's layout.
struct BoundControls {
  std::vector<std::pair<GtkWidget*, std::string EBookProject::*>> texts;
  std::vector<std::pair<GtkWidget*, int EBookProject::*>> checks;
};

// The pages in the order the author meets them.
enum WizardPageIndex {
  kWelcomePageIndex = 0,
  kStartPageIndex = 1,
  kContentPageIndex = 2,
  kInterfacePageIndex = 3,
  kToolbarPageIndex = 4,
  kSecurityPageIndex = 5,
  kDescriptionPageIndex = 6,
  kCompressionPageIndex = 7,
  kBuildPageIndex = 8,
  kCompletePageIndex = 9,
  kWizardPageCount = 10,
};

// What the wizard knows of a page before it exists: one row of kWizardPages.
struct WizardPageInfo {
  WizardPageIndex index;
  const char* layout;    // the GtkBuilder file in the wizard's resources
  const char* helpPage;  // its help file in wizardhelp/, without ".html"
  const char* name;      // what the window's title calls it
  int step;              // its step of the eight; 0: the title is the name alone
  std::unique_ptr<CWizardPage> (*create)(CWizardSheet& sheet);
};

// The one table of the wizard's pages, in their order (wizard_pages.cc).
extern const WizardPageInfo kWizardPages[kWizardPageCount];

// Wizard button flags, combined with |.
enum WizardButtons : unsigned {
  kWizBack = 1u << 0,
  kWizNext = 1u << 1,
  kWizFinish = 1u << 2,
};

class CWizardPage {
 public:
  // The page at index, as kWizardPages describes it.
  CWizardPage(CWizardSheet& sheet, WizardPageIndex index);
  virtual ~CWizardPage();
  CWizardPage(const CWizardPage&) = delete;
  CWizardPage& operator=(const CWizardPage&) = delete;

  // Once, before the page is first activated.
  virtual void OnInitDialog() {}
  // Each time the page is shown. The default stores the help context and
  // sets Back and Next.
  virtual void OnSetActive();
  // Whether the wizard may leave the page forwards or backwards; a page
  // that answers false has told the author why.
  virtual bool OnWizardNext() { return true; }
  virtual bool OnWizardBack() { return true; }
  virtual bool OnWizardFinish() { return true; }

  // The page's help file in wizardhelp/, without ".html".
  const char* HelpPage() const { return info_.helpPage; }
  // The window's title while the page is shown.
  std::string Caption() const;
  // The page with the side picture, as the sheet packs it.
  GtkWidget* Widget() const { return frame_.get(); }
  bool Initialized() const { return initialized_; }
  void EnsureInitialized();

  // The object named id in the page's layout. A page fetches its controls
  // with it once, when it is made; tests reach controls by their names.
  GObject* Object(const char* id) const;
  GtkWidget* WidgetNamed(const char* id) const { return GTK_WIDGET(Object(id)); }

 protected:
  CWizardSheet& Sheet() const { return sheet_; }
  CCompilerApp& App() const;
  EBookProject& Project() const;
  // Makes the page's help file the one Help opens.
  void StoreHelpPage();
  void SetWizardButtons(unsigned buttons);
  // A message with OK and no icon, titled with the application's name.
  void Message(const std::string& text) const;

  // Dialog data exchange with the page's controls: check boxes and radio
  // buttons as 0 or 1, entries, labels, text views and combo boxes with an
  // entry as text.
  static int Check(GtkWidget* control);
  static void SetCheck(GtkWidget* control, int value);
  static std::string Text(GtkWidget* control);
  static void SetText(GtkWidget* control, const std::string& text);
  // Fetches the controls of table from the layout.
  BoundControls Bind(const ControlTable& table) const;
  // The same over a table: the project's values into the controls, or the
  // controls' values into the project.
  void WriteControls(const BoundControls& controls);
  void ReadControls(const BoundControls& controls);

  GObjectPtr<GtkBuilder> builder_;

 private:
  CWizardSheet& sheet_;
  const WizardPageInfo& info_;
  GObjectPtr<GtkWidget> frame_;
  std::unique_ptr<CSidePicture> sidePicture_;
  bool initialized_ = false;
};

}  // namespace qb
