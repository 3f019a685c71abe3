// A reader's keys on real books in the real viewer, pressed through the X
// server: a web browser's keys beside the book's own, each doing what its
// command does, and nothing in a book whose author left the command out.
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"
#include "tests/viewer/real_input.h"
#include "tests/viewer/viewer_harness.h"

namespace qb {
namespace {

using test::HtmlPage;
using test::RunningViewer;

// Answers every print dialog that opens with Cancel, counting them.
class PrintDialogWatch {
 public:
  PrintDialogWatch() : source_(g_timeout_add(20, Cb, this)) {}
  ~PrintDialogWatch() { g_source_remove(source_); }
  PrintDialogWatch(const PrintDialogWatch&) = delete;
  PrintDialogWatch& operator=(const PrintDialogWatch&) = delete;

  int Seen() const { return static_cast<int>(answered_.size()); }
  void Forget() { answered_.clear(); }

 private:
  static gboolean Cb(gpointer data) {
    auto* self = static_cast<PrintDialogWatch*>(data);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      if (GTK_IS_PRINT_UNIX_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)) &&
          self->answered_.insert(item->data).second) {
        gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
      }
    }
    g_list_free(toplevels);
    return G_SOURCE_CONTINUE;
  }

  guint source_;
  std::set<gpointer> answered_;
};

// The flags of the commands that have keys, all off in the second book.
constexpr const char* kKeyedFlags[] = {"btnHome",   "btnBackForward", "btnFontSize", "btnPrint",
                                       "btnSearch", "btnFullScreen",  "btnCopy"};

class ReaderKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  std::string Build(const std::string& dir, bool commandsOff) {
    test::CompiledBook book(dir);
    if (commandsOff) {
      for (const char* flag : kKeyedFlags) book.Set(flag, 0);
    }
    const std::string body =
        "<p id=\"t\">Lamp room</p><input id=\"field\" value=\"abc\">"
        "<div style=\"height: 3000px\"></div><script>var escapes = 0;"
        "addEventListener('keydown', e => { if (e.key == 'Escape') ++escapes; });</script>";
    book.Add("index.html", HtmlPage("One", body));
    book.Add("two.html", HtmlPage("Two", body));
    return book.Build();
  }

  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
  test::RecordingDesktop desktop_;
};

// Runs step (a call of the page view's) and waits for the page it loads.
void Go(RunningViewer& viewer, const std::function<void()>& step) {
  int before = viewer.finished;
  step();
  ASSERT_TRUE(viewer.WaitForLoads(before + 1)) << viewer.lastFailure;
}

TEST_F(ReaderKeysTest, EachKeyDoesWhatItsCommandDoesAndNothingWhenTheBookLeavesItOut) {
  constexpr KeySym kCtrl = XK_Control_L;
  constexpr KeySym kAlt = XK_Alt_L;
  constexpr KeySym kShift = XK_Shift_L;
  const std::string one = "e-book:///index.html";
  const std::string two = "e-book:///two.html";
  PrintDialogWatch prints;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);

  // Where each key starts from (called through the page view and the frame,
  // which do not ask the book), what is looked at, and what the key makes
  // of it; in the book without the commands the key leaves it as it was,
  // unless offExpected says otherwise.
  using Step = std::function<void(RunningViewer&)>;
  using Look = std::function<std::string(RunningViewer&)>;
  Step onTwo = [](RunningViewer& v) {
    Go(v, [&] { v.Frame().PageView().Home(); });
    Go(v, [&] { v.Frame().PageView().Next(); });
  };
  Step backOnOne = [&](RunningViewer& v) {
    onTwo(v);
    Go(v, [&] { v.Frame().PageView().Back(); });
  };
  Step inField = [&](RunningViewer& v) {
    onTwo(v);
    v.Evaluate(
        "var f = document.getElementById('field'); f.focus(); f.setSelectionRange(3, 3); 'ok'");
  };
  auto zoomAt = [](int level) {
    return Step([level](RunningViewer& v) { v.Frame().PageView().SetZoomLevel(level); });
  };
  Step marked = [](RunningViewer& v) { v.Evaluate("window.mark = 'set'; 'ok'"); };
  Step findClosed = [](RunningViewer& v) { v.Frame().Finder().Close(); };
  Step normal = [](RunningViewer& v) {
    if (v.Frame().IsFullScreen()) v.Frame().ToggleFullScreen();
  };
  Step full = [](RunningViewer& v) {
    if (!v.Frame().IsFullScreen()) v.Frame().ToggleFullScreen();
  };
  Step noPrints = [&](RunningViewer&) { prints.Forget(); };
  Step noEscapes = [](RunningViewer& v) { v.Evaluate("escapes = 0; 'ok'"); };
  Step selected = [&](RunningViewer& v) {
    gtk_clipboard_set_text(clipboard, "nothing copied", -1);
    v.Evaluate("getSelection().selectAllChildren(document.getElementById('t')); 'ok'");
  };
  Look uri = [](RunningViewer& v) { return v.Uri(); };
  Look field = [](RunningViewer& v) {
    return v.Uri() + " " + v.Evaluate("document.getElementById('field').value");
  };
  Look zoom = [](RunningViewer& v) { return std::to_string(v.Frame().PageView().ZoomLevel()); };
  Look mark = [](RunningViewer& v) { return v.Evaluate("String(window.mark)"); };
  Look finder = [](RunningViewer& v) {
    return std::string(v.Frame().Finder().IsOpen() ? "open" : "closed");
  };
  Look screen = [](RunningViewer& v) {
    return std::string(v.Frame().IsFullScreen() ? "full" : "normal");
  };
  Look printed = [&](RunningViewer&) { return std::to_string(prints.Seen()); };
  Look escapes = [](RunningViewer& v) { return v.Evaluate("String(escapes)"); };
  Look copied = [&](RunningViewer&) {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    std::string value = text != nullptr ? text : "";
    g_free(text);
    return value;
  };

  struct Case {
    const char* what;
    KeySym key;
    std::initializer_list<KeySym> modifiers;
    Step from;
    Look look;
    std::string expected;
    std::string offExpected;  // "": unchanged
  } cases[] = {
      {"Alt+Left: Back", XK_Left, {kAlt}, onTwo, uri, one, ""},
      {"Alt+Right: Forward", XK_Right, {kAlt}, backOnOne, uri, two, ""},
      {"Backspace: Back", XK_BackSpace, {}, onTwo, uri, one, ""},
      {"Backspace in a text field deletes",
       XK_BackSpace,
       {},
       inField,
       field,
       two + " ab",
       two + " ab"},
      {"Alt+Home: Home", XK_Home, {kAlt}, onTwo, uri, one, ""},
      {"Ctrl+plus: Increase", XK_plus, {kCtrl, kShift}, zoomAt(2), zoom, "3", ""},
      {"Ctrl+=: Increase", XK_equal, {kCtrl}, zoomAt(2), zoom, "3", ""},
      {"Ctrl+keypad plus: Increase", XK_KP_Add, {kCtrl}, zoomAt(2), zoom, "3", ""},
      {"Ctrl+minus: Decrease", XK_minus, {kCtrl}, zoomAt(2), zoom, "1", ""},
      {"Ctrl+0: Medium", XK_0, {kCtrl}, zoomAt(4), zoom, "2", ""},
      {"F5: Reload", XK_F5, {}, marked, mark, "undefined", "undefined"},
      {"Ctrl+R: Reload", XK_r, {kCtrl}, marked, mark, "undefined", "undefined"},
      {"Ctrl+F: the find bar", XK_f, {kCtrl}, findClosed, finder, "open", ""},
      {"F11: Full Screen", XK_F11, {}, normal, screen, "full", ""},
      // The way out of a full screen that the book started in.
      {"Escape leaves full screen", XK_Escape, {}, full, screen, "normal", "normal"},
      // Outside full screen it is the page's, once.
      {"Escape reaches the page", XK_Escape, {}, noEscapes, escapes, "1", "1"},
      {"Ctrl+P: Print", XK_p, {kCtrl}, noPrints, printed, "1", ""},
      {"Ctrl+C: Copy", XK_c, {kCtrl}, selected, copied, "Lamp room", ""},
  };

  for (bool commandsOff : {false, true}) {
    SCOPED_TRACE(commandsOff ? "book without the commands" : "book with every command");
    test::TempDir dir;
    RunningViewer viewer(Build(dir.path(), commandsOff));
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.WaitForLoads(1)) << viewer.lastFailure;
    test::RealInput input(viewer.View());
    ASSERT_TRUE(input.Available());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      c.from(viewer);
      ASSERT_TRUE(test::Settle(viewer.View()));
      const std::string before = c.look(viewer);
      input.Key(c.key, c.modifiers);
      if (!commandsOff) {
        EXPECT_TRUE(test::WaitUntil([&] { return c.look(viewer) == c.expected; }, 10))
            << c.look(viewer);
        // And it stays so: the key did its work once.
        ASSERT_TRUE(test::Settle(viewer.View()));
        EXPECT_EQ(c.look(viewer), c.expected);
      } else {
        ASSERT_TRUE(test::Settle(viewer.View()));
        ASSERT_TRUE(test::Settle(viewer.View()));
        if (c.offExpected.empty()) {
          EXPECT_NE(before, c.expected);  // the key would have changed it
          EXPECT_EQ(c.look(viewer), before);
        } else {
          EXPECT_TRUE(test::WaitUntil([&] { return c.look(viewer) == c.offExpected; }, 10))
              << c.look(viewer);
        }
      }
      // Back to a plain window for the next key.
      normal(viewer);
      findClosed(viewer);
      ASSERT_TRUE(test::Settle(viewer.View()));
    }
    EXPECT_TRUE(prompt_.messages.empty()) << prompt_.messages.front().text;
  }
}

}  // namespace
}  // namespace qb
