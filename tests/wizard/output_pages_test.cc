// The appearance and output pages as an author goes through them: every
// check in its order, the default names, the build with its progress, the
// completion page, and the e-book that comes out.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <stdexcept>

#include "common/gtk/program_icon.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_dir.h"
#include "common/payload/update_store.h"
#include "common/platform/size_text.h"
#include "compiler/engine/compiler_settings.h"
#include "compiler/engine/entry_name.h"
#include "compiler/wizard/appearance_pages.h"
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/output_pages.h"
#include "tests/resources/icon_fixtures.h"
#include "tests/support/sphinx_tree.h"
#include "tests/wizard/wizard_harness.h"

namespace qb::test {
namespace {

// What an e-book holds, read back with the payload code.
struct BookContents {
  bool opened = false;
  Bytes stub;
  std::map<std::pair<uint16_t, uint16_t>, Bytes> items;
  EBookSettings settings;

  std::string Text(uint16_t id) const {
    auto found = items.find({kInfoGroup, id});
    if (found == items.end() || found->second.empty()) return "<none>";
    return std::string(found->second.begin(), found->second.end() - 1);
  }
};

BookContents ReadBook(const std::string& path) {
  BookContents book;
  CUpdateStore store;
  if (!store.Open(path, true).ok() || !store.HasPayload()) return book;
  book.opened = true;
  Bytes file = ReadFileBytes(path);
  book.stub.assign(file.begin(), file.begin() + store.PayloadBase());
  for (uint16_t type : {kContentGroup, kInfoGroup}) {
    for (uint32_t id = 1; id < 1000; ++id) {
      const CUpdateElem* item = store.Find(type, static_cast<uint16_t>(id));
      if (item == nullptr) continue;
      book.items[{type, static_cast<uint16_t>(id)}] =
          Bytes(item->Data(), item->Data() + item->size);
    }
  }
  const Bytes& record = book.items[{kInfoGroup, kInfoSettings}];
  book.settings.Decode(record.data(), record.size());
  return book;
}

class OutputTest : public WizardTest {
 protected:
  // From the welcome page to the page at index, with a new project over
  // folder.
  void GoTo(int index, const std::string& folder) {
    Start();
    NewProjectFrom(folder);
    while (sheet->ActiveIndex() < index) {
      int before = sheet->ActiveIndex();
      sheet->PressNext();
      ASSERT_GT(sheet->ActiveIndex(), before) << "stuck on page " << before;
    }
  }
  CWizardPage& Page() { return sheet->ActivePage(); }
  void Type(const char* id, const std::string& text) {
    GObject* control = Page().Object(id);
    GtkEntry* entry = GTK_IS_COMBO_BOX(control) ? GTK_ENTRY(gtk_bin_get_child(GTK_BIN(control)))
                                                : GTK_ENTRY(control);
    gtk_entry_set_text(entry, text.c_str());
  }
  // Types text into the entry id as a keyboard does: the entry takes the
  // focus, Ctrl+A selects what it holds, and each character arrives as a
  // key press and release through the window.
  void TypeKeys(const char* id, const std::string& text) {
    gtk_widget_grab_focus(Page().WidgetNamed(id));
    SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
    TypeText(text);
  }
  // Tab until the focus is on the control id of the page; false when Tab
  // never gets there.
  bool TabTo(const char* id) {
    GtkWidget* control = Page().WidgetNamed(id);
    for (int step = 0; step < 40; ++step) {
      if (gtk_window_get_focus(sheet->Window()) == control) return true;
      SendKey(GDK_KEY_Tab);
    }
    return false;
  }
  // An Alt key of the page, and what it should have done: a button that a
  // key activates is pressed once GTK's short press has been shown.
  void Alt(guint key, const std::function<bool()>& done) {
    SendKey(key, GDK_MOD1_MASK);
    EXPECT_TRUE(PumpUntil(done, 5)) << "Alt+" << gdk_keyval_name(key) << " on " << Title();
  }
  void AltNext() {
    const int before = sheet->ActiveIndex();
    Alt(GDK_KEY_n, [&] { return sheet->ActiveIndex() != before; });
  }
  // Whether the control id (or the entry of the combo box id) has the focus.
  bool Focused(const char* id) {
    GtkWidget* control = Page().WidgetNamed(id);
    if (GTK_IS_COMBO_BOX(control)) control = gtk_bin_get_child(GTK_BIN(control));
    return gtk_window_get_focus(sheet->Window()) == control;
  }
  std::string EntryText(const char* id) { return gtk_entry_get_text(GTK_ENTRY(Page().Object(id))); }
  void Tick(const char* id, bool on) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Page().Object(id)), on);
  }
  void Click(const char* id) { gtk_button_clicked(GTK_BUTTON(Page().Object(id))); }
  bool Check(const char* id) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Page().Object(id)));
  }
  std::string Label(const char* id) { return gtk_label_get_text(GTK_LABEL(Page().Object(id))); }
  void Shot(const std::string& name) {
    EXPECT_TRUE(SaveScreenshot(GTK_WIDGET(sheet->Window()), name)) << name;
  }
  std::string WriteIcon() {
    std::string path = File("art/book.ico");
    WriteFileBytes(path, MakeIco({IcoOf(PatternIcon(16, 8, 256, 1), 0),
                                  IcoOf(PatternIcon(32, 8, 256, 2), 0)}));
    return path;
  }
};

// Pixels of the 32x32 icon that an e-book shows as its window icon.
Bytes WindowIconRgba(const std::string& book) {
  GdkPixbuf* icon = LoadProgramIcon(book);
  if (icon == nullptr) return {};
  Bytes rgba;
  int channels = gdk_pixbuf_get_n_channels(icon);
  const guchar* pixels = gdk_pixbuf_get_pixels(icon);
  for (int y = 0; y < gdk_pixbuf_get_height(icon); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(icon); ++x) {
      const guchar* p = pixels + y * gdk_pixbuf_get_rowstride(icon) + x * channels;
      rgba.insert(rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
    }
  }
  g_object_unref(icon);
  return rgba;
}

TEST_F(OutputTest, TheWholeWizardOnTheSampleBook) {
  std::string icon = WriteIcon();
  std::filesystem::create_directories(File("out"));
  std::string settingsFile = File("config/Brindlewick Co./quillbind.ini");
  WriteSettings("LastIcon=" + File("art/earlier.ico") + "\n");
  Bytes settingsBefore = ReadFileBytes(settingsFile);
  GoTo(kContentPageIndex, QB_SAMPLE_BOOK);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  std::string second = app.project.files[1]->name;
  content.SelectRows({1});
  content.PressMoveDown();
  ASSERT_EQ(app.project.files[2]->name, second);
  sheet->PressNext();

  // Step 3: a custom icon.
  ASSERT_EQ(sheet->ActiveIndex(), kInterfacePageIndex);
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("icon_browse")));
  Tick("check_icon", true);
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("icon_browse")));
  chooser.answers.push_back(icon);
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(Page().Object("icon_path"))), File("art/earlier.ico"));
  Click("icon_browse");
  EXPECT_EQ(chooser.requests.back().initialPath, File("art/earlier.ico"));
  EXPECT_EQ(app.project.iconPath, icon);
  EXPECT_EQ(app.settings.lastIcon, icon);
  Shot("wizard_interface_page.png");
  sheet->PressNext();

  // Step 4: toolbar and window.
  ASSERT_EQ(sheet->ActiveIndex(), kToolbarPageIndex);
  Tick("check_print", true);
  Tick("check_stop", false);
  Tick("check_maximized", false);
  Type("combo_width", "800");
  Type("combo_height", "600");
  Shot("wizard_toolbar_page.png");
  sheet->PressNext();

  // Step 5: pages served from memory.
  ASSERT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
  Tick("check_extract", false);
  Shot("wizard_security_page.png");
  sheet->PressNext();

  // Step 6: the texts.
  ASSERT_EQ(sheet->ActiveIndex(), kDescriptionPageIndex);
  Type("entry_title", "Harbour Light");
  Type("entry_author", "A. Keeper");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(Page().Object("text_about"))),
                           "Tides and lamps.\nSecond line.", -1);
  Shot("wizard_description_page.png");
  sheet->PressNext();

  // Step 7: best compression.
  ASSERT_EQ(sheet->ActiveIndex(), kCompressionPageIndex);
  Tick("radio_best", true);
  Shot("wizard_compression_page.png");
  sheet->PressNext();

  // Step 8: the names proposed from the title, then chosen elsewhere.
  ASSERT_EQ(sheet->ActiveIndex(), kBuildPageIndex);
  std::string beside = std::filesystem::path(QB_SAMPLE_BOOK).parent_path().string();
  EXPECT_EQ(app.project.ebookPath, beside + "/Harbour Light");
  EXPECT_EQ(app.project.projectPath, beside + "/Harbour Light.ebp");
  std::string book = File("out/Harbour Light");
  std::string project = File("out/harbour.ebp");
  chooser.answers.push_back(book);
  Click("ebook_browse");
  chooser.answers.push_back(project);
  Click("project_browse");
  EXPECT_EQ(chooser.requests.back().filters.at(0).name, "EBook Project Files (*.ebp)");
  EXPECT_TRUE(chooser.requests[chooser.requests.size() - 2].filters.empty());
  Tick("check_save", true);
  Shot("wizard_build_page.png");
  sheet->PressNext();

  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(started, std::vector<std::string>{book});
  EXPECT_EQ(Label("heading"), "Congratulations!");
  EXPECT_EQ(Label("subheading"), "Your EBook has been successfully compiled.");
  EXPECT_EQ(Label("size_before"), SizeText(app.project.sizeBefore));
  EXPECT_EQ(Label("size_after"), SizeText(std::filesystem::file_size(book)));
  EXPECT_NE(Label("size_after").find(" KB ("), std::string::npos) << Label("size_after");
  EXPECT_GT(app.project.sizeBefore, 10000u);
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("button_run")));
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("project_path")));
  EXPECT_EQ(gtk_progress_bar_get_fraction(
                GTK_PROGRESS_BAR(sheet->Page(kBuildPageIndex).Object("progress"))),
            1.0);
  Shot("wizard_complete_page.png");

  BookContents built = ReadBook(book);
  ASSERT_TRUE(built.opened);
  EXPECT_EQ(built.settings.btnPrint, 1u);
  EXPECT_EQ(built.settings.btnStop, 0u);
  EXPECT_EQ(built.settings.btnHome, 1u);
  EXPECT_EQ(built.settings.startMaximized, 0u);
  EXPECT_EQ(built.settings.windowWidth, 800u);
  EXPECT_EQ(built.settings.windowHeight, 600u);
  EXPECT_EQ(built.settings.extractFromMemory, 0u);
  EXPECT_EQ(built.Text(kInfoTitle), "Harbour Light");
  EXPECT_EQ(built.Text(kInfoAuthor), "A. Keeper");
  EXPECT_EQ(built.Text(kInfoAboutText), "Tides and lamps.\nSecond line.");
  Bytes builtIcon = ExpectedRgba(PatternIcon(32, 8, 256, 2));
  EXPECT_EQ(WindowIconRgba(book), builtIcon);
  EXPECT_EQ(WindowIconRgba(book), ExpectedRgba(PatternIcon(32, 8, 256, 2)));

  // The saved project builds the same e-book with the command-line builder.
  std::string again = File("out/again");
  std::string command =
      std::string("'") + QB_BUILD_TOOL + "' -q -o '" + again + "' '" + project + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  BookContents rebuilt = ReadBook(again);
  ASSERT_TRUE(rebuilt.opened);
  EXPECT_TRUE(rebuilt.stub == built.stub) << "the stubs (with the icon) differ";
  for (BookContents* b : {&built, &rebuilt}) {
    b->settings.buildTimeLow = b->settings.buildTimeHigh = 0;
    b->items.erase({kInfoGroup, kInfoBuildDate});
    b->items.erase({kInfoGroup, kInfoSettings});
  }
  EXPECT_EQ(rebuilt.settings.Encode(), built.settings.Encode());
  EXPECT_EQ(rebuilt.items.size(), built.items.size());
  EXPECT_TRUE(rebuilt.items == built.items) << "the payloads differ";

  // What the author chose is in the settings file for the next run.
  CompilerSettings next = CompilerSettings::Load();
  EXPECT_EQ(next.lastIcon, icon);
  EXPECT_EQ(next.lastSourceFolder, app.settings.lastSourceFolder);
  EXPECT_EQ(next.lastProjectFile, app.project.lastProjectFile);
  EXPECT_EQ(next.lastEBook, app.settings.lastEBook);
  EXPECT_NE(ReadFileBytes(settingsFile), settingsBefore);

  // New Project... starts over with the project kept.
  static_cast<CCompletePage&>(sheet->ActivePage()).PressNewProject();
  EXPECT_EQ(sheet->ActiveIndex(), kWelcomePageIndex);
  EXPECT_EQ(app.project.title, "Harbour Light");
}

// The author's hands stay on the keyboard from the welcome page to the
// built e-book: Enter, Tab, Space, the arrows and the Alt keys of the
// labels, each sent to the window as a key press.
TEST_F(OutputTest, TheKeyboardAloneTakesTheSampleBookToABuiltEBook) {
  std::string icon = WriteIcon();
  std::filesystem::create_directories(File("out"));
  Start();
  chooser.answers.push_back(QB_SAMPLE_BOOK);
  SendKey(GDK_KEY_Return);  // Welcome: Next has the focus
  ASSERT_EQ(sheet->ActiveIndex(), kStartPageIndex);
  SendKey(GDK_KEY_Return);  // Create New Project is chosen; the folder is asked for
  ASSERT_EQ(sheet->ActiveIndex(), kContentPageIndex);

  // Step 2: the second file goes one down and is left out of the book.
  const std::string second = app.project.files[1]->name;
  SendKey(GDK_KEY_Down);
  SendKey(GDK_KEY_Down);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  ASSERT_EQ(content.SelectedRows(), std::vector<size_t>{1});
  SendKey(GDK_KEY_Down, GDK_CONTROL_MASK);
  ASSERT_EQ(app.project.files[2]->name, second);
  SendKey(GDK_KEY_space);
  EXPECT_EQ(app.project.files[2]->included, 0);
  SendKey(GDK_KEY_Return);

  // Step 3: a custom icon, through its browse button.
  ASSERT_EQ(sheet->ActiveIndex(), kInterfacePageIndex);
  Alt(GDK_KEY_i, [&] { return Check("check_icon"); });
  ASSERT_TRUE(TabTo("icon_browse"));
  chooser.answers.push_back(icon);
  SendKey(GDK_KEY_Return);  // on a focused button, Enter presses it
  EXPECT_EQ(app.project.iconPath, icon);
  AltNext();

  // Step 4: Alt+N is Next here too; the sizes typed into their boxes.
  ASSERT_EQ(sheet->ActiveIndex(), kToolbarPageIndex);
  Alt(GDK_KEY_p, [&] { return Check("check_print"); });
  Alt(GDK_KEY_s, [&] { return !Check("check_stop"); });
  // Start Maximized off, which enables the sizes.
  Alt(GDK_KEY_z, [&] { return !Check("check_maximized"); });
  Alt(GDK_KEY_d, [&] { return Focused("combo_width"); });
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
  TypeText("800");
  Alt(GDK_KEY_g, [&] { return Focused("combo_height"); });
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
  TypeText("600");
  AltNext();

  // Step 5: Extract From Memory has the focus; Space clears it.
  ASSERT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
  SendKey(GDK_KEY_space);
  SendKey(GDK_KEY_Return);

  // Step 6: the title has the focus; the About text takes Enter as a new
  // line, so Alt+N leaves it.
  ASSERT_EQ(sheet->ActiveIndex(), kDescriptionPageIndex);
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
  TypeText("Harbour Light");
  Alt(GDK_KEY_a, [&] { return Focused("entry_author"); });
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
  TypeText("A. Keeper");
  Alt(GDK_KEY_o, [&] { return Focused("text_about"); });
  TypeText("Tides and lamps.");
  SendKey(GDK_KEY_Return);
  TypeText("Second line.");
  ASSERT_EQ(sheet->ActiveIndex(), kDescriptionPageIndex);
  AltNext();

  // Step 7: best compression.
  ASSERT_EQ(sheet->ActiveIndex(), kCompressionPageIndex);
  Alt(GDK_KEY_e, [&] { return Check("radio_best"); });
  SendKey(GDK_KEY_Return);

  // Step 8: the names typed, the project saved, and Enter builds.
  ASSERT_EQ(sheet->ActiveIndex(), kBuildPageIndex);
  std::string book = File("out/Harbour Light");
  std::string project = File("out/harbour.ebp");
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);  // the e-book's name has the focus
  TypeText(book);
  Alt(GDK_KEY_p, [&] { return Focused("project_path"); });
  SendKey(GDK_KEY_a, GDK_CONTROL_MASK);
  TypeText(project);
  Alt(GDK_KEY_s, [&] { return Check("check_save"); });
  SendKey(GDK_KEY_Return);

  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex) << testing::PrintToString(Messages());
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(chooser.requests.size(), 2u);  // the folder and the icon
  EXPECT_EQ(started, std::vector<std::string>{book});
  BookContents built = ReadBook(book);
  ASSERT_TRUE(built.opened);
  EXPECT_EQ(built.Text(kInfoTitle), "Harbour Light");
  EXPECT_EQ(built.Text(kInfoAuthor), "A. Keeper");
  EXPECT_EQ(built.Text(kInfoAboutText), "Tides and lamps.\nSecond line.");
  EXPECT_EQ(built.settings.btnPrint, 1u);
  EXPECT_EQ(built.settings.btnStop, 0u);
  EXPECT_EQ(built.settings.startMaximized, 0u);
  EXPECT_EQ(built.settings.windowWidth, 800u);
  EXPECT_EQ(built.settings.windowHeight, 600u);
  EXPECT_EQ(built.settings.extractFromMemory, 0u);
  EXPECT_EQ(WindowIconRgba(book), ExpectedRgba(PatternIcon(32, 8, 256, 2)));
  EXPECT_TRUE(std::filesystem::exists(project));
  EXPECT_EQ(app.project.compression, 3);
  EXPECT_EQ(app.project.files[2]->name, second);
  EXPECT_EQ(app.project.files[2]->included, 0);

  // Enter on the last page is Finish.
  SendKey(GDK_KEY_Return);
  EXPECT_TRUE(sheet->Ended());
}

TEST(WindowSizeTest, TextsTable) {
  struct Case {
    const char* text;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {" ", 0, nullptr},
      {"768", 768, nullptr},
      {"1024", 1024, nullptr},
      {"0", 0, nullptr},
      {"", 0, nullptr},
      {"0800", 800, nullptr},
      {"1025", 0, kRangeMessage},
      {"99999999999", 0, kRangeMessage},
      {"12a", 0, kNumberMessage},
      {"-5", 0, kNumberMessage},
      {"800 ", 0, kNumberMessage},
      {"8.5", 0, kNumberMessage},
      {"  ", 0, kNumberMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    WindowSizeCheck check = CheckWindowSize(c.text);
    EXPECT_EQ(check.value, c.value);
    EXPECT_STREQ(check.message, c.message);
  }
}

TEST_F(OutputTest, WidthAndHeightChecksOnThePage) {
  std::string folder = MakeFolder("book", {"index.html"});
  GoTo(kToolbarPageIndex, folder);
  // New projects start maximized, which disables the size boxes.
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("combo_width")));
  Tick("check_maximized", false);
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("combo_width")));
  struct Case {
    const char* width;
    const char* height;
    const char* message;  // null: the wizard moves on
    const char* focus;
  };
  const Case cases[] = {
      {" ", "768", nullptr, nullptr},
      {"1025", "x", kRangeMessage, "combo_width"},  // the height is not looked at
      {"0", " ", nullptr, nullptr},
      {"12a", " ", kNumberMessage, "combo_width"},
      {"-5", " ", kNumberMessage, "combo_width"},
      {"800", "800 ", kNumberMessage, "combo_height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + "/" + c.height);
    if (sheet->ActiveIndex() != kToolbarPageIndex) sheet->PressBack();
    prompt.messages.clear();
    Type("combo_width", c.width);
    Type("combo_height", c.height);
    sheet->PressNext();
    if (c.message == nullptr) {
      EXPECT_EQ(sheet->ActiveIndex(), kSecurityPageIndex);
      EXPECT_TRUE(prompt.messages.empty());
    } else {
      EXPECT_EQ(sheet->ActiveIndex(), kToolbarPageIndex);
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
      GtkWidget* entry = gtk_bin_get_child(GTK_BIN(Page().Object(c.focus)));
      EXPECT_EQ(gtk_window_get_focus(sheet->Window()), entry);
    }
  }
  EXPECT_EQ(app.project.windowWidth, 0);
  EXPECT_EQ(app.project.windowHeight, 0);
  sheet->PressBack();
  Type("combo_width", " ");
  Type("combo_height", "768");
  sheet->PressNext();
  EXPECT_EQ(app.project.windowWidth, 0);
  EXPECT_EQ(app.project.windowHeight, 768);
  // Maximized: the boxes are disabled, yet checked on Back.
  sheet->PressBack();
  Tick("check_maximized", true);
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("combo_width")));
  Type("combo_width", "abc");
  prompt.messages.clear();
  sheet->PressBack();
  EXPECT_EQ(Messages(), std::vector<std::string>{kNumberMessage});
  // Remove Toolbar disables the nine buttons but Full Screen and Print.
  Tick("check_remove_toolbar", true);
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("check_home")));
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("check_exit")));
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("check_print")));
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("check_full_screen")));
  GtkComboBox* combo = GTK_COMBO_BOX(Page().Object("combo_width"));
  EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_combo_box_get_model(combo), nullptr), 18);
}

TEST_F(OutputTest, SplashAndIconPathChecksInOrder) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::string picture = File("art/splash.bmp");
  WriteFileText(picture, "BM");
  GoTo(kInterfacePageIndex, folder);
  struct Case {
    bool useSplash;
    std::string splash;
    bool useIcon;
    std::string icon;
    const char* message;
  };
  const Case cases[] = {
      {true, "", true, "", "Please indicate path of splash file."},
      {true, File("gone/s.bmp"), false, "", "Invalid folder indicated in Splash Screen File box."},
      {true, File("art/none.bmp"), false, "", "Wrong path indicated for splash file."},
      {true, picture, true, "", "Please indicate path of custom icon."},
      {false, "", true, File("gone/i.ico"), "Invalid folder indicated in Custom Icon File box."},
      {false, "", true, File("art/none.ico"), "Invalid path indicated in Custom Icon File box."},
      {false, File("gone/s.bmp"), false, File("gone/i.ico"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message != nullptr ? c.message : "passes");
    for (bool back : {true, false}) {
      if (sheet->ActiveIndex() != kInterfacePageIndex) sheet->SetActivePage(kInterfacePageIndex);
      prompt.messages.clear();
      Tick("check_splash", c.useSplash);
      Type("splash_path", c.splash);
      Tick("check_icon", c.useIcon);
      Type("icon_path", c.icon);
      if (back) {
        sheet->PressBack();
      } else {
        sheet->PressNext();
      }
      if (c.message != nullptr) {
        EXPECT_EQ(sheet->ActiveIndex(), kInterfacePageIndex);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
      } else {
        EXPECT_NE(sheet->ActiveIndex(), kInterfacePageIndex);
        EXPECT_TRUE(prompt.messages.empty());
      }
    }
  }
}

TEST_F(OutputTest, ATextFileIsNoIcon) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::string text = File("art/notes.ico");
  WriteFileText(text, "just words");
  GoTo(kInterfacePageIndex, folder);
  Tick("check_icon", true);
  chooser.answers.push_back(text);
  Click("icon_browse");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text,
            "Invalid icon file format\n" + text + "\nPlease choose another file!");
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kWarning);
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(Page().Object("icon_path"))), std::string());
  EXPECT_TRUE(app.project.iconPath.empty());
  EXPECT_TRUE(app.settings.lastIcon.empty());
  prompt.messages.clear();
  sheet->PressNext();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please indicate path of custom icon."});
  // The browse starts from the last icon and offers every kind of picture.
  EXPECT_EQ(chooser.requests.back().initialPath, "");
  EXPECT_EQ(chooser.requests.back().filters.at(0).name, "Pictures (PNG, JPEG, SVG, BMP, ICO)");
  for (const char* pattern : {"*.png", "*.jpg", "*.svg", "*.bmp", "*.ico", "*.PNG"}) {
    const auto& patterns = chooser.requests.back().filters.at(0).patterns;
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), pattern), patterns.end()) << pattern;
  }
}

TEST_F(OutputTest, WordDocumentsWarnWhenExtractionIsCleared) {
  for (bool word : {false, true}) {
    SCOPED_TRACE(word);
    sheet.reset();
    prompt.messages.clear();
    std::string folder = MakeFolder(word ? "withword" : "noword",
                                    {"index.html", word ? "letter.DOC" : "letter.txt"});
    GoTo(kSecurityPageIndex, folder);
    Tick("check_extract", false);
    if (word) {
      EXPECT_EQ(Messages(), std::vector<std::string>{
                                "Attention! Your EBook will not display Microsoft Word documents "
                                "if you clear this check box"});
    } else {
      EXPECT_TRUE(prompt.messages.empty());
    }
    EXPECT_EQ(app.project.extractFromMemory, 0);
  }
}

// A documentation folder under a folder the author cannot write, through
// the real window as a new author meets it: the title from the home page,
// the author from the user's name, Order by Links on the file list, and the
// book proposed beside the folder.
TEST_F(OutputTest, ANewProjectStartsFromTheFolderAndTheUser) {
  std::string tree = File("doc/pyrite/html");
  WriteSphinxTree(tree);
  GoTo(kContentPageIndex, tree);
  auto& content = static_cast<CContentPage&>(sheet->Page(kContentPageIndex));
  // The scan's start values: style sheets, scripts and pictures are in the
  // book, but neither pages nor searched.
  std::vector<std::string> pages;
  for (const auto& row : content.Rows()) {
    bool resource = std::find(SphinxResources().begin(), SphinxResources().end(), row[0]) !=
                    SphinxResources().end();
    EXPECT_EQ(row[1], "*") << row[0];
    EXPECT_EQ(row[2], resource ? " " : "*") << row[0];
  }
  for (const auto& piece : app.project.files) {
    bool resource = std::find(SphinxResources().begin(), SphinxResources().end(),
                              ShownName(piece->name)) != SphinxResources().end();
    EXPECT_EQ(piece->inSequence, resource ? 0 : 1) << piece->name;
  }
  ASSERT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("button_order_links")));
  Click("button_order_links");
  for (const auto& piece : app.project.files) {
    if (piece->inSequence != 0) pages.push_back(ShownName(piece->name));
  }
  EXPECT_EQ(pages, SphinxReadingOrder());
  // The list shows the new order, with "/" between folders.
  std::vector<std::vector<std::string>> rows = content.Rows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "index.html");
  EXPECT_EQ(rows[1][0], "start.html");
  EXPECT_EQ(rows[2][0], "guide/index.html");

  while (sheet->ActiveIndex() < kDescriptionPageIndex) sheet->PressNext();
  std::string user = g_get_real_name();
  if (user == "Unknown") user = g_get_user_name();
  EXPECT_EQ(EntryText("entry_title"), kSphinxTitleShown);
  EXPECT_EQ(EntryText("entry_author"), user);
  EXPECT_EQ(EntryText("entry_copyright"), CopyrightLine(std::time(nullptr), user));
  for (const char* id : {"entry_title", "entry_author", "entry_copyright", "entry_url"}) {
    EXPECT_EQ(EntryText(id).find("Brindlewick"), std::string::npos) << id;
  }

  while (sheet->ActiveIndex() < kBuildPageIndex) sheet->PressNext();
  // "Pyrite & Friends 2.1 documentation" up to its first ".".
  EXPECT_EQ(EntryText("ebook_path"), File("doc/pyrite/Pyrite & Friends 2"));
  EXPECT_EQ(EntryText("project_path"), File("doc/pyrite/Pyrite & Friends 2.ebp"));
  EXPECT_NE(EntryText("ebook_path").rfind(tree + "/", 0), 0u);
}

TEST(DefaultNamesTest, Table) {
  struct Case {
    std::string folder;
    std::string title;
    std::string ebook;
  };
  // The book goes beside the source folder, into its parent.
  TempDir dir;
  std::string docs = dir.File("usr/share/doc/pyrite/html");
  std::filesystem::create_directories(docs);
  std::string parent = dir.File("usr/share/doc/pyrite");
  const Case cases[] = {
      {"/books/src", "My Book: Part 1", "/books/My Book"},
      {"/books/src/", "My Book: Part 1", "/books/My Book"},
      {"/books/src", ".. Guide", "/books/ Guide"},
      {"/books/src", ",./:;\\", "/books/EBook"},
      {"/books/src", "", "/books/EBook"},
      {"/src", "Plain", "/Plain"},
      {"", "Plain", "Plain"},
      // A title that names the source folder itself.
      {docs, "html", parent + "/html.ebook"},
      {docs, "Pyrite", parent + "/Pyrite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EBookProject project;
    project.sourceFolder = c.folder;
    project.title = c.title;
    ApplyDefaultNames(project);
    EXPECT_EQ(project.ebookPath, c.ebook);
    EXPECT_EQ(project.projectPath, c.ebook + ".ebp");
    EXPECT_EQ(project.lastProjectFile, project.projectPath);
  }
  EXPECT_EQ(ProjectPathFor("/out/book"), "/out/book.ebp");
  EXPECT_EQ(ProjectPathFor(""), "");
}

TEST_F(OutputTest, ProjectSettingsChecksInOrder) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::filesystem::create_directories(File("out"));
  WriteFileText(File("out/old.ebp"), "old project");
  WriteFileText(File("out/old"), "old book");
  struct Case {
    bool save;
    std::string project;
    std::string ebook;
    std::vector<PromptAnswer> answers;
    std::vector<std::string> messages;
    bool built;
  };
  const std::string replace = "\nThis file already exists.\nReplace existing file?";
  const Case cases[] = {
      {true, "", File("out/new"), {}, {"Please indicate path of EBook project."}, false},
      {true,
       File("gone/p.ebp"),
       File("out/new"),
       {},
       {"Wrong folder indicated in EBook Project Name box."},
       false},
      {true,
       File("out/old.ebp"),
       File("out/new"),
       {PromptAnswer::kNo},
       {File("out/old.ebp") + replace},
       false},
      {false, "", "", {}, {"Please indicate path of EBook."}, false},
      {false,
       "",
       File("gone/book"),
       {},
       {"Invalid folder indicated in EBook File Name box."},
       false},
      {false, "", File("out/old"), {PromptAnswer::kNo}, {File("out/old") + replace}, false},
      {true,
       File("out/old.ebp"),
       File("out/old"),
       {PromptAnswer::kYes, PromptAnswer::kYes},
       {File("out/old.ebp") + replace, File("out/old") + replace},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages.front());
    sheet.reset();
    prompt.messages.clear();
    GoTo(kBuildPageIndex, folder);
    Tick("check_run", false);
    Tick("check_save", c.save);
    Type("project_path", c.project);
    Type("ebook_path", c.ebook);
    for (PromptAnswer a : c.answers) prompt.answers.push_back(a);
    sheet->PressNext();
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(sheet->ActiveIndex(), c.built ? kCompletePageIndex : kBuildPageIndex);
  }
  // The last case replaced both files: the project is a project now.
  EXPECT_NE(ReadFileBytes(File("out/old.ebp")), StringBytes("old project"));
  EXPECT_TRUE(ReadBook(File("out/old")).opened);
  EXPECT_TRUE(started.empty());
}

// Names typed into the boxes are the author's choice, as browsed ones are:
// ticking Save Project afterwards (which refreshes the page) keeps them, and
// the book and the project go where the author typed.
TEST_F(OutputTest, TypedNamesStayThroughTheRefreshAndAreWhereTheBookGoes) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::filesystem::create_directories(File("out"));
  GoTo(kBuildPageIndex, folder);
  // Beside the folder, named after its home page's title ("index.html").
  ASSERT_EQ(app.project.ebookPath, File("index"));
  Tick("check_run", false);
  TypeKeys("ebook_path", File("out/Guide"));
  TypeKeys("project_path", File("out/guide.ebp"));
  ASSERT_EQ(EntryText("ebook_path"), File("out/Guide"));
  Tick("check_save", true);
  EXPECT_EQ(EntryText("ebook_path"), File("out/Guide"));
  EXPECT_EQ(EntryText("project_path"), File("out/guide.ebp"));
  gtk_button_clicked(GTK_BUTTON(sheet->Button("button_next")));
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex) << testing::PrintToString(Messages());
  EXPECT_TRUE(ReadBook(File("out/Guide")).opened);
  EXPECT_TRUE(std::filesystem::exists(File("out/guide.ebp")));
  EXPECT_FALSE(std::filesystem::exists(File("index")));
  EXPECT_FALSE(std::filesystem::exists(File("index.ebp")));
}

// A folder that takes no new file is found out before anything is packed:
// one message naming the file and the reason, and the author stays on the
// page.
TEST_F(OutputTest, AnOutputFolderThatCannotBeWrittenIsSaidOnceBeforeTheBuild) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::filesystem::create_directories(File("out"));
  struct Case {
    bool save;
    std::string project;
    std::string ebook;
    std::string message;
  };
  const std::string denied = std::strerror(EACCES);
  const Case cases[] = {
      {false, "", "/sys/x", "Cannot create EBook file /sys/x: " + denied},
      {true, "/sys/x.ebp", File("out/book"),
       "Cannot create EBook project file /sys/x.ebp: " + denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sheet.reset();
    prompt.messages.clear();
    GoTo(kBuildPageIndex, folder);
    Tick("check_run", false);
    Tick("check_save", c.save);
    Type("project_path", c.project);
    Type("ebook_path", c.ebook);
    sheet->PressNext();
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(sheet->ActiveIndex(), kBuildPageIndex);
    EXPECT_EQ(Label("status_text"), "");
    EXPECT_EQ(app.project.sizeBefore, 0u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(File("out")));
}

// A book its file cannot take (past the file size limit): the message says
// what failed to be written and why, the wizard reaches "Compilation
// failed.", and neither the limit's signal nor a temporary file is left.
TEST_F(OutputTest, AWriteThatFailsIsReportedAsAWrite) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::string noise;
  for (uint32_t x = 7; noise.size() < 3000000; x = x * 1103515245u + 12345u) {
    noise += static_cast<char>(x >> 24);
  }
  WriteFileText(folder + "/noise.bin", noise);
  std::filesystem::create_directories(File("out"));
  WriteFileText(File("out/book"), "the old book");
  GoTo(kBuildPageIndex, folder);
  Tick("check_run", false);
  Type("ebook_path", File("out/book"));
  prompt.answers.push_back(PromptAnswer::kYes);  // replace the old book
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 2000 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  sheet->PressNext();
  setrlimit(RLIMIT_FSIZE, &before);
  ASSERT_EQ(prompt.messages.size(), 3u) << testing::PrintToString(Messages());
  EXPECT_EQ(prompt.messages[1].text,
            "Cannot write EBook file " + File("out/book") + ": " + std::strerror(EFBIG));
  EXPECT_EQ(prompt.messages[2].text, "EBook " + File("out/book") + " is not created!");
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  EXPECT_EQ(Label("heading"), "Compilation failed.");
  EXPECT_EQ(ReadFileBytes(File("out/book")), StringBytes("the old book"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(File("out"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"book"});
}

// A fault from inside the build (here thrown after the second file is
// written) ends the build with its message on "Compilation failed.", and
// one from behind any other button becomes a message: neither reaches GTK,
// which would end the wizard with the author's project.
TEST_F(OutputTest, ExceptionsEndAtTheWizardsEdge) {
  std::string folder = MakeFolder("book", {"index.html", "two.html", "three.html"});
  std::filesystem::create_directories(File("out"));
  GoTo(kBuildPageIndex, folder);
  Tick("check_run", false);
  Type("ebook_path", File("out/book"));
  app.entryWritten = [](size_t entry) {
    if (entry == 1) throw std::logic_error("payload: the writer failed");
  };
  gtk_button_clicked(GTK_BUTTON(sheet->Button("button_next")));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Cannot save EBook file:\npayload: the writer failed",
                                      "EBook " + File("out/book") + " is not created!"}));
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  EXPECT_EQ(Label("heading"), "Compilation failed.");
  EXPECT_TRUE(std::filesystem::is_empty(File("out")));

  // Back on the settings page, a file dialog that fails.
  struct FailingChooser : FileChooser {
    std::optional<std::string> Choose(const FileDialogRequest&) override {
      throw std::runtime_error("the file dialog failed");
    }
  } failing;
  prompt.messages.clear();
  gtk_button_clicked(GTK_BUTTON(sheet->Button("button_back")));
  ASSERT_EQ(sheet->ActiveIndex(), kBuildPageIndex);
  {
    ScopedFileChooser scope(&failing);
    Click("ebook_browse");
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Quillbind could not finish this action:\nthe file dialog failed"});
  EXPECT_EQ(prompt.messages.back().icon, PromptIcon::kError);
  // The wizard goes on: the build runs again and succeeds.
  app.entryWritten = nullptr;
  prompt.messages.clear();
  prompt.answers.push_back(PromptAnswer::kYes);
  gtk_button_clicked(GTK_BUTTON(sheet->Button("button_next")));
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex) << testing::PrintToString(Messages());
  EXPECT_EQ(Label("heading"), "Congratulations!");
}

// A file gone after the scan, or swapped for a FIFO (which is never opened
// to wait for a writer), fails the build at once with its name.
TEST_F(OutputTest, AFailedBuildReachesCompilationFailed) {
  struct Case {
    const char* name;
    bool fifo;
    const char* why;
  } cases[] = {{"gone after the scan", false, "No such file or directory"},
               {"a FIFO after the scan", true, "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.reset();
    std::filesystem::remove_all(File("book"));
    std::filesystem::remove_all(File("out"));
    Start();
    prompt.messages.clear();
    std::string folder = MakeFolder("book", {"index.html", "two.html"});
    std::filesystem::create_directories(File("out"));
    GoTo(kBuildPageIndex, folder);
    std::filesystem::remove(folder + "/two.html");
    if (c.fifo) ASSERT_EQ(mkfifo((folder + "/two.html").c_str(), 0600), 0);
    Type("ebook_path", File("out/book"));
    sheet->PressNext();
    ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].text,
              "Cannot read file " + folder + "/two.html\n" + std::string(c.why));
    EXPECT_EQ(prompt.messages[1].text, "EBook " + File("out/book") + " is not created!");
    EXPECT_EQ(prompt.messages[1].icon, PromptIcon::kWarning);
    EXPECT_EQ(Label("heading"), "Compilation failed.");
    EXPECT_EQ(Label("subheading"), "");
    EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("button_run")));
    EXPECT_FALSE(std::filesystem::exists(File("out/book")));
    EXPECT_TRUE(started.empty());
  }
}

// What the page looked like each time the window got its turn during a build.
struct BuildGlimpse {
  bool inputsSensitive;
  double fraction;
  std::string status;
};

TEST_F(OutputTest, TheBuildMovesItsProgressAndKeepsThePageStill) {
  std::vector<std::string> pages;
  for (int i = 0; i < 40; ++i) pages.push_back("page" + std::to_string(100 + i) + ".html");
  std::string folder = MakeFolder("book", pages);
  std::filesystem::create_directories(File("out"));
  GoTo(kBuildPageIndex, folder);
  Type("ebook_path", File("out/book"));

  // Each time the bar moves, looks at the page at the window's next turn.
  struct Watch {
    CWizardPage* page;
    std::vector<BuildGlimpse> seen;
    guint look = 0;

    static void Moved(GObject*, GParamSpec*, gpointer data) {
      auto* w = static_cast<Watch*>(data);
      if (w->look == 0) w->look = g_idle_add(&Watch::Look, w);
    }
    static gboolean Look(gpointer data) {
      auto* w = static_cast<Watch*>(data);
      w->look = 0;
      // A look takes longer than the page waits between two turns, so the
      // build hands the window a turn at the next file, however fast this
      // machine packs.
      g_usleep(20000);
      CWizardPage& page = *w->page;
      bool sensitive = false;
      for (const char* id : {"ebook_path", "ebook_browse", "project_path", "project_browse",
                             "check_save", "check_run"}) {
        sensitive = sensitive || gtk_widget_get_sensitive(page.WidgetNamed(id));
      }
      w->seen.push_back({sensitive,
                         gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(page.Object("progress"))),
                         gtk_label_get_text(GTK_LABEL(page.Object("status_text")))});
      if (w->seen.size() == 1) {
        // Whatever reaches the Save box while the build runs changes nothing.
        GtkToggleButton* save = GTK_TOGGLE_BUTTON(page.Object("check_save"));
        gtk_toggle_button_set_active(save, !gtk_toggle_button_get_active(save));
      }
      return G_SOURCE_REMOVE;
    }
  } watch{&Page(), {}};
  GObject* progress = Page().Object("progress");
  gulong moved = g_signal_connect(progress, "notify::fraction", G_CALLBACK(&Watch::Moved), &watch);
  sheet->PressNext();
  g_signal_handler_disconnect(progress, moved);
  if (watch.look != 0) g_source_remove(watch.look);

  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  EXPECT_EQ(Label("heading"), "Congratulations!");
  EXPECT_EQ(app.project.ebookPath, File("out/book"));
  EXPECT_TRUE(ReadBook(File("out/book")).opened);
  EXPECT_FALSE(std::filesystem::exists(folder + "/EBook"));

  ASSERT_GE(watch.seen.size(), 3u);
  std::set<double> fractions;
  for (size_t i = 0; i < watch.seen.size(); ++i) {
    const BuildGlimpse& glimpse = watch.seen[i];
    EXPECT_FALSE(glimpse.inputsSensitive) << "turn " << i;
    if (i > 0) EXPECT_GE(glimpse.fraction, watch.seen[i - 1].fraction) << "turn " << i;
    if (glimpse.fraction > 0.0 && glimpse.fraction < 1.0) fractions.insert(glimpse.fraction);
    if (!glimpse.status.empty()) {
      EXPECT_EQ(glimpse.status.rfind("Compiling resources: ", 0), 0u) << glimpse.status;
    }
  }
  EXPECT_GE(fractions.size(), 10u) << "the bar hardly moved";

  // Back on the page after the build, its controls take input again.
  sheet->PressBack();
  ASSERT_EQ(sheet->ActiveIndex(), kBuildPageIndex);
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("check_save")));
  EXPECT_TRUE(gtk_widget_get_sensitive(Page().WidgetNamed("ebook_path")));
}

TEST_F(OutputTest, RunFailuresSayTheBookWasNotFound) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::filesystem::create_directories(File("out"));
  GoTo(kBuildPageIndex, folder);
  runSucceeds = false;
  Type("ebook_path", File("out/book"));
  sheet->PressNext();
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  std::string notFound = "EBook " + File("out/book") + " not found.";
  EXPECT_EQ(Messages(), std::vector<std::string>{notFound});
  EXPECT_EQ(Label("heading"), "Congratulations!");
  EXPECT_FALSE(gtk_widget_get_sensitive(Page().WidgetNamed("project_path")));
  prompt.messages.clear();
  Click("button_run");
  EXPECT_EQ(Messages(), std::vector<std::string>{notFound});
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(OutputTest, ChosenNamesSurviveGoingBackAndForth) {
  std::string folder = MakeFolder("book", {"index.html"});
  std::filesystem::create_directories(File("out"));
  GoTo(kBuildPageIndex, folder);
  EXPECT_EQ(app.project.ebookPath, File("index"));
  chooser.answers.push_back(File("out/mine"));
  Click("ebook_browse");
  EXPECT_EQ(app.settings.lastEBook, File("out/mine"));
  sheet->PressBack();
  sheet->PressNext();
  EXPECT_EQ(app.project.ebookPath, File("out/mine"));
  Tick("check_run", false);
  sheet->PressNext();
  ASSERT_EQ(sheet->ActiveIndex(), kCompletePageIndex);
  sheet->PressBack();
  EXPECT_EQ(app.project.ebookPath, File("out/mine"));
}

}  // namespace
}  // namespace qb::test
