// The viewer's windows as a screen reader meets them, through the
// accessibility tree (ATK) in the test process: every control that takes the
// focus has a name, and no two controls shown together claim one Alt key.
// The book's window with its menus and find bar, the About box and the
// search dialog, on a real book.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/gtk/widget_tree.h"
#include "common/platform/prompt.h"
#include "tests/support/accessibility_walk.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/ui/about_box.h"
#include "viewer/ui/main_frame.h"
#include "viewer/ui/search/search_dialog.h"

namespace qb {
namespace {

using test::HtmlPage;
using test::MnemonicClashes;
using test::RunningViewer;
using test::UnnamedControls;

using Lines = std::vector<std::string>;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
  test::CompiledBook book_{sandbox_.File("work")};
};

bool Shown(GtkWidget* widget) {
  return test::WaitUntil([&] { return gtk_widget_get_mapped(widget); }, 10);
}

TEST_F(AccessibilityTest, EveryControlOfTheBooksWindowsHasANameAndItsOwnKey) {
  book_.Set("url", "https://lighthouse.example/");
  book_.Set("email", "keeper@lighthouse.example");
  book_.Add("index.html", HtmlPage("Home", "<p>The lamp room</p>"));
  book_.Add("tides.html", HtmlPage("Tides", "<p>High water</p>"));
  RunningViewer viewer(book_.Build());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
  CMainFrame& frame = viewer.Frame();
  GtkWidget* window = GTK_WIDGET(frame.Window());
  ASSERT_TRUE(Shown(window));

  // The window, with the find bar open over the page.
  frame.Finder().Open();
  ASSERT_TRUE(Shown(GTK_WIDGET(frame.Finder().Entry())));
  EXPECT_EQ(UnnamedControls(window), Lines());
  EXPECT_EQ(MnemonicClashes(window), Lines());
  frame.Finder().Close();

  // The toolbar's buttons show pictures only: each has its command's name.
  for (GtkWidget* item : ChildWidgets(GTK_WIDGET(frame.Toolbar()))) {
    if (!GTK_IS_TOOL_BUTTON(item)) continue;
    GtkWidget* button = gtk_bin_get_child(GTK_BIN(item));
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(button)),
                 gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)));
  }

  // Each menu of the menu bar and the text sizes' submenu, opened in turn.
  std::vector<GtkWidget*> menus;
  for (GtkWidget* popup : ChildWidgets(GTK_WIDGET(frame.MenuBar()))) {
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(popup));
    menus.push_back(menu);
    for (GtkWidget* item : ChildWidgets(menu)) {
      if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
        menus.push_back(submenu);
      }
    }
  }
  ASSERT_GE(menus.size(), 5u);
  for (GtkWidget* menu : menus) {
    SCOPED_TRACE(
        gtk_menu_item_get_label(GTK_MENU_ITEM(gtk_menu_get_attach_widget(GTK_MENU(menu)))));
    gtk_menu_popup_at_widget(GTK_MENU(menu), window, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                             nullptr);
    ASSERT_TRUE(Shown(menu));
    EXPECT_EQ(UnnamedControls(menu), Lines());
    EXPECT_EQ(MnemonicClashes(menu), Lines());
    gtk_menu_popdown(GTK_MENU(menu));
  }

  // The search dialog.
  {
    SearchDialog dialog(frame.Window(), viewer.program.SearchContext());
    dialog.Show();
    GtkWidget* shown = GTK_WIDGET(dialog.Dialog());
    ASSERT_TRUE(Shown(shown));
    EXPECT_EQ(UnnamedControls(shown), Lines());
    EXPECT_EQ(MnemonicClashes(shown), Lines());
  }

  // The About box is modal: it is looked at from inside its loop.
  struct Look {
    CMainFrame* frame;
    Lines unnamed;
    Lines clashes;
    bool done = false;
  } look{&frame, {}, {}};
  guint source = g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* look = static_cast<Look*>(data);
        CAboutBox* box = look->frame->AboutBox();
        if (box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(box->Dialog()))) {
          return G_SOURCE_CONTINUE;
        }
        look->unnamed = UnnamedControls(GTK_WIDGET(box->Dialog()));
        look->clashes = MnemonicClashes(GTK_WIDGET(box->Dialog()));
        look->done = true;
        gtk_dialog_response(box->Dialog(), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &look);
  frame.Execute(kIdAbout);
  if (!look.done) g_source_remove(source);
  ASSERT_TRUE(look.done);
  EXPECT_EQ(look.unnamed, Lines());
  EXPECT_EQ(look.clashes, Lines());
  EXPECT_TRUE(prompt_.messages.empty());
}

}  // namespace
}  // namespace qb
