// Runs the real wizard inside the test process: the real window and pages,
// with a scripted prompt and file chooser in place of the author's answers
// and a recorder in the desktop's place. Settings and temporary files go to
// a fresh folder per test.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/gtk/shell_open.h"
#include "common/gtk/widget_tree.h"
#include "common/platform/file_chooser.h"
#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/wizard_sheet.h"
#include "tests/support/main_loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"

namespace qb::test {

class WizardTest : public ::testing::Test {
 protected:
  WizardTest()
      : tmpEnv_("TMPDIR", Made(dir_.File("tmp"))),
        configEnv_("XDG_CONFIG_HOME", Made(dir_.File("config"))),
        promptScope_(&prompt),
        chooserScope_(&chooser),
        previousOpener_(SetShellOpener([this](const std::string& uri) { opened.push_back(uri); })) {
  }
  ~WizardTest() override {
    sheet.reset();
    SetShellOpener(previousOpener_);
  }

  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
  }

  // Starts the program as its main() does, with the given arguments; the
  // window stays open for the test.
  void Start(const std::vector<std::string>& arguments = {}) {
    app.InitInstance(arguments, [this](CCompilerApp& running) {
      // The help pages of the source tree, as the build puts them beside
      // the program.
      running.settings.helpFolderPath = std::string(QB_HELP_FOLDER) + "/";
      running.runProgram = [this](const std::string& path) {
        started.push_back(path);
        return runSucceeds;
      };
      sheet = std::make_unique<CWizardSheet>(running);
      sheet->Show();
    });
    PumpPending();
  }

  // Writes the settings file the program reads at start.
  void WriteSettings(const std::string& body) {
    WriteFileText(dir_.File("config/Brindlewick Co./quillbind.ini"), "[Options]\n" + body);
  }

  // A source folder with the given files (each a small page).
  std::string MakeFolder(const std::string& name, const std::vector<std::string>& files) {
    std::string folder = dir_.File(name);
    std::filesystem::create_directories(folder);
    for (const std::string& file : files) {
      WriteFileText(folder + "/" + file,
                    "<html><title>" + file + "</title><body>" + file + "</body></html>");
    }
    return folder;
  }

  // A project file saved from a project over folder.
  std::string MakeProjectFile(const std::string& name, const std::string& folder) {
    EBookProject project;
    project.ScanSourceFolder(folder);
    project.sourceValid = 1;
    project.title = "Saved Book";
    project.lastProjectFile = dir_.File(name);
    EXPECT_TRUE(project.Save().ok());
    return dir_.File(name);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& message : prompt.messages) texts.push_back(message.text);
    return texts;
  }

  std::string Title() const { return gtk_window_get_title(sheet->Window()); }
  bool Sensitive(const char* button) const {
    return gtk_widget_get_sensitive(sheet->Button(button));
  }

  // Goes from the welcome page to the content page with a new project
  // over folder.
  void NewProjectFrom(const std::string& folder) {
    sheet->PressNext();
    chooser.answers.push_back(folder);
    sheet->PressNext();
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // A key pressed and released in the wizard's window as the keyboard
  // sends it: through the window to the focused control, after the
  // window's own keys and mnemonics.
  void SendKey(guint keyval, guint state = 0) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(sheet->Window()));
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
      code = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->key.window = GDK_WINDOW(g_object_ref(window));
      event->key.send_event = TRUE;
      event->key.time = GDK_CURRENT_TIME;
      event->key.keyval = keyval;
      event->key.state = state;
      event->key.hardware_keycode = code;
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }
  // Each character of text as a key of its own, to the focused control.
  void TypeText(const std::string& text) {
    for (char c : text) SendKey(gdk_unicode_to_keyval(static_cast<guint32>(c)));
    PumpPending();
  }

  TempDir dir_;

 private:
  static std::string Made(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  ScopedEnv tmpEnv_;
  ScopedEnv configEnv_;

 public:
  ScriptedPrompt prompt;
  ScriptedFileChooser chooser;
  std::vector<std::string> opened;
  // The programs the wizard started, and whether starting them works.
  std::vector<std::string> started;
  bool runSucceeds = true;
  CCompilerApp app;
  std::unique_ptr<CWizardSheet> sheet;

 private:
  ScopedPrompt promptScope_;
  ScopedFileChooser chooserScope_;
  ShellOpener previousOpener_;
};

// Whether a picture shows anything: an unpainted window is one colour.
inline bool ShowsSomething(cairo_surface_t* picture) {
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  const uint32_t first = *reinterpret_cast<const uint32_t*>(pixels);
  for (int y = 0; y < height; y += 7) {
    for (int x = 0; x < width; x += 7) {
      if (*reinterpret_cast<const uint32_t*>(pixels + y * stride + x * 4) != first) return true;
    }
  }
  return false;
}

// The window drawn into a picture of its own, once it has painted after
// everything asked of it so far; null when it did not paint.
inline cairo_surface_t* DrawAfterNextPaint(GtkWidget* window) {
  // Work the window left for an idle moment (a layout to redo) comes first.
  PumpPending();
  bool painted = false;
  gulong handler =
      g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, bool* done) {
                               *done = true;
                               return FALSE;
                             }),
                             &painted);
  gtk_widget_queue_draw(window);
  PumpUntil([&] { return painted; }, 5);
  g_signal_handler_disconnect(window, handler);
  if (!painted) return nullptr;
  // At the screen's scale (GDK_SCALE=2), one pixel of the picture per
  // pixel on the screen.
  const int scale = gtk_widget_get_scale_factor(window);
  cairo_surface_t* picture = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(window) * scale,
      gtk_widget_get_allocated_height(window) * scale);
  cairo_surface_set_device_scale(picture, scale, scale);
  cairo_t* cr = cairo_create(picture);
  gtk_widget_draw(window, cr);
  // Drawn this way a list leaves its heading row empty: draw the headings
  // over it where the window shows them.
  FindWidget(window, [&](GtkWidget* widget) {
    if (!GTK_IS_TREE_VIEW(widget) || !gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(widget))) {
      return false;
    }
    for (int i = 0; GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(widget), i);
         ++i) {
      GtkWidget* heading = gtk_tree_view_column_get_button(column);
      int x = 0, y = 0;
      if (!gtk_widget_get_mapped(heading) ||
          !gtk_widget_translate_coordinates(heading, window, 0, 0, &x, &y)) {
        continue;
      }
      cairo_save(cr);
      cairo_translate(cr, x, y);
      gtk_widget_draw(heading, cr);
      cairo_restore(cr);
    }
    return false;
  });
  cairo_destroy(cr);
  cairo_surface_flush(picture);
  return picture;
}

inline bool SamePicture(cairo_surface_t* a, cairo_surface_t* b) {
  const int height = cairo_image_surface_get_height(a);
  const int stride = cairo_image_surface_get_stride(a);
  return cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
         height == cairo_image_surface_get_height(b) &&
         stride == cairo_image_surface_get_stride(b) &&
         std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                     static_cast<size_t>(stride) * height) == 0;
}

// The colour of the picture at x, y of the window (in the window's own
// units, whatever the screen's scale).
inline uint32_t PixelAt(cairo_surface_t* picture, int x, int y) {
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(picture, &scaleX, &scaleY);
  const int px = static_cast<int>(x * scaleX);
  const int py = static_cast<int>(y * scaleY);
  const unsigned char* row =
      cairo_image_surface_get_data(picture) + py * cairo_image_surface_get_stride(picture);
  return reinterpret_cast<const uint32_t*>(row)[px] & 0xffffffu;
}

// Saves what the window shows under QB_SCREENSHOT_DIR for a person to look
// at. The window draws itself into a picture of its own, so a window of
// another test on the same display cannot cover it, and the picture is kept
// once two paints in a row look the same (a layout that settles over a few
// frames, such as the file list's columns, has settled). False when the
// window never showed anything.
inline bool SaveScreenshot(GtkWidget* window, const std::string& name) {
  if (!PumpUntil([&] { return gtk_widget_get_mapped(window); })) return false;
  // A blinking cursor or a running transition would make every paint differ.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations",
               FALSE, nullptr);
  cairo_surface_t* last = nullptr;
  bool saved = false;
  for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
    cairo_surface_t* picture = DrawAfterNextPaint(window);
    if (picture == nullptr) continue;
    if (last != nullptr && SamePicture(last, picture) && ShowsSomething(picture)) {
      std::filesystem::create_directories(QB_SCREENSHOT_DIR);
      std::string path = std::string(QB_SCREENSHOT_DIR) + "/" + name;
      saved = cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    if (last != nullptr) cairo_surface_destroy(last);
    last = picture;
  }
  if (last != nullptr) cairo_surface_destroy(last);
  return saved;
}

}  // namespace qb::test
