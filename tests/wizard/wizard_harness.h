// Runs the real wizard inside the test process: the real window and pages,
// with a scripted prompt and file chooser in place of the author's answers
// and a recorder in the desktop's place. Settings and temporary files go to
// a fresh folder per test.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/gtk/shell_open.h"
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
    EXPECT_TRUE(project.Save());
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
inline bool ShowsSomething(GdkPixbuf* picture) {
  int channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  const guchar* first = pixels;
  for (int y = 0; y < gdk_pixbuf_get_height(picture); y += 7) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); x += 7) {
      const guchar* p = pixels + y * gdk_pixbuf_get_rowstride(picture) + x * channels;
      if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) return true;
    }
  }
  return false;
}

// Saves what the window shows under QB_SCREENSHOT_DIR for a person to look
// at, once the window has painted; false when it could not be captured.
inline bool SaveScreenshot(GtkWidget* window, const std::string& name) {
  if (!PumpUntil([&] { return gtk_widget_get_mapped(window); })) return false;
  GdkPixbuf* picture = nullptr;
  for (int attempt = 0; attempt < 20 && picture == nullptr; ++attempt) {
    // Wait for a paint that comes after everything asked of the window so far.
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
    gdk_display_sync(gtk_widget_get_display(window));
    PumpPending();
    GdkWindow* own = gtk_widget_get_window(window);
    picture = gdk_pixbuf_get_from_window(own, 0, 0, gdk_window_get_width(own),
                                         gdk_window_get_height(own));
    if (picture != nullptr && !ShowsSomething(picture)) {
      g_object_unref(picture);
      picture = nullptr;
    }
  }
  if (picture == nullptr) return false;
  std::filesystem::create_directories(QB_SCREENSHOT_DIR);
  std::string path = std::string(QB_SCREENSHOT_DIR) + "/" + name;
  bool saved = gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
  return saved;
}

}  // namespace qb::test
