// The wizard's window as an author meets it: pages and their captions, the
// button row, Cancel, Escape, Help, About and the command-line start.
#include <gdk/gdkkeysyms.h>

#include "compiler/wizard/about_dialog.h"
#include "compiler/wizard/content_page.h"
#include "tests/wizard/wizard_harness.h"

namespace qb::test {
namespace {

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
  chooser.answers.push_back(folder);
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(sheet->ActiveIndex(), index);
    EXPECT_EQ(Title(), pages[index].title);
    EXPECT_EQ(Sensitive("button_back"), pages[index].back);
    EXPECT_EQ(Sensitive("button_next"), pages[index].next);
    EXPECT_EQ(Sensitive("button_finish"), pages[index].finish);
    sheet->PressNext();
  }
  // Next is not offered on the last page; pressing it does nothing.
  EXPECT_EQ(sheet->ActiveIndex(), 9);
  sheet->PressBack();
  EXPECT_EQ(sheet->ActiveIndex(), 8);
  // Building again asks before the e-book of the first build is replaced.
  sheet->PressNext();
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
  for (Case c : {Case{PromptAnswer::kNo, false}, Case{PromptAnswer::kYes, true}}) {
    sheet.reset();
    prompt.messages.clear();
    Start();
    sheet->PressNext();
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

TEST_F(WizardTest, TheCloseBoxAsksLikeCancel) {
  Start();
  sheet->PressNext();
  prompt.answers.push_back(PromptAnswer::kNo);
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(sheet->Window()))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Do you want to exit?"});
  EXPECT_FALSE(sheet->Ended());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(sheet->Window())));
}

// Sends a key press to the wizard's window as the keyboard would.
void PressKey(GtkWindow* window, guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
  event->key.keyval = keyval;
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

TEST_F(WizardTest, EscapeLeavesTheWizardWhereItIs) {
  Start();
  for (int page : {kWelcomePageIndex, kStartPageIndex}) {
    SCOPED_TRACE(page);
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
  for (int i = 0; i < 3; ++i) sheet->PressNext();
  ASSERT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
  EXPECT_EQ(app.currentPageId, 2015);
  sheet->PressHelp();
  sheet->PressNext();
  PressKey(sheet->Window(), GDK_KEY_F1);  // F1 is Help too
  ASSERT_EQ(opened.size(), 3u);
  const char* expected[] = {"/wizardhelp/2010.html", "/wizardhelp/2015.html",
                            "/wizardhelp/2016.html"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(opened[i].rfind("file:///", 0), 0u) << opened[i];
    EXPECT_NE(opened[i].find(expected[i]), std::string::npos) << opened[i];
  }
}

TEST_F(WizardTest, HelpWithoutItsPageDoesNothing) {
  Start();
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
  EXPECT_FALSE(app.startedWithFile);
  EXPECT_TRUE(app.commandLine.empty());
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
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
  EXPECT_EQ(prompt.messages.size(), 1u);  // the load's own message
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  EXPECT_TRUE(content.Rows().empty());
  EXPECT_FALSE(gtk_widget_get_sensitive(content.WidgetNamed("button_rescan")));
  prompt.messages.clear();
  sheet->PressNext();
  EXPECT_EQ(sheet->ActiveIndex(), kContentPageIndex);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "No pages in the EBook.\nClick \"New Project...\" button to select a "
                            "folder with HTML files"});
}

TEST_F(WizardTest, AboutShowsTheVersionAndTheMakersLinkOnlyWhenThereIsOne) {
  EXPECT_EQ(VersionLine("0.1.0"), "Version 0.1.0.0");
  EXPECT_EQ(VersionLine("2.3.4.5"), "Version 2.3.4.5");
  EXPECT_EQ(VersionLine("beta"), "Version ");
  Start();
  {
    CAboutDlg about(sheet->Window(), "");
    EXPECT_EQ(about.Text("label_program"), "Quillbind");
    EXPECT_EQ(about.Text("label_version"), VersionLine(QB_VERSION));
    EXPECT_EQ(about.MakerLink(), nullptr);
  }
  CAboutDlg about(sheet->Window(), "https://maker.example/");
  ASSERT_NE(about.MakerLink(), nullptr);
  EXPECT_EQ(about.MakerLink()->Target(), "https://maker.example/");
}

}  // namespace
}  // namespace qb::test
