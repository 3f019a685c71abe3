// Time from process start until the start page has finished loading, for an
// e-book of 2,000 pages / 100 MB laid out as documentation generators write
// it (every page loads _static/ style sheets, one importing another, a
// script and a picture, which the page list holds after its 400th page;
// pages served from memory, the same with no
// searchable page so that the search's background fill has nothing to do,
// and from the temporary folder), and for WebKitGTK's MiniBrowser opening the same pages
// from a plain folder. Both programs quit once the page has loaded
// (QB_EBOOK_EXIT_AFTER_LOAD, --exit-after-load), so each figure is the wall
// time from starting the program until its process has ended. Run under a
// display: xvfb-run -a ./bench_viewer
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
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
  static const char* kWords[] = {"the",   "light",   "keeper", "wrote", "of",    "tides",
                                 "and",   "storms",  "that",   "beat",  "upon",  "rocks",
                                 "north", "harbour", "lamp",   "oil",   "night", "ships"};
  std::uniform_int_distribution<size_t> pick(0, sizeof kWords / sizeof kWords[0] - 1);
  std::string page = "<!DOCTYPE html><html><head><title>Page " + std::to_string(index) +
                     "</title><link rel=\"stylesheet\" href=\"_static/basic.css\">"
                     "<script src=\"_static/doctools.js\"></script></head><body>"
                     "<div class=\"logo\"></div><h1>Page " +
                     std::to_string(index) + "</h1><p>";
  if (index + 1 < kPages) page += "<a href=\"p" + std::to_string(index + 1) + ".html\">next</a> ";
  while (page.size() < kPageSize - 32) {
    page += kWords[pick(*random)];
    page += (page.size() % 700 < 8) ? "</p><p>" : " ";
  }
  page += "</p></body></html>";
  return page;
}

std::string PageName(int index) {
  return index == 0 ? "index.html" : "p" + std::to_string(index) + ".html";
}

// A file of the book: its name and bytes.
using BookFile = std::pair<std::string, std::string>;

// What every page loads, of about the size documentation themes have.
std::vector<BookFile> StaticFiles() {
  std::string rules;
  std::string script = "window.doctools = {};\n";
  for (int i = 0; rules.size() < 40000; ++i) {
    rules += ".rule" + std::to_string(i) + " { margin: " + std::to_string(i % 17) + "px; color: #" +
             std::to_string(100 + i % 800) + "; }\n";
    script += "window.doctools.f" + std::to_string(i) + " = function (x) { return x + " +
              std::to_string(i) + "; };\n";
  }
  return {{"_static/basic.css", "@import url(\"theme.css\");\n" + rules},
          {"_static/theme.css",
           "body { font-family: sans-serif; margin: 0 2em; }\n"
           ".logo { width: 64px; height: 64px; background-image: url(\"logo.svg\"); }\n" +
               rules},
          {"_static/doctools.js", script},
          {"_static/logo.svg",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
           "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#2a6\"/></svg>"}};
}

struct Books {
  ~Books() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  std::string dir;
  std::string site;     // the pages as plain files
  std::string memory;   // e-book served from memory
  std::string extract;  // e-book extracting to the temporary folder
  // Served from memory, with no page marked searchable: nothing for the
  // search's background fill, which otherwise starts after the first page.
  std::string unsearchable;
};

void BuildEBook(const std::vector<BookFile>& files, bool extract, const std::string& path,
                bool searchable = true) {
  fs::copy_file(QB_EBOOK_BINARY, path, fs::copy_options::overwrite_existing);
  qb::EBookSettings settings;
  settings.stubCrc = qb::ComputeFileChecksum(path);
  settings.extractFromMemory = extract ? 1 : 0;
  std::vector<uint8_t> list;
  qb::CUpdateStore store;
  if (!store.Open(path, false).ok()) std::abort();
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<uint8_t> block;
    const std::string& content = files[i].second;
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    if (!qb::Pack(bytes, content.size(), qb::kCompressionNormal, &block)) std::abort();
    uint16_t id = static_cast<uint16_t>(i + 1);
    store.SetItem(qb::kContentGroup, id, block.data(), static_cast<uint32_t>(block.size()));
    qb::PageListRecord record;
    record.name = files[i].first;
    record.entryId = id;
    record.inSequence = 1;
    record.searchable = searchable ? 1 : 0;
    qb::AppendPageRecord(record, &list);
  }
  store.SetItem(qb::kInfoGroup, qb::kInfoPageList, list.data(), static_cast<uint32_t>(list.size()));
  auto record = settings.Encode();
  store.SetItem(qb::kInfoGroup, qb::kInfoSettings, record.data(), qb::kSettingsSize);
  store.SetItem(qb::kInfoGroup, qb::kInfoTitle, "Benchmark Book", 15);
  if (!store.Commit().ok()) std::abort();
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
  fs::create_directories(b.site + "/_static");
  std::mt19937 random(7);
  // Every file in the page sequence, as a new project puts them.
  std::vector<BookFile> pages;
  for (int i = 0; i < kPages; ++i) {
    if (i == 400) {
      for (const BookFile& file : StaticFiles()) pages.push_back(file);
    }
    pages.emplace_back(PageName(i), MakePage(i, &random));
  }
  for (const BookFile& file : pages) {
    std::ofstream(b.site + "/" + file.first, std::ios::binary) << file.second;
  }
  b.memory = b.dir + "/book";
  b.extract = b.dir + "/book-extract";
  BuildEBook(pages, false, b.memory);
  BuildEBook(pages, true, b.extract);
  b.unsearchable = b.dir + "/book-unsearchable";
  BuildEBook(pages, false, b.unsearchable, /*searchable=*/false);
  // Let the writing settle before anything is timed.
  sync();
  std::fprintf(stderr, "pages: %d, %zu bytes; e-book file: %ju bytes\n", kPages, kPageSize * kPages,
               static_cast<uintmax_t>(fs::file_size(b.memory)));
}

// Made once, on first use, and removed at exit.
const Books& TheBooks() {
  static Books books;
  static const bool made = (MakeBooks(&books), true);
  (void)made;
  return books;
}

// Runs a program until its own process ends (its WebKit helper processes
// may linger a moment longer; they are not waited for). Standard output goes
// to a file, so that the viewer's report can be checked. False when the
// program could not run, failed, or did not report its start page.
bool Run(const std::vector<std::string>& args, const Books& books, bool checkReport) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string home = books.dir + "/home";
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "QB_EBOOK_EXIT_AFTER_LOAD", "1", TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
  env = g_environ_setenv(env, "TMPDIR", books.dir.c_str(), TRUE);
  std::string report = books.dir + "/report.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string errors = books.dir + "/errors.txt";
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  g_strfreev(env);
  if (spawned != 0) return false;
  int status = 0;
  bool ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(report);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ended && (!checkReport || text.find("title=Page 0\n") != std::string::npos)) return true;
  // What the program said, for the reader of the failure.
  std::ifstream said(errors);
  std::string messages((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s: status %d\n%s%s\n", args[0].c_str(), status, text.c_str(),
               messages.c_str());
  return false;
}

void RunBenchmark(benchmark::State& state, const std::vector<std::string>& args) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run -a");
    return;
  }
  const Books& books = TheBooks();
  // One untimed run first, so that every program starts with its files in
  // the page cache.
  if (!Run(args, books, args[0] != QB_MINIBROWSER)) {
    state.SkipWithError("the program did not load its start page");
    return;
  }
  for (auto _ : state) {
    if (!Run(args, books, args[0] != QB_MINIBROWSER)) {
      state.SkipWithError("the program did not load its start page");
      return;
    }
  }
}

void BM_EBookFromMemory(benchmark::State& state) { RunBenchmark(state, {TheBooks().memory}); }
void BM_EBookFromMemoryWithoutSearchFill(benchmark::State& state) {
  RunBenchmark(state, {TheBooks().unsearchable});
}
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
BENCHMARK(BM_EBookFromMemoryWithoutSearchFill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_EBookFromTemporaryFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MiniBrowserFromFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
