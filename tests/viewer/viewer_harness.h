// Runs the real viewer inside the test process: the e-book file is a copy
// of the built `ebook` program with a payload appended, the windows are the
// real ones, and what the tests check comes from WebKit itself (the view's
// URI and title, the answers of scripts run in the page).
#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/gtk/shell_open.h"
#include "tests/support/main_loop.h"
#include "tests/viewer/recording_log.h"
#include "viewer/app/viewer_program.h"
#include "viewer/ui/script_answer.h"

namespace qb::test {

// Runs body as the body of an async function in view's page and waits for
// its answer, whatever it is; false when none came.
inline bool AwaitAnswer(WebKitWebView* view, const char* body) {
  auto answered = std::make_shared<bool>(false);
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<bool>> flag(static_cast<std::shared_ptr<bool>*>(data));
        FinishCall(source, result);
        **flag = true;
      },
      new std::shared_ptr<bool>(answered));
  return WaitUntil([&] { return *answered; });
}

// One round trip to view's page: a script that answers after a turn of the
// page's event loop. The page handles the program's messages in order, so
// what was sent to it before (scripts, loads) has run by the answer, timers
// those set for now (a scheduled navigation) have fired, and what the page
// asked of the program meanwhile (a navigation's policy decision) arrived
// ahead of the answer.
inline bool PageRoundTrip(WebKitWebView* view) {
  return AwaitAnswer(view, "return new Promise(done => setTimeout(() => done(true), 0));");
}

// Waits until view's page has drawn a frame of what it holds now (once the
// next animation frame begins, the one before has been drawn) and GTK has
// drawn the view again. WebKit hands its frames to the program on a path
// of their own, not always ahead of the script's answer: a test that needs
// the page on the screen checks the screen as well.
inline bool WaitUntilPainted(WebKitWebView* view) {
  return AwaitAnswer(view,
                     "return new Promise(done => requestAnimationFrame("
                     "() => requestAnimationFrame(() => done(true))));") &&
         WaitUntilRedrawn(GTK_WIDGET(view));
}

// For checks that something did not happen: waits until view has had the
// chance to act on everything sent to it so far. The first round trip lets
// the page run what it had queued and ask the program; the second lets the
// program's answers (a navigation allowed to start) reach the page; then any
// load that began has finished.
inline bool Settle(WebKitWebView* view) {
  return PageRoundTrip(view) && PageRoundTrip(view) &&
         WaitUntil([&] { return !webkit_web_view_is_loading(view); });
}

// Whether WebKit finds text in what view shows, in any of its frames (the
// PDF viewer's among them).
inline bool ShowsText(WebKitWebView* view, const char* text) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  std::optional<guint> counted;
  gulong handler = g_signal_connect(finder, "counted-matches",
                                    G_CALLBACK(+[](WebKitFindController*, guint count,
                                                   std::optional<guint>* out) { *out = count; }),
                                    &counted);
  webkit_find_controller_count_matches(finder, text, WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, 1);
  WaitUntil([&] { return counted.has_value(); }, 5);
  g_signal_handler_disconnect(finder, handler);
  return counted.value_or(0) > 0;
}

// Takes the desktop's place for the life of a scope: every URI the viewer
// hands to the desktop is recorded instead of opened.
class RecordingDesktop {
 public:
  RecordingDesktop()
      : previous_(SetShellOpener([this](const std::string& uri) { opened.push_back(uri); })) {}
  ~RecordingDesktop() { SetShellOpener(previous_); }
  RecordingDesktop(const RecordingDesktop&) = delete;
  RecordingDesktop& operator=(const RecordingDesktop&) = delete;

  std::vector<std::string> opened;

 private:
  ShellOpener previous_;
};

class RunningViewer {
 public:
  explicit RunningViewer(const std::string& book) : app(book), program(app) {}
  ~RunningViewer() {
    if (!exited) Exit();
  }
  RunningViewer(const RunningViewer&) = delete;
  RunningViewer& operator=(const RunningViewer&) = delete;

  bool Start() {
    if (!app.InitInstance(program)) return false;
    if (program.Frame() != nullptr) {
      g_signal_connect(View(), "load-changed", G_CALLBACK(LoadChangedCb), this);
      g_signal_connect(View(), "load-failed", G_CALLBACK(LoadFailedCb), this);
    }
    return true;
  }

  WebKitWebView* View() const {
    return program.Frame() != nullptr ? program.Frame()->View() : nullptr;
  }
  std::string Uri() const {
    const char* uri = View() != nullptr ? webkit_web_view_get_uri(View()) : nullptr;
    return uri != nullptr ? uri : "";
  }
  std::string Title() const {
    const char* title = View() != nullptr ? webkit_web_view_get_title(View()) : nullptr;
    return title != nullptr ? title : "";
  }
  std::string WindowTitle() const {
    return program.Frame() != nullptr ? gtk_window_get_title(program.Frame()->Window()) : "";
  }

  // The page's title as WebKit reports it, once it equals expected (the
  // title may arrive after the load has finished); else whatever it is
  // after a few seconds.
  std::string TitleOnceItIs(const std::string& expected) {
    WaitUntil([&] { return Title() == expected; }, 5);
    return Title();
  }

  // The window's caption once it equals expected (it follows the page's
  // title); else whatever it is after a few seconds.
  std::string WindowTitleOnceItIs(const std::string& expected) {
    WaitUntil([&] { return WindowTitle() == expected; }, 5);
    return WindowTitle();
  }

  CMainFrame& Frame() const { return *program.Frame(); }
  int CurrentPage() const { return program.Frame()->PageView().CurrentPage(); }
  unsigned HistoryLength() const {
    return webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(View()));
  }

  // Runs a command as a reader does and waits for the page it opens.
  bool RunAndWait(CommandId id) {
    int before = finished;
    program.Frame()->Execute(id);
    return WaitForLoads(before + 1);
  }
  // Runs a command that should open nothing: once the view has had the
  // chance to act on it, no page has loaded.
  bool RunAndSeeNothingLoad(CommandId id) {
    int before = finished;
    program.Frame()->Execute(id);
    return Settle(View()) && finished == before;
  }
  // Clicks the link with the given id in the page, from a script: enough
  // to follow a link to a page, never to hand a file to the desktop (for
  // that, PointerClick).
  void Click(const std::string& id) {
    Evaluate("document.getElementById('" + id + "').click(); 'clicked'");
  }
  // Presses and releases the left mouse button over the middle of the
  // element with the given id, as a reader's hand does: WebKit takes the
  // click from the pointer, not from a script. False when the element is
  // not in view.
  bool PointerClick(const std::string& id) {
    std::string at = Evaluate("var r = document.getElementById('" + id +
                              "').getBoundingClientRect();"
                              "Math.round(r.left + r.width / 2) + ' ' + "
                              "Math.round(r.top + r.height / 2)");
    int x = -1;
    int y = -1;
    if (std::sscanf(at.c_str(), "%d %d", &x, &y) != 2 || x < 0 || y < 0) return false;
    GtkWidget* widget = GTK_WIDGET(View());
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
      gdk_event_set_device(event, pointer);
      gtk_widget_event(widget, event);
      gdk_event_free(event);
    }
    return true;
  }

  // Waits until `count` loads have finished since start-up.
  bool WaitForLoads(int count) {
    return WaitUntil([&] { return finished >= count; });
  }

  // Runs a script in the page (or in another view of the viewer) and
  // returns its value as a string.
  std::string Evaluate(const std::string& script, WebKitWebView* in = nullptr) {
    ScriptResult result;
    webkit_web_view_evaluate_javascript(in != nullptr ? in : View(), script.c_str(), -1, nullptr,
                                        nullptr, nullptr, EvaluateDoneCb, &result);
    if (!WaitUntil([&] { return result.done; })) return "error: no answer";
    return result.value;
  }

  // Runs body as the body of an async function in the page and returns the
  // value its promise settles to, as a string.
  std::string Call(const std::string& body) {
    ScriptResult result;
    webkit_web_view_call_async_javascript_function(View(), body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, CallDoneCb, &result);
    if (!WaitUntil([&] { return result.done; })) return "error: no answer";
    return result.value;
  }

  // Closes the window the way a reader does, then runs exit.
  int Exit() {
    exited = true;
    if (program.Frame() != nullptr) {
      // The window may be gone already (the book's Exit command).
      if (View() != nullptr) g_signal_handlers_disconnect_by_data(View(), this);
      program.Frame()->Close();
    }
    return app.ExitInstance(program);
  }

  CEBookApp app;
  ViewerProgram program;
  int finished = 0;
  std::string lastFailure;

 private:
  struct ScriptResult {
    bool done = false;
    std::string value;
  };
  static void Finish(ScriptResult* out, const ScriptAnswer& answer) {
    out->value =
        answer.value != nullptr
            ? answer.Text()
            : std::string("error: ") + (answer.error != nullptr ? answer.error->message : "?");
    out->done = true;
  }
  static void EvaluateDoneCb(GObject* view, GAsyncResult* async, gpointer data) {
    Finish(static_cast<ScriptResult*>(data), FinishEvaluate(view, async));
  }
  static void CallDoneCb(GObject* view, GAsyncResult* async, gpointer data) {
    Finish(static_cast<ScriptResult*>(data), FinishCall(view, async));
  }
  static void LoadChangedCb(WebKitWebView*, WebKitLoadEvent event, RunningViewer* self) {
    if (event == WEBKIT_LOAD_FINISHED) ++self->finished;
  }
  static gboolean LoadFailedCb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               RunningViewer* self) {
    self->lastFailure = std::string(uri) + ": " + (error != nullptr ? error->message : "");
    return FALSE;
  }

  bool exited = false;
};

}  // namespace qb::test
