// Compiling a generated 100 MB folder (HTML and pictures) with each packing
// method, beside the archivers that do the same work in the same run:
// tar | gzip -1 for Normal, tar | gzip -9 for Medium, tar | bzip2 -9 for
// Best, and their parallel peers on the same cores, tar | pigz -1, pigz -9
// and pbzip2 -9 (Debian's pigz and pbzip2 packages; skipped when missing).
// Each run is a separate process, so its wall time and peak memory (max
// RSS) are its own.
//
// The peak-memory benchmarks build a folder of 300 MB of pages with and
// without one 700 MB file (QB_FILM_MB sets its size): a large file is packed
// in pieces, so the two peaks should differ by little.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;    // 60 kB of HTML each
constexpr int kPictures = 400;  // 100 kB of picture-like bytes each
constexpr size_t kPageSize = 60 * 1000;
constexpr size_t kPictureSize = 100 * 1000;

std::string Root() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/qb-bench-compile";
}

const std::string& SourceFolder() {
  static const std::string folder = [] {
    std::string dir = Root() + "/book";
    fs::remove_all(Root());
    fs::create_directories(dir + "/pictures");
    std::mt19937 rng(7);
    const char* words[] = {"harbour", "light", "keeper", "tide", "lantern", "signal",
                           "rock",    "ship",  "chart",  "fog",  "north",   "watch"};
    for (int i = 0; i < kPages; ++i) {
      std::string html = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>";
      while (html.size() < kPageSize) {
        html += "<p>";
        for (int w = 0; w < 40; ++w) {
          html += words[rng() % 12];
          html += ' ';
        }
        html += "</p>\n";
      }
      html += "</body></html>";
      std::ofstream(dir + "/page" + std::to_string(i) + ".html") << html;
    }
    std::string picture(kPictureSize, '\0');
    for (int i = 0; i < kPictures; ++i) {
      // Photographs are already compressed: mostly random bytes.
      for (auto& c : picture) c = static_cast<char>(rng() & 0xFF);
      std::ofstream(dir + "/pictures/p" + std::to_string(i) + ".jpg", std::ios::binary) << picture;
    }
    return dir;
  }();
  return folder;
}

struct CommandRun {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time, the command's processes together
  long peak_kb = 0;
  bool ok = false;
};

// Runs a shell command as its own process: its wall time and peak memory.
CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_kb = usage.ru_maxrss;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One packing method against its anchor, the archiver doing the same work,
// measured in turns in the same run. The iteration time is the method's;
// the counters give both medians, their ratio (the goal is at most 0.55 on
// a machine of two cores) and the peak memory of the method's runs.
bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void BM_MethodAgainstAnchor(benchmark::State& state, const char* method, const char* compressor,
                            const char* parallel) {
  std::string book = Root() + "/book-" + method;
  std::string archive = Root() + "/book.tar.z";
  std::string build =
      std::string(QB_BUILD_TOOL) + " -q -c " + method + " -o " + book + " " + SourceFolder();
  std::string anchor = "tar -cf - -C " + SourceFolder() + " . | " + compressor + " > " + archive;
  std::vector<double> method_ms;
  std::vector<double> anchor_ms;
  std::vector<double> method_cpu_ms;
  std::vector<double> anchor_cpu_ms;
  std::vector<double> parallel_ms;
  const bool haveParallel =
      HaveCommand(std::string(parallel).substr(0, std::string(parallel).find(' ')));
  std::string peer = "tar -cf - -C " + SourceFolder() + " . | " + parallel + " > " + archive;
  long peak_kb = 0;
  for (auto _ : state) {
    if (haveParallel) {
      CommandRun peerRun = RunCommand(peer);
      if (!peerRun.ok) state.SkipWithError(peer.c_str());
      parallel_ms.push_back(peerRun.seconds * 1000);
    }
    CommandRun theirs = RunCommand(anchor);
    CommandRun ours = RunCommand(build);
    if (!theirs.ok) state.SkipWithError(anchor.c_str());
    if (!ours.ok) state.SkipWithError(build.c_str());
    state.SetIterationTime(ours.seconds);
    method_ms.push_back(ours.seconds * 1000);
    anchor_ms.push_back(theirs.seconds * 1000);
    method_cpu_ms.push_back(ours.cpu_seconds * 1000);
    anchor_cpu_ms.push_back(theirs.cpu_seconds * 1000);
    peak_kb = std::max(peak_kb, ours.peak_kb);
  }
  if (method_ms.empty()) return;
  double ours = Median(method_ms);
  double theirs = Median(anchor_ms);
  state.counters["method_ms"] = ours;
  state.counters["anchor_ms"] = theirs;
  state.counters["ratio"] = ours / theirs;
  if (!parallel_ms.empty()) {
    state.counters["parallel_ms"] = Median(parallel_ms);
    state.counters["ratio_to_parallel"] = ours / Median(parallel_ms);
  }
  // Processor time tells a busy machine from a slow program: the method's
  // wall time can only approach its processor time over the cores it gets.
  state.counters["method_cpu_ms"] = Median(method_cpu_ms);
  state.counters["anchor_cpu_ms"] = Median(anchor_cpu_ms);
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["book_MB"] = static_cast<double>(fs::file_size(book)) / 1e6;
  state.counters["anchor_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

// Figures are medians of whole runs, in milliseconds.
void Runs(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK_CAPTURE(BM_MethodAgainstAnchor, normal_vs_tar_gzip_1, "normal", "gzip -1", "pigz -1")
    ->Apply(Runs);
BENCHMARK_CAPTURE(BM_MethodAgainstAnchor, medium_vs_tar_gzip_9, "medium", "gzip -9", "pigz -9")
    ->Apply(Runs);
BENCHMARK_CAPTURE(BM_MethodAgainstAnchor, best_vs_tar_bzip2_9, "best", "bzip2 -9", "pbzip2 -9")
    ->Apply(Runs);

// A folder of 300 MB of pages, and the same with one large file beside them.
std::string FilmFolder(bool withFilm) {
  std::string dir = Root() + (withFilm ? "/film-folder" : "/pages-folder");
  if (fs::exists(dir)) return dir;
  fs::create_directories(dir);
  std::mt19937 rng(3);
  const char* words[] = {"harbour", "light", "keeper", "tide", "lantern", "signal"};
  std::string html;
  while (html.size() < 100000) {
    html += words[rng() % 6];
    html += (html.size() % 80 < 8) ? "\n" : " ";
  }
  for (int i = 0; i < 3000; ++i) {
    std::ofstream(dir + "/page" + std::to_string(i) + ".html") << i << html;
  }
  if (withFilm) {
    const char* mb = std::getenv("QB_FILM_MB");
    size_t size = static_cast<size_t>(mb != nullptr ? std::atoi(mb) : 700) * 1000 * 1000;
    std::ofstream film(dir + "/film.mp4", std::ios::binary);
    std::string piece(1 << 20, '\0');
    for (size_t done = 0; done < size; done += piece.size()) {
      for (auto& c : piece) c = static_cast<char>(rng() & 0xFF);
      film.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), size - done)));
    }
  }
  return dir;
}

// The builder's peak memory for one method, with or without the large file.
void BM_PeakMemory(benchmark::State& state, const char* method, bool withFilm) {
  std::string book = Root() + "/memory-book";
  std::string build =
      std::string(QB_BUILD_TOOL) + " -q -c " + method + " -o " + book + " " + FilmFolder(withFilm);
  long peak_kb = 0;
  for (auto _ : state) {
    CommandRun run = RunCommand(build);
    if (!run.ok) state.SkipWithError(build.c_str());
    state.SetIterationTime(run.seconds);
    peak_kb = run.peak_kb;
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  fs::remove(book);
}

void Once(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(BM_PeakMemory, none_pages, "none", false)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, none_pages_and_film, "none", true)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, normal_pages, "normal", false)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, normal_pages_and_film, "normal", true)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, medium_pages, "medium", false)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, medium_pages_and_film, "medium", true)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, best_pages, "best", false)->Apply(Once);
BENCHMARK_CAPTURE(BM_PeakMemory, best_pages_and_film, "best", true)->Apply(Once);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Root());
  return 0;
}
