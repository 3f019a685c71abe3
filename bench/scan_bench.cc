// Scanning source folders of 2,000 and 20,000 files: a first scan, and a
// re-scan of a project that already lists every file. Both must grow about
// linearly with the number of files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/platform/prompt.h"
#include "compiler/engine/ebook_project.h"

namespace {

constexpr int kFilesPerFolder = 100;

// A source folder of count files in folders of 100: pages, pictures and a
// few ignored files, made once per size and removed at exit.
class BenchFolders {
 public:
  ~BenchFolders() {
    std::error_code ignored;
    for (auto& entry : folders_) std::filesystem::remove_all(entry.second, ignored);
  }

  const std::string& Get(int count) {
    auto found = folders_.find(count);
    if (found != folders_.end()) return found->second;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qbscan-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    std::string root = buffer.data();
    const char* extensions[] = {"html", "htm", "gif", "PNG", "css", "zip"};
    for (int i = 0; i < count; ++i) {
      std::string folder = root + "/part" + std::to_string(i / kFilesPerFolder);
      if (i % kFilesPerFolder == 0) ::mkdir(folder.c_str(), 0755);
      std::string path = folder + "/Page" + std::to_string(i) + "." + extensions[i % 6];
      std::FILE* f = std::fopen(path.c_str(), "w");
      if (f == nullptr) std::abort();
      std::fclose(f);
    }
    return folders_[count] = root;
  }

 private:
  std::map<int, std::string> folders_;
};

BenchFolders& Folders() {
  static BenchFolders folders;
  return folders;
}

void BM_FirstScan(benchmark::State& state) {
  const std::string& folder = Folders().Get(static_cast<int>(state.range(0)));
  qb::ScriptedPrompt quiet;
  qb::ScopedPrompt scope(&quiet);
  qb::EBookProject project;
  size_t entries = 0;
  for (auto _ : state) {
    project.ScanSourceFolder(folder);
    entries = project.files.size();
    // Emptying the list for the next round is not part of the scan.
    state.PauseTiming();
    project.files.clear();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_Rescan(benchmark::State& state) {
  const std::string& folder = Folders().Get(static_cast<int>(state.range(0)));
  qb::ScriptedPrompt quiet;
  qb::ScopedPrompt scope(&quiet);
  qb::EBookProject project;
  project.ScanSourceFolder(folder);
  for (auto _ : state) project.ScanSourceFolder(folder);
  state.counters["entries"] = static_cast<double>(project.files.size());
}

BENCHMARK(BM_FirstScan)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rescan)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
