// The wizard as a screen reader and a keyboard meet it: every control of
// every page and dialog has a name, no two controls shown together answer
// the same Alt key, the focus starts on the page's first control, Enter
// goes forward, and the content page's list works from the keyboard.
#include <gmock/gmock.h>

#include <cstring>

#include "compiler/wizard/about_dialog.h"
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/file_properties_dialog.h"
#include "tests/support/accessibility_walk.h"
#include "tests/wizard/wizard_harness.h"

namespace qb::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

void ExpectNamedAndApart(GtkWidget* window) {
  PumpPending();
  EXPECT_THAT(UnnamedControls(window), IsEmpty());
  EXPECT_THAT(MnemonicClashes(window), IsEmpty());
}

// The walk itself finds what it is there to find.
TEST_F(WizardTest, TheWalkFindsUnnamedControlsAndClashingKeys) {
  GtkBuilder* builder = gtk_builder_new_from_string(R"(<interface>
    <object class="GtkWindow" id="window"><child><object class="GtkBox"><property name="visible">True</property>
      <child><object class="GtkLabel"><property name="visible">True</property>
        <property name="label">_Name:</property><property name="use-underline">True</property>
        <property name="mnemonic-widget">named_entry</property></object></child>
      <child><object class="GtkEntry" id="named_entry"><property name="visible">True</property></object></child>
      <child><object class="GtkEntry" id="lonely_entry"><property name="visible">True</property></object></child>
      <child><object class="GtkButton" id="dots"><property name="label">...</property>
        <property name="visible">True</property></object></child>
      <child><object class="GtkButton" id="hidden"><property name="label">...</property></object></child>
      <child><object class="GtkCheckButton" id="check"><property name="label">_Next page</property>
        <property name="use-underline">True</property><property name="visible">True</property></object></child>
      <child><object class="GtkButton" id="next"><property name="label">_Next</property>
        <property name="use-underline">True</property><property name="visible">True</property></object></child>
    </object></child></object></interface>)",
                                                    -1);
  GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
  gtk_widget_show(window);
  PumpPending();
  EXPECT_THAT(UnnamedControls(window), ElementsAre("text GtkEntry #lonely_entry",
                                                   "push button GtkButton #dots named \"...\""));
  EXPECT_THAT(MnemonicClashes(window),
              ElementsAre("Alt+N: \"_Name:\" for GtkEntry #named_entry, \"_Next page\" for "
                          "GtkCheckButton #check, \"_Next\" for GtkButton #next"));
  gtk_widget_destroy(window);
  g_object_unref(builder);
}

TEST_F(WizardTest, EveryPageAndDialogNamesItsControlsAndKeepsItsKeysApart) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  chooser.answers.push_back(folder);
  GtkWidget* window = GTK_WIDGET(sheet->Window());
  for (int index = 0; index < sheet->PageCount(); ++index) {
    ASSERT_EQ(sheet->ActiveIndex(), index);
    SCOPED_TRACE(Title());
    ExpectNamedAndApart(window);
    if (index == kContentPageIndex) {
      auto& content = static_cast<CContentPage&>(sheet->ActivePage());
      content.SelectRows({0, 1});
      bool shown = false;
      content.runPropertiesDialog = [&](CFilePropertiesDlg& dialog) {
        SCOPED_TRACE("File Properties");
        gtk_widget_show(GTK_WIDGET(dialog.Dialog()));
        shown = PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog.Dialog())); });
        ExpectNamedAndApart(GTK_WIDGET(dialog.Dialog()));
        return false;
      };
      content.PressProperties();
      EXPECT_TRUE(shown);
    }
    sheet->PressNext();
  }
  SCOPED_TRACE("About");
  CAboutDlg about(sheet->Window(), "https://maker.example/");
  gtk_widget_show(GTK_WIDGET(about.Dialog()));
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(about.Dialog())); }));
  ExpectNamedAndApart(GTK_WIDGET(about.Dialog()));
}

// The widget with the keyboard focus, described for a failure message.
std::string Focused(GtkWindow* window) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr) return "nothing";
  const char* id = gtk_buildable_get_name(GTK_BUILDABLE(focus));
  return std::string(G_OBJECT_TYPE_NAME(focus)) + " #" + (id != nullptr ? id : "");
}

TEST_F(WizardTest, FocusStartsOnEachPagesFirstControl) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  chooser.answers.push_back(folder);
  // The welcome and completion pages have nothing to fill in: the focus is
  // on the way forward.
  const char* const first[] = {"GtkButton #button_next",     "GtkRadioButton #radio_create",
                               "GtkTreeView #file_list",     "GtkCheckButton #check_splash",
                               "GtkCheckButton #check_home", "GtkCheckButton #check_extract",
                               "GtkEntry #entry_title",      "GtkRadioButton #radio_normal",
                               "GtkEntry #ebook_path",       "GtkButton #button_finish"};
  for (int index = 0; index < sheet->PageCount(); ++index) {
    ASSERT_EQ(sheet->ActiveIndex(), index);
    EXPECT_EQ(Focused(sheet->Window()), first[index]) << Title();
    sheet->PressNext();
  }
  // A page that puts the focus somewhere itself keeps it there: with Open
  // Existing Project chosen, the start page's project path.
  sheet->SetActivePage(kStartPageIndex);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sheet->ActivePage().Object("radio_open")), TRUE);
  sheet->SetActivePage(kWelcomePageIndex);
  sheet->SetActivePage(kStartPageIndex);
  EXPECT_EQ(Focused(sheet->Window()), "GtkEntry #project_path");
}

TEST_F(WizardTest, EnterGoesForwardButNotInTheAboutTextNorOnAFocusedButton) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  chooser.answers.push_back(folder);
  SendKey(GDK_KEY_Return);
  ASSERT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  // From a radio button, a list, a check box and an entry alike.
  for (int expected : {kContentPageIndex, kInterfacePageIndex, kToolbarPageIndex,
                       kSecurityPageIndex, kDescriptionPageIndex}) {
    SendKey(GDK_KEY_KP_Enter);
    ASSERT_EQ(sheet->ActiveIndex(), expected) << Focused(sheet->Window());
  }
  // In the About text Enter is a new line.
  CWizardPage& page = sheet->ActivePage();
  gtk_widget_grab_focus(page.WidgetNamed("text_about"));
  TypeText("one");
  SendKey(GDK_KEY_Return);
  TypeText("two");
  EXPECT_EQ(sheet->ActiveIndex(), kDescriptionPageIndex);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(page.Object("text_about")));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  EXPECT_STREQ(text, "one\ntwo");
  g_free(text);
  // A focused push button presses itself: Back goes back.
  gtk_widget_grab_focus(sheet->Button("button_back"));
  SendKey(GDK_KEY_Return);
  EXPECT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
}

class ContentKeysTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (IsSkipped()) return;
    std::string folder = MakeFolder("book", {"index.html", "a.html", "b.html", "c.html"});
    Start();
    NewProjectFrom(folder);
    ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);
    ASSERT_EQ(gtk_window_get_focus(sheet->Window()), GTK_WIDGET(content().List()));
  }
  CContentPage& content() { return static_cast<CContentPage&>(sheet->ActivePage()); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : content().Rows()) names.push_back(row[0]);
    return names;
  }
  std::vector<std::string> IncludedCells() {
    std::vector<std::string> cells;
    for (const auto& row : content().Rows()) cells.push_back(row[1]);
    return cells;
  }
};

TEST_F(ContentKeysTest, SpaceTogglesIncludedAndCtrlArrowsMoveTheRows) {
  const std::vector<std::string> before = Names();
  ASSERT_EQ(before.size(), 4u);
  // The arrows move the cursor and select its row; Space on it leaves the
  // file out and takes it in again.
  SendKey(GDK_KEY_Down);
  SendKey(GDK_KEY_Down);
  ASSERT_THAT(content().SelectedRows(), ElementsAre(1u));
  const int searchable = app.project.files[1]->searchable;
  const int inSequence = app.project.files[1]->inSequence;
  SendKey(GDK_KEY_space);
  EXPECT_THAT(IncludedCells(), ElementsAre("*", " ", "*", "*"));
  EXPECT_EQ(app.project.files[1]->included, 0);
  // The other flags stay, as File Properties keeps them.
  EXPECT_EQ(app.project.files[1]->searchable, searchable);
  EXPECT_EQ(app.project.files[1]->inSequence, inSequence);
  SendKey(GDK_KEY_space);
  EXPECT_THAT(IncludedCells(), ElementsAre("*", "*", "*", "*"));
  // Ctrl+Down twice takes the row to the end, Ctrl+Up once back by one;
  // the selection and the cursor go with it.
  SendKey(GDK_KEY_Down, GDK_CONTROL_MASK);
  SendKey(GDK_KEY_Down, GDK_CONTROL_MASK);
  EXPECT_THAT(Names(), ElementsAre(before[0], before[2], before[3], before[1]));
  SendKey(GDK_KEY_Up, GDK_CONTROL_MASK);
  EXPECT_THAT(Names(), ElementsAre(before[0], before[2], before[1], before[3]));
  EXPECT_EQ(app.project.files[2]->name, before[1]);
  EXPECT_THAT(content().SelectedRows(), ElementsAre(2u));
  // A mixed selection is included as a whole first.
  app.project.files[3]->included = 0;
  SendKey(GDK_KEY_Down, GDK_SHIFT_MASK);
  ASSERT_THAT(content().SelectedRows(), ElementsAre(2u, 3u));
  SendKey(GDK_KEY_space);
  EXPECT_EQ(app.project.files[2]->included, 1);
  EXPECT_EQ(app.project.files[3]->included, 1);
  // The keys never reach the list's own meaning (Space selecting a row).
  EXPECT_THAT(content().SelectedRows(), ElementsAre(2u, 3u));
}

// The dark variant of the theme for one test, as GTK_THEME=Adwaita:dark or
// a desktop's dark style gives it.
class DarkThemeTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (IsSkipped()) return;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  void TearDown() override {
    if (HaveDisplay()) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
  }
  // "wizard_dark_<page>.png", with the screen's scale when it is not 1.
  void Shot(const std::string& page) {
    GtkWidget* window = GTK_WIDGET(sheet->Window());
    const int scale = gtk_widget_get_scale_factor(window);
    std::string name = "wizard_dark_" + page +
                       (scale != 1 ? "_scale" + std::to_string(scale) : std::string()) + ".png";
    EXPECT_TRUE(SaveScreenshot(window, name)) << name;
  }
};

// Brightness of a colour, 0 to 255.
int Brightness(uint32_t rgb) {
  return static_cast<int>((((rgb >> 16) & 0xff) * 3 + ((rgb >> 8) & 0xff) * 6 + (rgb & 0xff)) / 10);
}

TEST_F(DarkThemeTest, TheSidePictureStandsOnTheThemesColourWithoutLightBands) {
  std::string folder = MakeFolder("book", {"index.html", "two.html"});
  Start();
  Shot("welcome");
  NewProjectFrom(folder);
  Shot("content");
  GtkWidget* window = GTK_WIDGET(sheet->Window());
  GtkWidget* box = FindWidget(window, [](GtkWidget* widget) {
    return gtk_widget_get_mapped(widget) &&
           std::strcmp(gtk_widget_get_name(widget), "side_picture") == 0;
  });
  ASSERT_NE(box, nullptr);
  GtkWidget* image = gtk_bin_get_child(GTK_BIN(box));
  // Taller than the picture, so that there is a band above it.
  const int pictureHeight = gdk_pixbuf_get_height(gtk_image_get_pixbuf(GTK_IMAGE(image)));
  gtk_window_resize(GTK_WINDOW(window), gtk_widget_get_allocated_width(window),
                    gtk_widget_get_allocated_height(window) + 200);
  ASSERT_TRUE(
      PumpUntil([&] { return gtk_widget_get_allocated_height(box) > pictureHeight + 40; }, 5));
  // On a screen too small for the wizard at its scale the page scrolls,
  // and what lies where is not this test's to say.
  GtkScrolledWindow* scroller = GTK_SCROLLED_WINDOW(sheet->Button("page_scroller"));
  ASSERT_EQ(gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scroller)), 0)
      << "the screen is too small for the wizard at scale " << gtk_widget_get_scale_factor(window);
  cairo_surface_t* shown = DrawAfterNextPaint(window);
  ASSERT_NE(shown, nullptr);
  int boxX = 0, boxY = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(box, window, 0, 0, &boxX, &boxY));
  const int boxWidth = gtk_widget_get_allocated_width(box);
  const int bandHeight = (gtk_widget_get_allocated_height(box) - pictureHeight) / 2;
  ASSERT_GT(bandHeight, 10);
  // The band above the picture, and the page right of it (its margin).
  const uint32_t band = PixelAt(shown, boxX + boxWidth / 2, boxY + bandHeight / 2);
  const uint32_t page = PixelAt(shown, boxX + boxWidth + 6, boxY + bandHeight / 2);
  const uint32_t picture = PixelAt(shown, boxX + boxWidth / 2, boxY + bandHeight + 4);
  cairo_surface_destroy(shown);
  EXPECT_EQ(band, page);
  EXPECT_LT(Brightness(band), 100) << std::hex << band;
  EXPECT_NE(picture, band) << "the picture itself is drawn";
}

}  // namespace
}  // namespace qb::test
