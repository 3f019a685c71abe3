// The wizard with big folders, in a real window (run under xvfb-run -a):
// - the content page's list with 20,000 entries: a re-scan that refills it,
//   and Move Up of a block of 10,000 selected rows;
// - the build of a 100 MB folder from the project-settings page, and of the
//   same folder with one 40 MB film beside it (QB_FILM_MB sets its size):
//   the longest time the window went without repainting while the build ran
//   ("longest_gap_ms"; a window with nothing new to show does not repaint),
//   the longest time its main loop went without a turn
//   ("longest_turn_gap_ms"), how far the process's resident memory rose
//   above where it stood when the build began ("build_peak_MB"), and the
//   build's time.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/platform/file_chooser.h"
#include "common/platform/prompt.h"
#include "compiler/app/compiler_app.h"
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/wizard_sheet.h"

namespace {

namespace fs = std::filesystem;

std::string Root() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/qb-bench-wizard";
}

std::string ManyFiles() {
  static const std::string folder = [] {
    std::string dir = Root() + "/many";
    fs::remove_all(dir);
    for (int d = 0; d < 100; ++d) {
      std::string sub = dir + "/part" + std::to_string(d);
      fs::create_directories(sub);
      for (int f = 0; f < 200; ++f) {
        std::ofstream(sub + "/page" + std::to_string(f) + ".html")
            << "<html>" << d << f << "</html>";
      }
    }
    return dir;
  }();
  return folder;
}

std::string HundredMegabytes() {
  static const std::string folder = [] {
    std::string dir = Root() + "/big";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(11);
    std::string page;
    for (int i = 0; i < 1000; ++i) {
      page.assign("<html><body>");
      while (page.size() < 60000)
        page += "<p>harbour light keeper " + std::to_string(rng()) + "</p>";
      std::ofstream(dir + "/page" + std::to_string(i) + ".html") << page;
    }
    std::string picture(100000, '\0');
    for (int i = 0; i < 400; ++i) {
      for (auto& c : picture) c = static_cast<char>(rng() & 0xFF);
      std::ofstream(dir + "/p" + std::to_string(i) + ".jpg", std::ios::binary) << picture;
    }
    return dir;
  }();
  return folder;
}

// The same folder with one file that takes seconds to pack on its own.
std::string HundredMegabytesAndAFilm() {
  static const std::string folder = [] {
    std::string dir = Root() + "/film";
    fs::remove_all(dir);
    fs::copy(HundredMegabytes(), dir);
    std::mt19937 rng(12);
    const char* megabytes = std::getenv("QB_FILM_MB");
    const long total = (megabytes != nullptr ? std::atol(megabytes) : 40) << 20;
    std::ofstream file(dir + "/film.mp4", std::ios::binary);
    std::string piece(1 << 20, '\0');
    for (long written = 0; written < total; written += static_cast<long>(piece.size())) {
      for (auto& c : piece) c = static_cast<char>(rng() & 0xFF);
      file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return dir;
  }();
  return folder;
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::atol(line.c_str() + field.size() + 1);
    }
  }
  return 0;
}

// Starts the high-water mark of resident memory again from what is resident.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Pump() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The wizard on its content page over folder.
struct Wizard {
  explicit Wizard(const std::string& folder) {
    qb::SetCurrentPrompt(&prompt);
    qb::SetCurrentFileChooser(&chooser);
    app.InitInstance({}, [this](qb::CCompilerApp& running) {
      sheet = std::make_unique<qb::CWizardSheet>(running);
      sheet->Show();
    });
    app.runProgram = [](const std::string&) { return true; };
    sheet->PressNext();
    chooser.answers.push_back(folder);
    sheet->PressNext();
    Pump();
  }
  ~Wizard() {
    sheet.reset();
    qb::SetCurrentPrompt(nullptr);
    qb::SetCurrentFileChooser(nullptr);
  }
  qb::CContentPage& Content() {
    return static_cast<qb::CContentPage&>(sheet->Page(qb::kContentPageIndex));
  }

  qb::ScriptedPrompt prompt;
  qb::ScriptedFileChooser chooser;
  qb::CCompilerApp app;
  std::unique_ptr<qb::CWizardSheet> sheet;
};

void BM_ListRescan20000(benchmark::State& state) {
  Wizard wizard(ManyFiles());
  for (auto _ : state) {
    wizard.Content().PressRescan();
    Pump();  // the list lays out and draws what it shows
  }
  state.counters["rows"] = static_cast<double>(wizard.Content().Rows().size());
}
BENCHMARK(BM_ListRescan20000)->Unit(benchmark::kMillisecond);

void BM_ListMoveUpBlockOf10000(benchmark::State& state) {
  Wizard wizard(ManyFiles());
  std::vector<size_t> block;
  for (size_t row = 5000; row < 15000; ++row) block.push_back(row);
  for (auto _ : state) {
    state.PauseTiming();
    wizard.Content().SelectRows(block);
    state.ResumeTiming();
    wizard.Content().PressMoveUp();
    Pump();
  }
}
BENCHMARK(BM_ListMoveUpBlockOf10000)->Unit(benchmark::kMillisecond);

// The gaps between the window's repaints during one build.
struct Repaints {
  gint64 last = 0;
  gint64 longest = 0;
  int count = 0;
  static gboolean DrawCb(GtkWidget*, cairo_t*, Repaints* self) {
    gint64 now = g_get_monotonic_time();
    if (self->last != 0) self->longest = std::max(self->longest, now - self->last);
    self->last = now;
    ++self->count;
    return FALSE;
  }
};

// The gaps between the turns the window's main loop took during one build:
// a timer asks for a turn every 5 ms, so the longest gap is the longest an
// event (a click, an expose) waited to be handled.
struct LoopTurns {
  gint64 last = 0;
  gint64 longest = 0;
  static gboolean TickCb(gpointer data) {
    auto* self = static_cast<LoopTurns*>(data);
    gint64 now = g_get_monotonic_time();
    if (self->last != 0) self->longest = std::max(self->longest, now - self->last);
    self->last = now;
    return G_SOURCE_CONTINUE;
  }
};

// Argument 0: the 100 MB folder; 1: the same with the 40 MB film.
void BM_BuildResponsiveness(benchmark::State& state) {
  Wizard wizard(state.range(0) == 0 ? HundredMegabytes() : HundredMegabytesAndAFilm());
  for (int i = 0; i < 6; ++i) wizard.sheet->PressNext();  // to the project-settings page
  std::string out = Root() + "/out";
  fs::create_directories(out);
  double longestMs = 0;
  double longestTurnMs = 0;
  int repaints = 0;
  double peakMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out + "/book");
    qb::CWizardPage& page = wizard.sheet->ActivePage();
    gtk_entry_set_text(GTK_ENTRY(page.Object("ebook_path")), (out + "/book").c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page.Object("check_run")), FALSE);
    Pump();
    Repaints gaps;
    gulong handler =
        g_signal_connect_after(wizard.sheet->Window(), "draw", G_CALLBACK(Repaints::DrawCb), &gaps);
    gaps.last = g_get_monotonic_time();
    LoopTurns turns;
    turns.last = gaps.last;
    guint ticker = g_timeout_add(5, &LoopTurns::TickCb, &turns);
    ResetPeakMemory();
    const long startKb = StatusKb("VmRSS");
    state.ResumeTiming();
    wizard.sheet->PressNext();
    state.PauseTiming();
    peakMb = std::max(peakMb, (StatusKb("VmHWM") - startKb) / 1024.0);
    // The build's end counts as the last moment the window could paint.
    gaps.DrawCb(nullptr, nullptr, &gaps);
    LoopTurns::TickCb(&turns);
    g_source_remove(ticker);
    g_signal_handler_disconnect(wizard.sheet->Window(), handler);
    longestMs = std::max(longestMs, gaps.longest / 1000.0);
    longestTurnMs = std::max(longestTurnMs, turns.longest / 1000.0);
    repaints += gaps.count;
    if (wizard.sheet->ActiveIndex() != qb::kCompletePageIndex) {
      state.SkipWithError("the build did not finish");
      break;
    }
    wizard.sheet->PressBack();
    state.ResumeTiming();
  }
  state.counters["longest_gap_ms"] = longestMs;
  state.counters["longest_turn_gap_ms"] = longestTurnMs;
  state.counters["build_peak_MB"] = peakMb;
  state.counters["repaints"] = benchmark::Counter(repaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildResponsiveness)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bench_wizard needs a display: run it under xvfb-run -a\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(Root());
  return 0;
}
