// Full-text search over a generated book of 2,000 pages, 100 MB of HTML
// (QB_BENCH_SEARCH_MB sets another size, same page size), held packed in
// memory (zlib level 1) as an e-book holds it: the first search (every page
// unpacked and stripped, the cache filled), the first search after the
// viewer's background fill, the search without a cache, repeated searches
// served from the page-text cache, and the first search with the book's
// trigram index (the index opened where it lies, only the pages it lets
// through unpacked and stripped); beside `grep -rli` and `grep -rlic` over
// the same pages written as plain files, run as a child process
// (std::system) and timed from the outside like the rest.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/payload/packed_block.h"
#include "common/platform/prompt.h"
#include "compiler/engine/build_progress.h"
#include "compiler/engine/compile.h"
#include "compiler/engine/ebook_project.h"
#include "viewer/search/indexed_search.h"
#include "viewer/search/page_search.h"
#include "viewer/search/trigram_index.h"

namespace {

constexpr size_t kPageSize = 100 * 1000 * 1000 / 2000;

int PageCount() {
  const char* megabytes = std::getenv("QB_BENCH_SEARCH_MB");
  long size = megabytes != nullptr ? std::strtol(megabytes, nullptr, 10) : 100;
  return static_cast<int>(std::max(1L, size) * 1000 * 1000 / static_cast<long>(kPageSize));
}
// In 20 pages only, inside paragraph text: every page must be looked at.
constexpr char kRareWord[] = "quillwort";
constexpr int kRareEvery = 100;

std::string MakeWord(std::mt19937* random) {
  static const char* const kSyllables[] = {"ba",  "ko",  "ri",  "len", "mar", "sto", "vi",
                                           "del", "pan", "tur", "ex",  "or",  "um",  "ca",
                                           "te",  "do",  "gen", "sil", "ar",  "no"};
  std::uniform_int_distribution<int> count(1, 4);
  std::uniform_int_distribution<size_t> pick(0, std::size(kSyllables) - 1);
  std::string word;
  for (int n = count(*random); n > 0; --n) word += kSyllables[pick(*random)];
  return word;
}

class Vocabulary {
 public:
  Vocabulary() {
    std::mt19937 random(7);
    words = {"the", "and", "of", "a", "to", "in", "is", "cat", "dog", "bird", "The", "Cat"};
    while (words.size() < 3000) words.push_back(MakeWord(&random));
  }
  // Zipf-like: low indexes are far more common.
  const std::string& Pick(std::mt19937* random) const {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double x = u(*random);
    return words[static_cast<size_t>(x * x * x * static_cast<double>(words.size() - 1))];
  }

 private:
  std::vector<std::string> words;
};

std::string MakePage(int index, const Vocabulary& vocabulary) {
  std::mt19937 random(static_cast<uint32_t>(index) * 2654435761u);
  std::uniform_int_distribution<int> roll(0, 99);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>Chapter " +
      std::to_string(index) + ": " + vocabulary.Pick(&random) + " " + vocabulary.Pick(&random) +
      "</title>\n<link rel=\"stylesheet\" href=\"../style/book.css\">\n</head>\n<body>\n"
      "<!-- generated page " +
      std::to_string(index) + " -->\n<h1 class=\"chapter\">Chapter " + std::to_string(index) +
      "</h1>\n";
  bool rarePlaced = index % kRareEvery != 7;
  while (page.size() < kPageSize - 200) {
    page += "<p class=\"text\">";
    for (int w = 0; w < 60; ++w) {
      int r = roll(random);
      if (r < 3) {
        page += "<a href=\"page" + std::to_string(roll(random)) + ".html\" title=\"see &quot;" +
                vocabulary.Pick(&random) + "&quot; &gt; more\">" + vocabulary.Pick(&random) +
                "</a> ";
      } else if (r < 6) {
        page += "<b>" + vocabulary.Pick(&random) + "</b> ";
      } else if (r < 7) {
        page += "&amp; ";
      } else if (r < 8) {
        page += vocabulary.Pick(&random) + "&nbsp;";
      } else {
        page += vocabulary.Pick(&random);
        page += r < 15 ? ", " : " ";
      }
    }
    if (!rarePlaced) {
      page += kRareWord;
      page += " ";
      rarePlaced = true;
    }
    page += "</p>\n";
  }
  page += "</body></html>\n";
  return page;
}

struct Book {
  std::vector<qb::SearchablePage> pages;
  std::vector<std::vector<uint8_t>> packed;
  std::unordered_map<std::string, size_t> index;  // key to packed block
  size_t htmlBytes = 0;
  size_t packedBytes = 0;
  std::string folder;  // the same pages as plain files, for grep
  // The search index as the compiler writes it, and how long taking the
  // trigrams and building it took.
  std::vector<uint8_t> searchIndex;
  double indexSeconds = 0;
  double packSeconds = 0;

  Book() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qb-bench-search-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    folder = buffer.data();

    Vocabulary vocabulary;
    qb::TrigramIndexBuilder builder;
    using Clock = std::chrono::steady_clock;
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
      std::string name = "part" + std::to_string(i / 100) + "/page" + std::to_string(i) + ".html";
      std::string html = MakePage(i, vocabulary);
      htmlBytes += html.size();
      std::vector<uint8_t> block;
      auto packStart = Clock::now();
      if (!qb::Pack(reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                    qb::kCompressionNormal, &block)) {
        std::abort();
      }
      auto indexStart = Clock::now();
      builder.AddPage(static_cast<uint32_t>(i + 1), qb::PageTrigrams(html));
      packSeconds += std::chrono::duration<double>(indexStart - packStart).count();
      indexSeconds += std::chrono::duration<double>(Clock::now() - indexStart).count();
      packedBytes += block.size();
      packed.push_back(std::move(block));
      index[name] = pages.size();
      pages.push_back({name, name, true, static_cast<uint32_t>(i + 1)});

      std::filesystem::path file = std::filesystem::path(folder) / name;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(html.data(), static_cast<std::streamsize>(html.size()));
    }
    auto finishStart = Clock::now();
    searchIndex = builder.Finish();
    indexSeconds += std::chrono::duration<double>(Clock::now() - finishStart).count();
  }
  ~Book() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  qb::PageLoader Loader() const {
    return [this](const qb::SearchablePage& page, std::vector<uint8_t>* raw) {
      const std::vector<uint8_t>& block = packed[index.at(page.key)];
      return qb::DecompressEntry(block.data(), block.size(), raw);
    };
  }
};

const Book& TheBook() {
  static Book book;
  return book;
}

void Describe(benchmark::State& state, const Book& book, size_t results) {
  state.counters["results"] = static_cast<double>(results);
  state.counters["html_MB"] = static_cast<double>(book.htmlBytes) / 1e6;
  state.counters["packed_MB"] = static_cast<double>(book.packedBytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.htmlBytes));
}

qb::SearchOptions Options(int64_t flags) { return {(flags & 1) != 0, (flags & 2) != 0}; }

// The query for a benchmark argument: 0 the rare word, 1 three words.
std::string Query(int64_t which) {
  return which == 0 ? std::string(kRareWord) : std::string("(cat or dog) ") + kRareWord;
}

// Every page unpacked, stripped and lowered, filling an empty cache.
void BM_FirstSearch(benchmark::State& state) {
  const Book& book = TheBook();
  qb::SearchResults results;
  std::optional<qb::PageTextCache> cache;
  for (auto _ : state) {
    // Releasing the previous run's cache is not part of the search.
    state.PauseTiming();
    cache.reset();
    cache.emplace();
    state.ResumeTiming();
    qb::RunSearch(kRareWord, {}, book.pages, book.Loader(), &*cache, &results);
  }
  state.counters["cache_MB"] = static_cast<double>(cache->Bytes()) / 1e6;
  Describe(state, book, results.keys.size());
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first search once the viewer's background fill has read every page
// into the cache (the fill itself is not timed): what a reader's first
// search costs after the first page has been shown a while.
void BM_FirstSearchAfterFill(benchmark::State& state) {
  const Book& book = TheBook();
  qb::SearchResults results;
  std::optional<qb::PageTextCache> cache;
  for (auto _ : state) {
    state.PauseTiming();
    cache.reset();
    cache.emplace();
    for (const qb::SearchablePage& page : book.pages) {
      if (!qb::FillPageText(page, book.Loader(), &*cache)) break;
    }
    state.ResumeTiming();
    qb::RunSearch(kRareWord, {}, book.pages, book.Loader(), &*cache, &results);
  }
  state.counters["cache_MB"] = static_cast<double>(cache->Bytes()) / 1e6;
  Describe(state, book, results.keys.size());
}
BENCHMARK(BM_FirstSearchAfterFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Every page unpacked and stripped at every search, nothing kept.
void BM_UncachedSearch(benchmark::State& state) {
  const Book& book = TheBook();
  qb::SearchResults results;
  for (auto _ : state) {
    qb::RunSearch(kRareWord, {}, book.pages, book.Loader(), nullptr, &results);
  }
  Describe(state, book, results.keys.size());
}
BENCHMARK(BM_UncachedSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Searches after the first: args are the query (0 one rare word, 1 three
// words) and the flags (1 match case, 2 whole words).
void BM_RepeatedSearch(benchmark::State& state) {
  const Book& book = TheBook();
  const std::string query = Query(state.range(0));
  const qb::SearchOptions options = Options(state.range(1));
  qb::PageTextCache cache;
  qb::SearchResults results;
  qb::RunSearch(query, options, book.pages, book.Loader(), &cache, &results);
  for (auto _ : state) {
    qb::RunSearch(query, options, book.pages, book.Loader(), &cache, &results);
  }
  state.counters["cache_MB"] = static_cast<double>(cache.Bytes()) / 1e6;
  Describe(state, book, results.keys.size());
}
BENCHMARK(BM_RepeatedSearch)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first search after start with the book's index: the index is opened
// where it lies (in the viewer: in the mapped book), the pages it rules out
// are passed over, and the rest are unpacked, stripped and matched into an
// empty cache. Arg: the query (0 one rare word, 1 three words, 2 a common
// word). Counters: the index's size beside the packed pages, and the time
// taking the trigrams and building the index added to packing the pages.
void BM_FirstSearchWithIndex(benchmark::State& state) {
  const Book& book = TheBook();
  const std::string query = state.range(0) == 2 ? std::string("cat") : Query(state.range(0));
  qb::SearchResults results;
  std::optional<qb::PageTextCache> cache;
  size_t ruledOut = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cache.reset();
    cache.emplace();
    state.ResumeTiming();
    qb::TrigramIndex index;
    if (!index.Open(book.searchIndex.data(), book.searchIndex.size())) {
      state.SkipWithError("index");
    }
    std::vector<qb::SearchablePage> pages = book.pages;
    ruledOut = qb::NarrowByIndex(index, query, {}, &pages);
    qb::RunSearch(query, {}, pages, book.Loader(), &*cache, &results);
  }
  state.counters["pages_read"] = static_cast<double>(book.pages.size() - ruledOut);
  state.counters["index_MB"] = static_cast<double>(book.searchIndex.size()) / 1e6;
  state.counters["index_per_packed"] =
      static_cast<double>(book.searchIndex.size()) / static_cast<double>(book.packedBytes);
  state.counters["index_s"] = book.indexSeconds;
  state.counters["pack_s"] = book.packSeconds;
  Describe(state, book, results.keys.size());
}
BENCHMARK(BM_FirstSearchWithIndex)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The compile of the same pages (all searchable, packing Normal, on a
// stand-in stub), without the search index (arg 0) and with it (arg 1):
// what building the index adds to a compile.
void BM_CompileWithIndex(benchmark::State& state) {
  const Book& book = TheBook();
  const std::string output = book.folder + ".ebook";
  std::vector<uint8_t> stub(300000, 0x5A);
  qb::CompileInputs inputs;
  inputs.stub = stub.data();
  inputs.stubSize = stub.size();
  inputs.helpFolder = book.folder + "-no-help";
  inputs.searchIndex = state.range(0) == 1;
  qb::ScriptedPrompt prompt;
  qb::ScopedPrompt scope(&prompt);
  qb::SilentProgress progress;
  // The machine may be shared: the processor time of every thread of the
  // process tells the work apart from the waiting.
  auto processSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const double processStart = processSeconds();
  for (auto _ : state) {
    qb::EBookProject project;
    project.sourceFolder = book.folder;
    project.ebookPath = output;
    project.compression = qb::kCompressionNormal;
    project.integrateHelp = 0;
    for (const qb::SearchablePage& page : book.pages) {
      auto piece = std::make_unique<qb::CPieceElem>();
      piece->name = page.key;
      for (char& c : piece->name) {
        if (c == '/') c = '\\';
      }
      piece->included = 1;
      piece->inSequence = 1;
      piece->searchable = 1;
      project.files.push_back(std::move(piece));
    }
    if (!qb::Compile(project, inputs, progress).ok()) state.SkipWithError("compile failed");
  }
  state.counters["process_cpu_s"] =
      (processSeconds() - processStart) / static_cast<double>(state.iterations());
  state.counters["book_MB"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  std::remove(output.c_str());
  Describe(state, book, 0);
}
BENCHMARK(BM_CompileWithIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// grep -rli over the pages as files (warm in the page cache after the first
// run), started through the shell as a reader would start it. Arg 0: the
// environment's locale; 1: LC_ALL=C; 2: grep -rlic in the environment's
// locale.
void BM_GrepPlainFiles(benchmark::State& state) {
  const Book& book = TheBook();
  std::string list = book.folder + ".list";
  std::string command = std::string(state.range(0) == 1 ? "LC_ALL=C " : "") +
                        (state.range(0) == 2 ? "grep -rlic " : "grep -rli ") + kRareWord + " '" +
                        book.folder + "' > '" + list + "'";
  if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  }
  size_t files = 0;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) ++files;
  std::remove(list.c_str());
  Describe(state, book, files);
}
BENCHMARK(BM_GrepPlainFiles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
