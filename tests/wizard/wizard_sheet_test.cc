// The wizard's window as an author meets it: pages and their captions, the
// button row, Cancel, Escape, Help, About and the command-line start.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "compiler/engine/compiler_settings.h"
#include "compiler/wizard/about_dialog.h"
#include "compiler/wizard/content_page.h"
#include "tests/support/sphinx_tree.h"
#include "tests/wizard/wizard_harness.h"

namespace qb::test {
namespace {

// Walks all ten pages with Next and checks each page's window title and which of Back, Next and
// Finish are sensitive.
TEST_F(WizardTest, EachPageHasItsCaptionAndButtons) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  struct Expected {
    const char* title;
    bool back;
    bool next;
    bool finish;
  };
  const Expected pages[] = {
      {"Start - Quillbind", false, true, false},
      {"Start Project - Step 1 of 8 - Quillbind", true, true, false},
      {"Project Folder and Files - Step 2 of 8 - Quillbind", true, true, false},
      {"EBook Interface Properties - Step 3 of 8 - Quillbind", true, true, false},
      {"Toolbar and Window Properties - Step 4 of 8 - Quillbind", true, true, false},
      {"Security Settings - Step 5 of 8 - Quillbind", true, true, false},
      {"EBook Description - Step 6 of 8 - Quillbind", true, true, false},
      {"Compression Settings - Step 7 of 8 - Quillbind", true, true, false},
      {"EBook Project Settings - Step 8 of 8 - Quillbind", true, true, false},
      {"Compilation Complete!", true, false, true},
  };
  // Queued before the walk, so any folder chooser opened by a Next press gets this folder instead
  // of waiting for a click.
  chooser.answers.push_back(folder);
  // The tenth press is made on the completion page, where Next is insensitive; the check after the
  // loop shows the index stays at 9.
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    // ASSERT, so a page that failed to advance stops the loop instead of comparing every later
    // page with the wrong row.
    ASSERT_EQ(sheet->ActiveIndex(), index);
    EXPECT_EQ(Title(), pages[index].title);
    EXPECT_EQ(Sensitive("button_back"), pages[index].back);
    EXPECT_EQ(Sensitive("button_next"), pages[index].next);
    EXPECT_EQ(Sensitive("button_finish"), pages[index].finish);
    sheet->PressNext();
  }
  // Next is not offered on the last page; pressing it does nothing.
  EXPECT_EQ(sheet->ActiveIndex(), 9);
  // Back from the completion page returns to step 8, from which Next builds again.
  sheet->PressBack();
  EXPECT_EQ(sheet->ActiveIndex(), 8);
  // Building again asks before the e-book of the first build is replaced.
  sheet->PressNext();
  // The question names the e-book path followed by the replace question.
  EXPECT_EQ(Messages(),
            std::vector<std::string>{app.project.ebookPath +
                                     "\nThis file already exists.\nReplace existing file?"});
  sheet->PressFinish();
  EXPECT_TRUE(sheet->Ended());
}

TEST_F(WizardTest, CancelOnTheWelcomePageEndsWithoutAsking) {
  Start();
  sheet->PressCancel();
  EXPECT_TRUE(sheet->Ended());
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(WizardTest, CancelOnALaterPageAsksFirst) {
  struct Case {
    PromptAnswer answer;
    bool ended;
  };
  // Each case starts from a new sheet and an empty message list, so the count of one and Ended()
  // refer to that run only. Answering No keeps the wizard on the start page; Yes ends it.
  for (Case c : {Case{PromptAnswer::kNo, false}, Case{PromptAnswer::kYes, true}}) {
    sheet.reset();
    prompt.messages.clear();
    Start();
    sheet->PressNext();
    // The answer is queued before Cancel because the prompt takes its answer from this queue when
    // Cancel asks.
    prompt.answers.push_back(c.answer);
    sheet->PressCancel();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "Do you want to exit?");
    EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::kYesNo);
    EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kQuestion);
    EXPECT_EQ(sheet->Ended(), c.ended);
    if (!c.ended) {
      EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
    }
  }
}

// Clicks the real GTK buttons instead of calling the Press methods, so each button's signal wiring
// is tested too. PumpPending lets queued handlers run before each check.
TEST_F(WizardTest, EachButtonOfTheRowDoesItsOwnCommand) {
  Start();
  auto click = [&](const char* id) {
    gtk_button_clicked(GTK_BUTTON(sheet->Button(id)));
    PumpPending();
  };
  click("button_next");
  EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  click("button_back");
  EXPECT_EQ(sheet->ActiveIndex(), kWelcomePageIndex);
  click("button_help");
  // Help on the welcome page opens the welcome help file.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/wizardhelp/welcome.html"), std::string::npos) << opened[0];
  click("button_next");
  prompt.answers.push_back(PromptAnswer::kNo);
  click("button_cancel");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Do you want to exit?"});
  EXPECT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  // Still one: answering No to Cancel opened nothing further.
  EXPECT_EQ(opened.size(), 1u);
  // Jumps straight to the completion page, so Finish is sensitive without building a book.
  sheet->SetActivePage(kCompletePageIndex);
  click("button_finish");
  EXPECT_TRUE(sheet->Ended());
}

TEST_F(WizardTest, TheCloseBoxAsksLikeCancel) {
  Start();
  sheet->PressNext();
  prompt.answers.push_back(PromptAnswer::kNo);
  // Synthesises the delete event a window manager sends when the close box is clicked.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // The window is referenced because gdk_event_free drops the event's reference to it; without
  // this, the window would lose a reference it never gave.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(sheet->Window()))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Do you want to exit?"});
  EXPECT_FALSE(sheet->Ended());
  // The window is still shown, so the No answer kept the delete event from closing it.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(sheet->Window())));
}

// Sends a key press to the wizard's window as the keyboard would.
void PressKey(GtkWindow* window, guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
  event->key.keyval = keyval;
  // send_event marks the event as synthetic, the same way the delete test sends its event straight
  // to GTK.
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  // The default seat's keyboard is attached as the event's device, as a real key press carries
  // one.
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

TEST_F(WizardTest, EscapeLeavesTheWizardWhereItIs) {
  Start();
  for (int page : {kWelcomePageIndex, kStartPageIndex}) {
    SCOPED_TRACE(page);
    // The second pass first moves to the start page, where Cancel would ask; Escape must neither
    // ask nor move.
    if (page == kStartPageIndex) sheet->PressNext();
    PressKey(sheet->Window(), GDK_KEY_Escape);
    PumpPending();
    EXPECT_FALSE(sheet->Ended());
    EXPECT_EQ(sheet->ActiveIndex(), page);
    EXPECT_TRUE(prompt.messages.empty());
  }
}

TEST_F(WizardTest, HelpOpensThePageOfTheCurrentPage) {
  std::string folder = MakeFolder("book", {"index.html"});
  Start();
  NewProjectFrom(folder);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  sheet->PressHelp();
  // Three presses take the content page (step 2) through steps 3 and 4 to the security page (step
  // 5).
  for (int i = 0; i < 3; ++i) sheet->PressNext();
  ASSERT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
  // currentHelpPage follows the active page, so Help opens the page the author is on.
  EXPECT_EQ(app.currentHelpPage, "security");
  sheet->PressHelp();
  // One more press reaches the description page (step 6), whose help F1 then opens.
  sheet->PressNext();
  PressKey(sheet->Window(), GDK_KEY_F1);  // F1 is Help too
  ASSERT_EQ(opened.size(), 3u);
  const char* expected[] = {"/wizardhelp/content.html", "/wizardhelp/security.html",
                            "/wizardhelp/description.html"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(opened[i].rfind("file:///", 0), 0u) << opened[i];
    EXPECT_NE(opened[i].find(expected[i]), std::string::npos) << opened[i];
  }
}

TEST_F(WizardTest, EveryPageHasItsHelpFile) {
  Start();
  for (int i = 0; i < sheet->PageCount(); ++i) {
    // Each page's help name plus ".html" must exist under the wizard help folder.
    std::string page = app.WizardHelpFolder() + sheet->Page(i).HelpPage() + ".html";
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
  }
}

TEST_F(WizardTest, HelpWithoutItsPageDoesNothing) {
  Start();
  // A help folder that the test never creates: Help must then neither open anything nor show a
  // message.
  app.settings.helpFolderPath = File("nowhere/ebookhelp/");
  sheet->PressHelp();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(WizardTest, StartedWithAProjectOpensAtTheContentPage) {
  std::string folder = MakeFolder("book", {"index.html", "a.html", "b.html"});
  std::string project = MakeProjectFile("saved.ebp", folder);
  Start({project});
  EXPECT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_EQ(app.project.projectPath, project);
  EXPECT_EQ(app.project.title, "Saved Book");
  EXPECT_EQ(app.project.sourceValid, 1);
  // After the project is loaded, the start-up file flag and the command line are both cleared.
  EXPECT_FALSE(app.startedWithFile);
  EXPECT_TRUE(app.commandLine.empty());
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  // One row per HTML file of the folder, with index.html first.
  EXPECT_EQ(content.Rows().size(), 3u);
  EXPECT_EQ(content.Rows()[0][0], "index.html");
  EXPECT_TRUE(gtk_widget_get_sensitive(content.WidgetNamed("button_rescan")));
}

TEST_F(WizardTest, StartedWithSomethingElseOpensAnEmptyContentPage) {
  std::string notProject = File("notes.txt");
  WriteFileText(notProject, "not a project");
  Start({notProject});
  EXPECT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_TRUE(app.project.projectPath.empty());
  EXPECT_EQ(app.project.sourceValid, 0);
  // Loading the text file shows its own message; the wizard adds none of its own.
  EXPECT_EQ(prompt.messages.size(), 1u);  // the load's own message
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  EXPECT_TRUE(content.Rows().empty());
  EXPECT_FALSE(gtk_widget_get_sensitive(content.WidgetNamed("button_rescan")));
  // Cleared so that Messages() below holds only what Next shows.
  prompt.messages.clear();
  sheet->PressNext();
  // With no pages, Next refuses to leave the content page and says why.
  EXPECT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "No pages in the EBook.\nClick \"New Project...\" button to select a "
                            "folder with HTML files"});
}

TEST_F(WizardTest, AboutShowsTheVersionAndTheMakersLinkOnlyWhenThereIsOne) {
  // VersionLine fills a three-part version to four parts, keeps four parts as they are, and leaves
  // the number empty for non-numeric text.
  EXPECT_EQ(VersionLine("0.1.0"), "Version 0.1.0.0");
  EXPECT_EQ(VersionLine("2.3.4.5"), "Version 2.3.4.5");
  EXPECT_EQ(VersionLine("beta"), "Version ");
  Start();
  {
    CAboutDlg about(sheet->Window(), "");
    EXPECT_EQ(about.Text("label_program"), "Quillbind");
    EXPECT_EQ(about.Text("label_version"), VersionLine(QB_VERSION));
    // An empty maker URL gives no link widget at all.
    EXPECT_EQ(about.MakerLink(), nullptr);
  }
  CAboutDlg about(sheet->Window(), "https://maker.example/");
  ASSERT_NE(about.MakerLink(), nullptr);
  EXPECT_EQ(about.MakerLink()->Target(), "https://maker.example/");
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

TEST(WizardOpeningSizeTest, RememberedOrNaturalWithinTheWorkArea) {
  struct Case {
    int rememberedWidth, rememberedHeight, areaWidth, areaHeight;
    // nullopt means that no size is to be set and the window takes its natural size.
    std::optional<std::pair<int, int>> size;
  };
  // Natural size 740 x 500.
  const Case cases[] = {
      {0, 0, 1280, 1024, std::nullopt},            // its own size: nothing set
      {0, 0, 1024, 768, std::nullopt},             // fits a 1024x768 screen
      {0, 0, 640, 512, std::make_pair(624, 496)},  // 1280x1024 at scale 2
      {1000, 700, 1280, 1024, std::make_pair(1000, 700)},
      {1000, 700, 640, 512, std::make_pair(624, 496)},
      {740, 500, 1280, 1024, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WizardOpeningSize(740, 500, c.rememberedWidth, c.rememberedHeight, c.areaWidth,
                                c.areaHeight),
              c.size)
        << c.rememberedWidth << "x" << c.rememberedHeight << " on " << c.areaWidth << "x"
        << c.areaHeight;
  }
}

// The window at its own size fits a 1024x768 screen; it can be made as
// small as a 1280x1024 screen at a scale of 2 (640x512), where the page
// scrolls and the button row stays in the window; a size the author gives
// it is the size of the next run.
TEST_F(WizardTest, WindowFitsSmallScreensAndRemembersItsSize) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  NewProjectFrom(folder);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  GtkWidget* window = GTK_WIDGET(sheet->Window());
  EXPECT_TRUE(gtk_window_get_resizable(sheet->Window()));
  GtkRequisition minimum;
  GtkRequisition natural;
  // The natural size must fit 1024x768 less the margin, and the minimum must fit 640x512 less the
  // margin.
  gtk_widget_get_preferred_size(window, &minimum, &natural);
  EXPECT_LE(natural.width, 1024 - kWizardScreenMargin);
  EXPECT_LE(natural.height, 768 - kWizardScreenMargin);
  EXPECT_LE(minimum.width, 640 - kWizardScreenMargin);
  EXPECT_LE(minimum.height, 512 - kWizardScreenMargin);

  gtk_window_resize(sheet->Window(), 640 - kWizardScreenMargin, 512 - kWizardScreenMargin);
  // A resize reaches the allocation only after the window system answers, so the test pumps until
  // the width has shrunk.
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(window) <= 640; }));
  PumpPending();
  GtkAllocation next;
  gtk_widget_get_allocation(sheet->Button("button_next"), &next);
  int x = 0;
  int y = 0;
  // Translates the Next button's origin into window coordinates, so the checks below test that the
  // whole button lies inside the window.
  ASSERT_TRUE(gtk_widget_translate_coordinates(sheet->Button("button_next"), window, 0, 0, &x, &y));
  EXPECT_GE(x, 0);
  EXPECT_LE(x + next.width, gtk_widget_get_allocated_width(window));
  EXPECT_LE(y + next.height, gtk_widget_get_allocated_height(window));

  // Larger than its own size: the file list takes the room.
  int listBefore =
      gtk_widget_get_allocated_height(sheet->Page(kContentPageIndex).WidgetNamed("list_window"));
  // Grown beyond the natural size, the extra height must go to the file list: more than 300 pixels
  // of it.
  gtk_window_resize(sheet->Window(), 1100, 900);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_height(window) >= 880; }));
  PumpPending();
  EXPECT_GT(
      gtk_widget_get_allocated_height(sheet->Page(kContentPageIndex).WidgetNamed("list_window")),
      listBefore + 300);

  prompt.answers.push_back(PromptAnswer::kYes);  // Cancel asks on a later page
  sheet->PressCancel();
  ASSERT_TRUE(sheet->Ended());
  // Settings loaded again show the size that was saved when the wizard closed.
  CompilerSettings next_run = CompilerSettings::Load();
  EXPECT_EQ(next_run.wizardWidth, 1100);
  EXPECT_EQ(next_run.wizardHeight, 900);
  // The first sheet is destroyed before a new app and sheet are made with the loaded settings, as
  // in the next run.
  sheet.reset();
  CCompilerApp again;
  again.settings = next_run;
  CWizardSheet reopened(again);
  reopened.Show();
  PumpPending();
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(reopened.Window(), &width, &height);
  // Within the screen: at a scale of 2 a 1280x1024 screen has room for less.
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  // The remembered size is clipped to the work area less the margin, as WizardOpeningSize does.
  EXPECT_EQ(width, std::min(1100, area.width - kWizardScreenMargin));
  EXPECT_EQ(height, std::min(900, area.height - kWizardScreenMargin));
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

// The content page of a maximised wizard: the file list takes the room.
// Without a window manager (plain Xvfb) nobody answers the request to
// maximise; the window is then given the work area's size, which is what a
// window manager gives a maximised window.
TEST_F(WizardTest, MaximizedContentPageScreenshot) {
  std::string tree = File("doc/html");
  // Writes a generated documentation tree, so the list holds many files.
  WriteSphinxTree(tree);
  Start();
  NewProjectFrom(tree);
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  GtkWindow* window = sheet->Window();
  gtk_window_maximize(window);
  // The wait is kept short, since without a window manager the maximise request gets no answer.
  bool maximized = PumpUntil([&] { return gtk_window_is_maximized(window); }, 3);
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  if (!maximized) gtk_window_resize(window, area.width, area.height);
  // Allows 40 pixels below the work area's height for window decorations.
  ASSERT_TRUE(PumpUntil(
      [&] { return gtk_widget_get_allocated_height(GTK_WIDGET(window)) >= area.height - 40; }, 5))
      << gtk_widget_get_allocated_height(GTK_WIDGET(window));
  PumpPending();
  GtkWidget* list = sheet->Page(kContentPageIndex).WidgetNamed("list_window");
  EXPECT_GT(gtk_widget_get_allocated_height(list), area.height - 300);
  EXPECT_GT(gtk_widget_get_allocated_width(list), area.width - 500);
  // The file name records whether the window was maximised or only sized to the work area.
  EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(window), maximized ? "wizard-maximized-content.png"
                                                           : "wizard-screen-size-content.png"));
  // The maximised state is only saved when a window manager actually maximised the window.
  if (maximized) EXPECT_EQ(app.settings.wizardMaximized, 1);
}

}  // namespace
}  // namespace qb::test
