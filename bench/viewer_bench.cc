// Time from process start until the start page has finished loading, for an
// e-book of 2,000 pages / 100 MB (pages served from memory, and from the
// temporary folder), and for WebKitGTK's MiniBrowser opening the same pages
// from a plain folder. Both programs quit once the page has loaded
// (QB_EBOOK_EXIT_AFTER_LOAD, --exit-after-load), so each figure is the wall
// time of one whole run. Run under a display: xvfb-run -a ./bench_viewer
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 2000;
constexpr size_t kPageSize = 100 * 1000 * 1000 / kPages;

// A page of text-like HTML: words drawn from a small vocabulary compress
// about as well as real prose.
std::string MakePage(int index, std::mt19937* random) {
  static const char* kWords[] = {"the",   "light",  "keeper", "wrote", "of",    "tides",
                                 "and",   "storms", "that",   "beat",  "upon",  "rocks",
                                 "north", "harbour", "lamp",  "oil",   "night", "ships"};
  std::uniform_int_distribution<size_t> pick(0, sizeof kWords / sizeof kWords[0] - 1);
  std::string page = "<!DOCTYPE html><html><head><title>Page " + std::to_string(index) +
                     "</title></head><body><h1>Page " + std::to_string(index) + "</h1><p>";
  if (index + 1 < kPages) page += "<a href=\"p" + std::to_string(index + 1) + ".html\">next</a> ";
  while (page.size() < kPageSize - 32) {
    page += kWords[pick(*random)];
    page += (page.size() % 700 < 8) ? "</p><p>" : " ";
  }
  page += "</p></body></html>";
  return page;
}

std::string PageName(int index) { return index == 0 ? "index.html" : "p" + std::to_string(index) + ".html"; }

struct Books {
  ~Books() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  std::string dir;
  std::string site;      // the pages as plain files
  std::string memory;    // e-book served from memory
  std::string extract;   // e-book extracting to the temporary folder
};

void BuildEBook(const std::vector<std::string>& pages, bool extract, const std::string& path) {
  fs::copy_file(QB_EBOOK_BINARY, path, fs::copy_options::overwrite_existing);
  qb::EBookSettings settings;
  settings.stubCrc = qb::ComputeFileChecksum(path);
  settings.extractFromMemory = extract ? 1 : 0;
  std::vector<uint8_t> list;
  qb::CUpdateStore store;
  store.Open(path, false);
  for (int i = 0; i < kPages; ++i) {
    std::vector<uint8_t> block;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pages[i].data());
    if (!qb::Pack(bytes, pages[i].size(), qb::kCompressionNormal, &block)) std::abort();
    uint16_t id = static_cast<uint16_t>(i + 1);
    store.SetItem(qb::kContentGroup, id, block.data(), static_cast<uint32_t>(block.size()));
    qb::PageListRecord record;
    record.name = PageName(i);
    record.entryId = id;
    record.inSequence = 1;
    record.searchable = 1;
    qb::AppendPageRecord(record, &list);
  }
  store.SetItem(qb::kInfoGroup, qb::kInfoPageList, list.data(), static_cast<uint32_t>(list.size()));
  auto record = settings.Encode();
  store.SetItem(qb::kInfoGroup, qb::kInfoSettings, record.data(), qb::kSettingsSize);
  store.SetItem(qb::kInfoGroup, qb::kInfoTitle, "Benchmark Book", 15);
  store.Commit();
}

void MakeBooks(Books* books) {
    Books& b = *books;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string pattern = base + "/qbbench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    b.dir = pattern;
    b.site = b.dir + "/site";
    fs::create_directories(b.site);
    std::mt19937 random(7);
    std::vector<std::string> pages;
    for (int i = 0; i < kPages; ++i) {
      pages.push_back(MakePage(i, &random));
      std::ofstream(b.site + "/" + PageName(i), std::ios::binary) << pages.back();
    }
    b.memory = b.dir + "/book";
    b.extract = b.dir + "/book-extract";
    BuildEBook(pages, false, b.memory);
    BuildEBook(pages, true, b.extract);
    std::fprintf(stderr, "pages: %d, %zu bytes; e-book file: %ju bytes\n", kPages,
                 kPageSize * kPages, static_cast<uintmax_t>(fs::file_size(b.memory)));
}

// Made once, on first use, and removed at exit.
const Books& TheBooks() {
  static Books books;
  static const bool made = (MakeBooks(&books), true);
  (void)made;
  return books;
}

// Runs a program to its end; false when it could not run or failed.
bool Run(std::vector<std::string> args, const Books& books) {
  std::vector<gchar*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  std::string home = books.dir + "/home";
  env = g_environ_setenv(env, "QB_EBOOK_EXIT_AFTER_LOAD", "1", TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
  env = g_environ_setenv(env, "TMPDIR", books.dir.c_str(), TRUE);
  int status = 0;
  gchar* out = nullptr;
  bool ran = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                          nullptr, &out, nullptr, &status, nullptr);
  g_strfreev(env);
  bool loaded = ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The viewer reports its start page; a failed load says so.
  if (loaded && args[0] != QB_MINIBROWSER) {
    loaded = out != nullptr && std::string(out).find("title=Page 0\n") != std::string::npos;
  }
  g_free(out);
  return loaded;
}

void RunBenchmark(benchmark::State& state, const std::vector<std::string>& args) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run -a");
    return;
  }
  const Books& books = TheBooks();
  for (auto _ : state) {
    if (!Run(args, books)) {
      state.SkipWithError("the program did not load its start page");
      return;
    }
  }
}

void BM_EBookFromMemory(benchmark::State& state) { RunBenchmark(state, {TheBooks().memory}); }
void BM_EBookFromTemporaryFolder(benchmark::State& state) {
  RunBenchmark(state, {TheBooks().extract});
}
void BM_MiniBrowserFromFolder(benchmark::State& state) {
  gchar* uri = g_filename_to_uri((TheBooks().site + "/index.html").c_str(), nullptr, nullptr);
  std::vector<std::string> args = {QB_MINIBROWSER, "--exit-after-load", uri};
  g_free(uri);
  RunBenchmark(state, args);
}

BENCHMARK(BM_EBookFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_EBookFromTemporaryFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MiniBrowserFromFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
