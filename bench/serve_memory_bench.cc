// The viewer's own peak memory (its process's max RSS, WebKit's helper
// processes apart) while a page of a memory-mode book reads a large entry to
// its end with a streamed fetch, beside the same book without that entry.
// A large entry is unpacked as WebKit reads it, so the two should differ by
// little more than the buffers in flight, whatever the entry's size.
// QB_FILM_MB sets the entry's size (default 700). Needs a display:
//   xvfb-run -a ./bench/bench_serve_memory
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

constexpr int kPages = 300;

// The start page reads film.bin through its body's stream, counting bytes,
// and says it is done in its title.
constexpr char kReader[] =
    "<!DOCTYPE html><html><head><title>reading</title></head><body><script>"
    "(async () => { let n = 0;"
    "  try { const r = await fetch('film.bin'); const reader = r.body.getReader();"
    "    for (;;) { const {done, value} = await reader.read(); if (done) break; n += value.length; "
    "}"
    "  } catch (e) {}"
    "  document.title = 'read:' + n; })();"
    "</script></body></html>";

size_t FilmBytes() {
  const char* mb = std::getenv("QB_FILM_MB");
  return static_cast<size_t>(mb != nullptr ? std::atoi(mb) : 700) * 1000 * 1000;
}

// Film-like bytes: mostly incompressible, with quieter stretches.
std::string Film(size_t size) {
  std::string film(size, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    film[i] = (i >> 16) % 4 == 0 ? static_cast<char>(i & 7) : static_cast<char>(x >> 24);
  }
  return film;
}

void AddItem(qb::CUpdateStore* store, std::vector<uint8_t>* list, uint16_t id,
             const std::string& name, const std::string& content) {
  std::vector<uint8_t> block;
  const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
  if (!qb::Pack(bytes, content.size(), qb::kCompressionNormal, &block)) std::abort();
  store->SetItem(qb::kContentGroup, id, block.data(), static_cast<uint32_t>(block.size()));
  qb::PageListRecord record;
  record.name = name;
  record.entryId = id;
  record.inSequence = 1;
  record.searchable = 0;
  qb::AppendPageRecord(record, list);
}

// A memory-mode book of kPages pages, with the film when filmSize > 0.
void BuildBook(const std::string& path, size_t filmSize) {
  fs::copy_file(QB_EBOOK_BINARY, path, fs::copy_options::overwrite_existing);
  qb::EBookSettings settings;
  settings.stubCrc = qb::ComputeFileChecksum(path);
  settings.extractFromMemory = 0;
  qb::CUpdateStore store;
  if (!store.Open(path, false).ok()) std::abort();
  std::vector<uint8_t> list;
  uint16_t id = 1;
  AddItem(&store, &list, id++, "index.html", kReader);
  for (int i = 0; i < kPages; ++i) {
    AddItem(
        &store, &list, id++, "p" + std::to_string(i) + ".html",
        "<html><body>" + std::string(20000, static_cast<char>('a' + i % 26)) + "</body></html>");
  }
  if (filmSize > 0) AddItem(&store, &list, id++, "film.bin", Film(filmSize));
  store.SetItem(qb::kInfoGroup, qb::kInfoPageList, list.data(), static_cast<uint32_t>(list.size()));
  auto record = settings.Encode();
  store.SetItem(qb::kInfoGroup, qb::kInfoSettings, record.data(), qb::kSettingsSize);
  store.SetItem(qb::kInfoGroup, qb::kInfoTitle, "Film Book", 10);
  if (!store.Commit().ok()) std::abort();
}

// Runs the book until its page has read the film; its max RSS in MB, or a
// negative number when it did not get there.
double PeakOfRun(const std::string& book, const std::string& dir, size_t filmSize) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string done = "title:read:" + std::to_string(filmSize);
    setenv("QB_EBOOK_EXIT_AFTER_LOAD", done.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("TMPDIR", dir.c_str(), 1);
    std::freopen((dir + "/report.txt").c_str(), "w", stdout);
    execl(book.c_str(), book.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Books {
  std::string dir;
  std::string withFilm;
  std::string withoutFilm;
  ~Books() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
};

const Books& TheBooks() {
  static Books books;
  if (books.dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/qbfilm-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    books.dir = pattern;
    books.withFilm = books.dir + "/film-book";
    books.withoutFilm = books.dir + "/plain-book";
    BuildBook(books.withoutFilm, 0);
    BuildBook(books.withFilm, FilmBytes());
    std::fprintf(stderr, "film: %zu bytes; book: %ju bytes\n", FilmBytes(),
                 static_cast<uintmax_t>(fs::file_size(books.withFilm)));
  }
  return books;
}

void Measure(benchmark::State& state, bool film) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run -a");
    return;
  }
  const Books& books = TheBooks();
  double peak = 0;
  for (auto _ : state) {
    peak = PeakOfRun(film ? books.withFilm : books.withoutFilm, books.dir, film ? FilmBytes() : 0);
    if (peak < 0) {
      state.SkipWithError("the page did not read its film to the end");
      return;
    }
  }
  state.counters["viewer_peak_rss_mb"] = peak;
}

void BM_ViewerWithoutTheFilm(benchmark::State& state) { Measure(state, false); }
void BM_ViewerReadingTheFilm(benchmark::State& state) { Measure(state, true); }

BENCHMARK(BM_ViewerWithoutTheFilm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ViewerReadingTheFilm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
