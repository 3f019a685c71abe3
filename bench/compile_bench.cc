// Compiling a generated 100 MB folder (HTML and pictures) with each packing
// method, beside the archivers that do the same work: tar | gzip -1 for
// Normal, gzip -9 for Medium, bzip2 -9 for Best. Each run is a separate
// process, so its wall time and peak memory (max RSS) are its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

// Runs a shell command; reports its wall time as the iteration time and its
// peak memory as a counter.
void RunCommand(benchmark::State& state, const std::string& command) {
  long peak_kb = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError(command.c_str());
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
}

void BM_Quillbind(benchmark::State& state, const char* method) {
  std::string out = Root() + "/book-" + method;
  RunCommand(state,
             std::string(QB_BUILD_TOOL) + " -q -c " + method + " -o " + out + " " + SourceFolder());
  state.counters["book_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

void BM_Archiver(benchmark::State& state, const char* compressor) {
  RunCommand(state, "tar -cf - -C " + SourceFolder() + " . | " + compressor + " > " + Root() +
                        "/book.tar.z");
  state.counters["book_MB"] = static_cast<double>(fs::file_size(Root() + "/book.tar.z")) / 1e6;
}

// Each figure is the wall time of whole runs, in milliseconds; the slow
// bzip2 pair runs twice, the others three times.
void ThreeRuns(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
void TwoRuns(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK_CAPTURE(BM_Quillbind, normal, "normal")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_Archiver, gzip_1, "gzip -1")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_Quillbind, medium, "medium")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_Archiver, gzip_9, "gzip -9")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_Quillbind, best, "best")->Apply(TwoRuns);
BENCHMARK_CAPTURE(BM_Archiver, bzip2_9, "bzip2 -9")->Apply(TwoRuns);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Root());
  return 0;
}
