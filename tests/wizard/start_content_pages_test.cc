// The Start Project and content pages as an author goes through them: a new
// project from a folder, opening a saved project with each failing check,
// the list's Move Up and Move Down rules and the File Properties dialog.
#include <algorithm>
#include <functional>

#include "compiler/wizard/content_page.h"
#include "compiler/wizard/file_properties_dialog.h"
#include "compiler/wizard/start_page.h"
#include "tests/wizard/wizard_harness.h"

namespace qb::test {
namespace {

// The exact title the folder chooser request must carry when Next is pressed with New Project
// chosen.
constexpr char kFolderTitle[] = "Please select a source files folder for your EBook";

// Adds an OpenExisting helper to the WizardTest harness, for tests that open a saved project from
// the Start Project page.
class StartPageTest : public WizardTest {
 protected:
  // On the Start Project page with Open Existing chosen and path typed.
  void OpenExisting(const std::string& path) {
    // The first Next leaves the welcome page. The radio is set before the path is typed because
    // the path box starts insensitive in New Project mode, as NewProjectFromAFolder checks.
    sheet->PressNext();
    CWizardPage& page = sheet->Page(kStartPageIndex);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page.Object("radio_open")), TRUE);
    gtk_entry_set_text(GTK_ENTRY(page.Object("project_path")), path.c_str());
    // This Next runs the page's checks on the typed path. The wizard either reaches the content
    // page or stays on the Start page with a prompt message.
    sheet->PressNext();
  }
};

TEST_F(StartPageTest, NewProjectFromAFolder) {
  std::string folder = MakeFolder("book", {"index.html", "chapter/one.html", "style.css"});
  // The LastProject setting becomes the folder chooser's initial path, as the check on initialPath
  // below shows.
  WriteSettings("LastProject=" + File("earlier") + "\n");
  Start();
  // Lands on the Start Project page in its default New Project mode.
  sheet->PressNext();
  CWizardPage& start = sheet->Page(kStartPageIndex);
  EXPECT_FALSE(gtk_widget_get_sensitive(start.WidgetNamed("project_path")));
  // The answer is queued before Next because Next is what opens the folder browser.
  chooser.answers.push_back(folder);
  sheet->PressNext();

  // Exactly one request, so Next asked for the folder once and nothing else opened a chooser.
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].kind, FileDialogKind::kFolder);
  EXPECT_EQ(chooser.requests[0].title, kFolderTitle);
  EXPECT_EQ(chooser.requests[0].initialPath, File("earlier"));  // read from the settings
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_EQ(app.project.sourceFolder, folder);
  EXPECT_EQ(app.project.newProject, 1);
  EXPECT_EQ(app.project.sourceValid, 1);
  EXPECT_EQ(app.settings.lastSourceFolder, folder);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  // Each row comes back as three strings: the file name, its included mark and its searchable
  // mark.
  auto rows = content.Rows();
  ASSERT_EQ(rows.size(), 3u);
  // Only row 0 is pinned to index.html. The nested file is looked up by name, under its path
  // relative to the folder with a forward slash, so the other rows' order is left unchecked.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"index.html", "*", "*"}));
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row[0]);
  EXPECT_NE(std::find(names.begin(), names.end(), "chapter/one.html"), names.end());
  // Each row's marks mirror the project file at the same index, "*" when the flag is set and " "
  // when not. This also holds the list and the project to one order.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][1], app.project.files[i]->included ? "*" : " ");
    EXPECT_EQ(rows[i][2], app.project.files[i]->searchable ? "*" : " ");
  }
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(content.Object("folder_display"))), folder);
  // Nothing selected: nothing to move or edit.
  EXPECT_FALSE(gtk_widget_get_sensitive(content.WidgetNamed("button_up")));
  // Properties is disabled along with Move Up while no row is selected.
  EXPECT_FALSE(gtk_widget_get_sensitive(content.WidgetNamed("button_properties")));
  // A folder with ordinary names scans without any prompt.
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(WizardTest, ContentPageWithTheSampleBook) {
  Start();
  NewProjectFrom(QB_SAMPLE_BOOK);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  EXPECT_EQ(content.Rows().size(), app.project.files.size());
  // Only a lower bound is checked, so the test does not depend on the exact number of files in the
  // sample book.
  EXPECT_GT(content.Rows().size(), 5u);
  EXPECT_EQ(content.Rows()[0][0], "index.html");
  // Two rows are selected so the screenshot shows a multi-row selection.
  content.SelectRows({1, 2});
  // SaveScreenshot returns only after two identical paints, so the column widths have settled
  // before the width check below.
  EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(sheet->Window()), "wizard_content_page.png"));
  // Once laid out, the names take the width the flag columns leave: more
  // than both of them together.
  GtkTreeView* list = GTK_TREE_VIEW(content.Object("file_list"));
  // Reads a column's current width from the laid-out view.
  auto width = [&](int column) {
    return gtk_tree_view_column_get_width(gtk_tree_view_get_column(list, column));
  };
  // For example, a names column of 300 passes against flag columns of 40 and 40.
  EXPECT_GT(width(0), width(1) + width(2));
}

// No chooser answer is queued, so the folder browser opened by the second Next is cancelled.
TEST_F(StartPageTest, CancelledFolderBrowserStaysWithTheProjectUnchanged) {
  Start();
  // The title is set before Next so the test can show that a cancelled browse leaves the loaded
  // project untouched.
  app.project.title = "Kept";
  sheet->PressNext();
  sheet->PressNext();  // the chooser answers Cancel
  EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  EXPECT_EQ(app.project.title, "Kept");
  // sourceValid stays 0 because no folder was accepted.
  EXPECT_EQ(app.project.sourceValid, 0);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(StartPageTest, OpenExistingChecksInOrder) {
  std::string folder = MakeFolder("book", {"index.html"});
  // The name has the project extension but the content is plain text, so the path checks pass and
  // the failure comes from the load itself.
  std::string notProject = File("notes.ebp");
  WriteFileText(notProject, "not a project");
  struct Case {
    std::string path;
    std::string message;
  };
  // The cases follow the order of the checks: an empty path, then a path whose folder does not
  // exist, then a missing file in an existing folder, then a folder given where a file is
  // expected. Each case must stop at its own message.
  const Case cases[] = {
      {"", "Please indicate path of EBook project."},
      {File("gone/book.ebp"), "Wrong folder indicated in EBook Project Name box."},
      {File("missing.ebp"), "Wrong path indicated in EBook Project Name box."},
      {folder, "Wrong path indicated in EBook Project Name box."},  // a folder is no file
  };
  // Each case resets the sheet and clears the prompt log, so every case starts a fresh wizard and
  // sees only its own message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    sheet.reset();
    prompt.messages.clear();
    Start();
    OpenExisting(c.path);
    EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
    // Exactly one message, which shows that the first failing check stops the rest.
    ASSERT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kNone);
    EXPECT_EQ(prompt.messages[0].caption, "Quillbind");
  }
  // A file that does not load: the load says why; the path is emptied.
  sheet.reset();
  prompt.messages.clear();
  Start();
  OpenExisting(notProject);
  EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  EXPECT_EQ(prompt.messages.size(), 1u);
  // After a failed load the project path is emptied, not left pointing at the bad file.
  EXPECT_TRUE(app.project.projectPath.empty());
}

TEST_F(StartPageTest, OpenExistingLoadsAndRescans) {
  std::string folder = MakeFolder("book", {"index.html", "a.html"});
  // The saved project is scanned over two files.
  std::string project = MakeProjectFile("saved.ebp", folder);
  // Written after the save, so three rows (two saved plus one new) can only come from a rescan on
  // open.
  WriteFileText(folder + "/new.html", "<html>new</html>");
  Start();
  OpenExisting(project);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(app.project.title, "Saved Book");
  EXPECT_EQ(app.project.projectPath, project);
  EXPECT_EQ(app.project.newProject, 0);
  EXPECT_EQ(app.project.pendingAction, 0);
  // Opening re-scans: the file added since the save is listed.
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  EXPECT_EQ(content.Rows().size(), 3u);
}

TEST_F(StartPageTest, ASourceFolderThatIsGoneIsOfferedForReplacement) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::string project = MakeProjectFile("saved.ebp", folder);
  // The project file still names the old folder, which no longer exists.
  std::filesystem::rename(folder, File("moved"));
  std::string question =
      "The source folder " + folder + " does not exist. Please select a different folder.";
  struct Case {
    PromptAnswer answer;
    std::optional<std::string> chosen;
    int page;
  };
  // Cancel asks no chooser. OK with a cancelled chooser stays on the Start page. OK with the moved
  // folder chosen reaches the content page.
  const Case cases[] = {
      {PromptAnswer::kCancel, std::nullopt, kStartPageIndex},
      {PromptAnswer::kOk, std::nullopt, kStartPageIndex},
      {PromptAnswer::kOk, File("moved"), kContentPageIndex},
  };
  for (const Case& c : cases) {
    sheet.reset();
    prompt.messages.clear();
    chooser.requests.clear();
    Start();
    // Both answers are queued before OpenExisting because the prompt and the chooser are consulted
    // during its Next.
    prompt.answers.push_back(c.answer);
    chooser.answers.push_back(c.chosen);
    OpenExisting(project);
    ASSERT_EQ(Messages(), std::vector<std::string>{question});
    EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::kOkCancel);
    // The chooser is asked only after OK, so Cancel leaves its request list empty.
    EXPECT_EQ(chooser.requests.size(), c.answer == PromptAnswer::kOk ? 1u : 0u);
    EXPECT_EQ(sheet->ActiveIndex(), c.page);
    // In the Cancel case the queued chooser answer is never used, so it is cleared to keep it from
    // leaking into the next case.
    chooser.answers.clear();
  }
  // Only the last case accepted a folder, and that replacement is what remains in the project.
  EXPECT_EQ(app.project.sourceFolder, File("moved"));
}

// A folder holding a name that a project cannot store warns once for each
// scan, whichever way the author comes to the list.
TEST_F(StartPageTest, NamesLeftOutAreReportedOncePerScan) {
  // The second name holds a backslash, which the warning says a project cannot store.
  std::string folder = MakeFolder("book", {"index.html", "odd\\name.html"});
  std::string other = MakeFolder("other", {"index.html"});
  std::string opened = MakeProjectFile("book.ebp", folder);
  // The folder is removed after moved.ebp is saved, so opening that file triggers the replacement
  // question.
  std::string moved = MakeProjectFile("moved.ebp", other);
  std::filesystem::remove_all(other);
  // Counts only this exact warning, so other prompts, such as the missing-folder question, are not
  // counted.
  auto warnings = [&] {
    return std::count_if(prompt.messages.begin(), prompt.messages.end(), [](const auto& m) {
      return m.text ==
             "Left out of the file list:\nodd\\name.html (\"\\\" in a name cannot be "
             "stored in a project)";
    });
  };
  struct Case {
    const char* name;
    std::function<void()> reach_the_list;
  };
  const Case cases[] = {
      {"a new project", [&] { NewProjectFrom(folder); }},
      {"an opened project", [&] { OpenExisting(opened); }},
      {"an opened project whose folder is gone",
       [&] {
         // The author accepts the question and picks the folder with the odd name, so the
         // replacement scan meets that name too.
         prompt.answers.push_back(PromptAnswer::kOk);
         chooser.answers.push_back(folder);
         OpenExisting(moved);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.reset();
    Start();
    // The log is cleared after Start, so only messages raised while reaching the list are counted.
    prompt.messages.clear();
    c.reach_the_list();
    ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
    // One warning per scan: one on reaching the list, then a second after Rescan.
    EXPECT_EQ(warnings(), 1);
    static_cast<CContentPage&>(sheet->Page(kContentPageIndex)).PressRescan();
    EXPECT_EQ(warnings(), 2);
  }
}

// The scan in the wizard names what links bring into the book from outside
// its folder, and never walks a link to a folder outside it.
TEST_F(StartPageTest, LinksLeadingOutOfTheFolderAreNamedInTheScansWarning) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::string outside = MakeFolder("outside", {"secret.txt", "tree/deep.html"});
  // A link to a file outside the folder, followed below by a link to a folder outside it.
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (folder + "/shadow.txt").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/tree").c_str(), (folder + "/tree").c_str()), 0);
  // The warning names the link's resolved target, so the expected text uses the resolved path, not
  // the one built from the test folder.
  char* real = realpath((outside + "/secret.txt").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string secret = real;
  free(real);
  Start();
  prompt.messages.clear();
  NewProjectFrom(folder);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  // Both reports, the folder left out and the file brought in, come in a single message.
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text,
            "Left out of the file list:\ntree/ (a link to a folder outside the source folder)"
            "\n\nLinks in the source folder bring these files from outside it into the book:"
            "\nshadow.txt -> " +
                secret);
  // The file link is listed under its link name, while deep.html under the linked folder is
  // absent. The names are sorted because the scan order is not fixed.
  std::vector<std::string> names;
  for (const auto& piece : app.project.files) names.push_back(piece->name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"index.html", "shadow.txt"}));
}

TEST_F(StartPageTest, BrowseFillsThePathAndKeepsTheOldOne) {
  std::string project = File("chosen.ebp");
  Start();
  // Set before the Start page shows. Browsing replaces it, and the earlier value moves to
  // lastProjectFile.
  app.project.projectPath = File("before.ebp");
  sheet->PressNext();
  CWizardPage& page = sheet->Page(kStartPageIndex);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page.Object("radio_open")), TRUE);
  // The browse button is enabled once Open Existing is chosen.
  EXPECT_TRUE(gtk_widget_get_sensitive(page.WidgetNamed("project_browse")));
  chooser.answers.push_back(project);
  gtk_button_clicked(GTK_BUTTON(page.Object("project_browse")));
  ASSERT_EQ(chooser.requests.size(), 1u);
  // The request asks for the ebp extension, with the project filter first.
  EXPECT_EQ(chooser.requests[0].defaultExtension, "ebp");
  EXPECT_EQ(chooser.requests[0].filters.at(0).name, "EBook Projects (*.ebp)");
  EXPECT_EQ(app.project.projectPath, project);
  EXPECT_EQ(app.project.lastProjectFile, File("before.ebp"));
  // The entry is updated to show the chosen path.
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(page.Object("project_path"))), project);
  EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(sheet->Window()), "wizard_start_page.png"));
}

TEST_F(WizardTest, WelcomePageScreenshot) {
  Start();
  // The window title names the Start page.
  EXPECT_EQ(Title(), "Start - Quillbind");
  EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(sheet->Window()), "wizard_welcome_page.png"));
}

// The content page over five pages a..e in that order.
class ContentListTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // GTEST_SKIP in the base SetUp only returns from that call, so this check keeps the wizard
    // from starting without a display.
    if (IsSkipped()) return;
    std::string folder = MakeFolder("book", {"a.htm", "b.htm", "c.htm", "d.htm", "e.htm"});
    Start();
    NewProjectFrom(folder);
    ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
    // A known order, whatever order the folder listed them in.
    std::sort(app.project.files.begin(), app.project.files.end(),
              [](const auto& x, const auto& y) { return x->name < y->name; });
    content().PressRescan();
  }
  CContentPage& content() { return static_cast<CContentPage&>(sheet->Page(kContentPageIndex)); }
  // Builds the first letter of each row and of each project file and checks that the two match, so
  // every move check also checks that the list and the project agree.
  std::string Order() {
    std::string order;
    for (const auto& row : content().Rows()) order += row[0][0];
    std::string model;
    for (const auto& entry : app.project.files) model += entry->name[0];
    EXPECT_EQ(order, model) << "the list and the project differ";
    return order;
  }
  bool Enabled(const char* id) { return gtk_widget_get_sensitive(content().WidgetNamed(id)); }
};

TEST_F(ContentListTest, MoveRulesTable) {
  struct Step {
    std::vector<size_t> select;  // empty: keep the selection
    int direction;               // -1 up, +1 down
    // The first letters of the rows after this step.
    std::string order;
    // The rows selected after this step.
    std::vector<size_t> selected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Selected rows move one place each on their own. In case two, row 0 (a) stays at the top while
  // d passes c, giving abdce with rows 0 and 2 selected. Once a block reaches an end, a further
  // press changes nothing.
  const Case cases[] = {
      {"rows 2 and 3 up, twice, then a third time",
       {{{2, 3}, -1, "acdbe", {1, 2}}, {{}, -1, "cdabe", {0, 1}}, {{}, -1, "cdabe", {0, 1}}}},
      {"rows 0 and 3 up", {{{0, 3}, -1, "abdce", {0, 2}}}},
      {"rows 1 and 2 down, then to the end",
       {{{1, 2}, +1, "adbce", {2, 3}}, {{}, +1, "adebc", {3, 4}}, {{}, +1, "adebc", {3, 4}}}},
      {"rows 0 and 4 down", {{{0, 4}, +1, "bacde", {1, 4}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from abcde, because the previous case left its own order.
    std::sort(app.project.files.begin(), app.project.files.end(),
              [](const auto& x, const auto& y) { return x->name < y->name; });
    content().PressRescan();
    for (const Step& step : c.steps) {
      // An empty selection list keeps the rows the last move left selected, so repeated presses
      // move the same files.
      if (!step.select.empty()) content().SelectRows(step.select);
      if (step.direction < 0) {
        content().PressMoveUp();
      } else {
        content().PressMoveDown();
      }
      EXPECT_EQ(Order(), step.order);
      EXPECT_EQ(content().SelectedRows(), step.selected);
    }
  }
}

TEST_F(ContentListTest, EachCommandButtonDoesItsOwnCommand) {
  // Clicks go through GTK's signal, and pending events are pumped so any deferred work finishes
  // before the checks.
  auto click = [&](const char* id) {
    gtk_button_clicked(GTK_BUTTON(content().Object(id)));
    PumpPending();
  };
  // Row 2 (c) goes up to give acbde, and Down brings it back.
  content().SelectRows({2});
  click("button_up");
  EXPECT_EQ(Order(), "acbde");
  click("button_down");
  EXPECT_EQ(Order(), "abcde");
  int dialogs = 0;
  // Replaces the modal run. Returning false acts as Cancel, so the order stays the same.
  content().runPropertiesDialog = [&](CFilePropertiesDlg&) {
    ++dialogs;
    return false;
  };
  click("button_properties");
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Order(), "abcde");
  // Adds f.htm to the existing book folder, so Rescan lists six rows.
  MakeFolder("book", {"f.htm"});
  click("button_rescan");
  EXPECT_EQ(content().Rows().size(), 6u);
  // Browsing to another folder replaces the whole list with that folder's single file.
  std::string other = MakeFolder("other", {"z.htm"});
  chooser.answers.push_back(other);
  click("folder_browse");
  ASSERT_EQ(content().Rows().size(), 1u);
  EXPECT_EQ(content().Rows()[0][0], "z.htm");
  // Still one: no other button opened the properties dialog.
  EXPECT_EQ(dialogs, 1);
}

TEST_F(ContentListTest, ClickRuleSetsUpAndDown) {
  // ClickRow selects one row. The first row disables Up, the last row (4) disables Down, and a
  // middle row enables both.
  content().ClickRow(0);
  EXPECT_FALSE(Enabled("button_up"));
  EXPECT_TRUE(Enabled("button_down"));
  content().ClickRow(4);
  EXPECT_TRUE(Enabled("button_up"));
  EXPECT_FALSE(Enabled("button_down"));
  content().ClickRow(2);
  EXPECT_TRUE(Enabled("button_up"));
  EXPECT_TRUE(Enabled("button_down"));
  EXPECT_TRUE(Enabled("button_properties"));
}

// A single row is both first and last, but only Up is disabled. Down stays enabled, and pressing
// it keeps the row and its selection.
TEST_F(WizardTest, OneRowKeepsMoveDownAndDoesNotMove) {
  std::string folder = MakeFolder("one", {"only.html"});
  Start();
  NewProjectFrom(folder);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  content.ClickRow(0);
  EXPECT_TRUE(gtk_widget_get_sensitive(content.WidgetNamed("button_down")));
  EXPECT_FALSE(gtk_widget_get_sensitive(content.WidgetNamed("button_up")));
  content.PressMoveDown();
  ASSERT_EQ(content.Rows().size(), 1u);
  EXPECT_EQ(content.Rows()[0][0], "only.html");
  EXPECT_EQ(content.SelectedRows(), std::vector<size_t>{0});
  EXPECT_TRUE(gtk_widget_get_sensitive(content.WidgetNamed("button_down")));
}

TEST_F(ContentListTest, PropertiesWithMixedFlagsLeftAloneChangeNothing) {
  app.project.files[1]->included = 0;
  app.project.files[1]->searchable = 0;
  // Rescan rebuilds the list from the project and keeps b's cleared flags, as the last check
  // shows.
  content().PressRescan();
  // a and b differ in included and searchable, so those boxes are mixed. Both are in sequence, so
  // that box is checked. Only a, in the first row, is the home page, so the home box is mixed.
  // Home cannot be set for two files, and the title names the first selected file.
  content().SelectRows({0, 1});
  bool shown = false;
  content().runPropertiesDialog = [&](CFilePropertiesDlg& dialog) {
    shown = true;
    EXPECT_EQ(dialog.Included(), kMixed);
    EXPECT_EQ(dialog.Searchable(), kMixed);
    EXPECT_EQ(dialog.InSequence(), kChecked);
    EXPECT_EQ(dialog.HomePage(), kMixed);
    EXPECT_FALSE(dialog.IsSensitive("check_home"));
    EXPECT_TRUE(dialog.IsSensitive("check_searchable"));
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog.Dialog())),
              std::string("File Properties: a.htm"));
    // OK with the mixed boxes untouched leaves each file's own flags.
    return true;
  };
  content().PressProperties();
  ASSERT_TRUE(shown);
  EXPECT_EQ(app.project.files[0]->included, 1);
  EXPECT_EQ(app.project.files[1]->included, 0);
  EXPECT_EQ(app.project.files[0]->searchable, 1);
  EXPECT_EQ(app.project.files[1]->searchable, 0);
  EXPECT_EQ(content().Rows()[1], (std::vector<std::string>{"b.htm", " ", " "}));
}

TEST_F(ContentListTest, ClearingIncludeIntoProjectKeepsTheOtherFlags) {
  // c and d are both included, so the box starts checked.
  content().SelectRows({2, 3});
  content().runPropertiesDialog = [&](CFilePropertiesDlg& dialog) {
    EXPECT_EQ(dialog.Included(), kChecked);
    // Three states with two files: set -> mixed -> clear.
    dialog.Click("included");
    EXPECT_EQ(dialog.Included(), kMixed);
    dialog.Click("included");
    EXPECT_EQ(dialog.Included(), kUnchecked);
    // With include cleared, the searchable and sequence boxes are disabled.
    EXPECT_FALSE(dialog.IsSensitive("check_searchable"));
    EXPECT_FALSE(dialog.IsSensitive("check_sequence"));
    dialog.Click("searchable");  // a click on a disabled box still counts nowhere
    return true;
  };
  content().PressProperties();
  for (size_t row : {2u, 3u}) {
    // Included is cleared for both files, while searchable and inSequence keep their value of 1.
    EXPECT_EQ(app.project.files[row]->included, 0);
    EXPECT_EQ(app.project.files[row]->searchable, 1);  // not taken over
    EXPECT_EQ(app.project.files[row]->inSequence, 1);
    EXPECT_EQ(content().Rows()[row][1], " ");
    EXPECT_EQ(content().Rows()[row][2], "*");
  }
}

TEST_F(ContentListTest, MakeHomePageOnTheLastRow) {
  // Row 4 is e. Making it the home page moves it to row 0, the other files keep their order, and
  // the selection follows it.
  content().SelectRows({4});
  content().runPropertiesDialog = [&](CFilePropertiesDlg& dialog) {
    EXPECT_EQ(dialog.HomePage(), kUnchecked);
    EXPECT_TRUE(dialog.IsSensitive("check_home"));
    dialog.Click("home");
    // Shown by hand for the screenshot, since the replaced run never shows the dialog.
    gtk_widget_show(GTK_WIDGET(dialog.Dialog()));
    EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(dialog.Dialog()), "wizard_file_properties.png"));
    return true;
  };
  content().PressProperties();
  EXPECT_EQ(Order(), "eabcd");
  EXPECT_EQ(content().SelectedRows(), std::vector<size_t>{0});
}

TEST_F(ContentListTest, CancelledPropertiesChangeNothing) {
  content().SelectRows({1});
  // Returning false discards both clicks, so the home click does not reorder the list and the
  // include click clears no flag.
  content().runPropertiesDialog = [&](CFilePropertiesDlg& dialog) {
    dialog.Click("included");
    dialog.Click("home");
    return false;
  };
  content().PressProperties();
  EXPECT_EQ(Order(), "abcde");
  EXPECT_EQ(app.project.files[1]->included, 1);
}

}  // namespace
}  // namespace qb::test
