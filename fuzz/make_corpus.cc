// Writes the fuzz targets' seed corpora from real files: an e-book built
// from the sample book, our icon, and project files of every version the
// loader reads. The page-text target also reads the sample book's folder.
//
// Usage: make_corpus EBOOK SOURCE_TREE CORPUS_FOLDER
//   EBOOK        an e-book built from examples/sample-book
//   SOURCE_TREE  the project's source tree (for the pages and the icon)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "common/platform/coding.h"
#include "common/platform/prompt.h"
#include "common/resources/section_locator.h"
#include "compiler/engine/ebook_project.h"
#include "fuzz/fuzz_input.h"
#include "tests/engine/project_bytes.h"
#include "viewer/search/trigram_index.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Reads the whole file. A file that cannot be opened gives empty bytes, not an error, so each
// caller decides what empty means: main stops on a short e-book, while the icon seed is simply
// written empty.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder is created before each write, so targets need no setup. Any failed write ends the
// program with status 1, so a partly written corpus is never taken for a good one.
void WriteSeed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_corpus: cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The payload with its trailer's base moved to follow the fuzzers' stub prefix.
Bytes RebasedPayload(const Bytes& book) {
  // The trailer is the last kTrailerSize bytes. main has already checked that the book holds at
  // least that many, and a base past the end is refused, so the copy below stays inside the book.
  auto base = qb::PayloadBaseOf(book.data() + book.size() - qb::kTrailerSize);
  if (!base || *base > book.size()) {
    std::fprintf(stderr, "make_corpus: not an e-book\n");
    std::exit(1);
  }
  // The copy runs from the payload base to the end of the book. The trailer's base dword is then
  // set to the prefix length (16), because the payload and viewer_startup targets write StubPrefix
  // before each input.
  Bytes payload(book.begin() + *base, book.end());
  qb::EncodeDword(payload.data() + payload.size() - qb::kTrailerSize,
                  static_cast<uint32_t>(qb::fuzz::StubPrefix().size()));
  return payload;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments are required. A wrong count exits with status 2, apart from the status
  // 1 used for failures.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s EBOOK SOURCE_TREE CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  // Messages raised while the book and project are read go to this scripted prompt for as long as
  // scope lives.
  qb::ScriptedPrompt prompt;
  qb::ScopedPrompt scope(&prompt);
  const fs::path ebook = argv[1], tree = argv[2], corpus = argv[3];
  const Bytes book = ReadAll(ebook);
  if (book.size() < qb::kTrailerSize) {
    std::fprintf(stderr, "make_corpus: cannot read %s\n", argv[1]);
    return 1;
  }

  const Bytes payload = RebasedPayload(book);
  WriteSeed(corpus / "payload", "sample-book", payload);
  WriteSeed(corpus / "viewer_startup", "sample-book", payload);

  qb::CUpdateStore store;
  // A book the store cannot open, or one that has no payload, ends the run with status 1 and no
  // message.
  if (!store.Open(ebook.string(), true).ok() || !store.HasPayload()) return 1;
  int blocks = 0;
  const auto* group =
      dynamic_cast<const qb::CUpdateDir*>(store.Root().FindChild(qb::kContentGroup));
  // At most 12 content items are written, each named by its id. Items over 64 KiB are skipped
  // without counting, and a book with no content group gives no item seeds.
  for (size_t i = 0; group != nullptr && i < group->children.size() && blocks < 12; ++i) {
    const auto& item = group->children[i];
    if (item->size > 64 * 1024) continue;  // keep the seeds small
    WriteSeed(corpus / "packed_block", "item-" + std::to_string(item->id),
              Bytes(item->Data(), item->Data() + item->size));
    ++blocks;
  }
  // The sample book's search index, and a small one of two pages.
  if (const qb::CUpdateElem* item = store.Find(qb::kInfoGroup, qb::kInfoSearchIndex)) {
    WriteSeed(corpus / "search_index", "sample-book",
              Bytes(item->Data(), item->Data() + item->size));
  }
  qb::TrigramIndexBuilder small;
  // Page numbers 1 and 3 leave a gap, so the index is not a plain run of pages.
  small.AddPage(1, qb::PageTrigrams("<title>Tides</title><p>The lantern at dusk</p>"));
  small.AddPage(3, qb::PageTrigrams("<p>caf&eacute; and the keeper</p>"));
  WriteSeed(corpus / "search_index", "two-pages", small.Finish());

  const Bytes page = ReadAll(tree / "examples/sample-book/index.html");
  // Methods 0 to 3 are the same ones the packed-block target round-trips. A method that Pack
  // refuses simply leaves no seed.
  for (int compression = 0; compression <= 3; ++compression) {
    Bytes block;
    if (qb::Pack(page.data(), page.size(), compression, &block)) {
      WriteSeed(corpus / "packed_block", "index-method-" + std::to_string(compression), block);
    }
  }

  // The first byte is the tag page_list_fuzzer tests: low bit 0 reads the rest as the page list, 1
  // as the settings record. A missing info item is skipped.
  for (auto [item, tag, name] : {std::tuple{qb::kInfoPageList, uint8_t{0}, "page-list"},
                                 std::tuple{qb::kInfoSettings, uint8_t{1}, "settings"}}) {
    const qb::CUpdateElem* elem = store.Find(qb::kInfoGroup, item);
    if (elem == nullptr) continue;
    Bytes seed{tag};
    seed.insert(seed.end(), elem->Data(), elem->Data() + elem->size);
    WriteSeed(corpus / "page_list", name, seed);
  }

  // Projects: one the engine saves, and hand-made files of each version.
  {
    // Save writes to lastProjectFile once sourceValid is set, as the project target also does
    // before saving. The folder is created here because no seed has been written to it yet.
    qb::EBookProject project;
    project.ScanSourceFolder((tree / "examples/sample-book").string());
    project.ebookPath = "/tmp/book";
    project.title = "The Lighthouse Keeper's Handbook";
    project.sourceValid = 1;
    project.lastProjectFile = (corpus / "project_file" / "sample-book.ebp").string();
    fs::create_directories(corpus / "project_file");
    if (!project.Save().ok()) return 1;
  }
  const std::vector<qb::test::HandPiece> pieces = {
      {"index.html", 1, 0, 1, 1}, {"chapter1/intro.html", 1, 0, 1, 1}, {"style.css", 0, 0, 0, 1}};
  // Hand-made files come in three versions, and each seed is named by the dword count passed with
  // it.
  for (auto [version, dwords] :
       {std::pair{qb::kProjectVersion, 33}, std::pair{qb::kProjectVersionNoMenu, 32},
        std::pair{qb::kProjectVersionOld, 30}}) {
    WriteSeed(corpus / "project_file", "version-" + std::to_string(dwords),
              qb::test::ProjectBytes(version, pieces, {{4, "Guide"}, {5, "/tmp/src"}},
                                     {{1, 1}, {2, 800}, {3, 600}}, dwords));
  }

  WriteSeed(corpus / "ico", "ebook.ico", ReadAll(tree / "resources/icons/ebook.ico"));
  {
    // The stub's .rsrc bytes become the input that resource_section_fuzzer places as the section
    // of its ELF and PE images.
    qb::MemoryByteSource source(book);
    auto location = qb::FindResourceSection(source);
    if (!location) {
      std::fprintf(stderr, "make_corpus: the e-book carries no .rsrc\n");
      return 1;
    }
    WriteSeed(corpus / "resource_section", "stub-rsrc", qb::ReadSection(source, *location));
  }

  // Each seed is laid out as query, a zero byte, then the text, because query_fuzzer splits its
  // input at the first zero byte.
  const char* queries[] = {"lighthouse", "tide and (moon or stars)", "keeper or log",
                           "((a b) or c)", "\"quoted\" and more"};
  const std::string text = "The keeper's log: tide tables, stars and the moon.";
  for (size_t i = 0; i < std::size(queries); ++i) {
    Bytes seed = Text(queries[i]);
    seed.push_back(0);
    seed.insert(seed.end(), text.begin(), text.end());
    WriteSeed(corpus / "query", "query-" + std::to_string(i), seed);
  }
  // The sample book's pages themselves are read from examples/ by fuzz.sh.
  WriteSeed(corpus / "page_text", "references.html",
            Text("<html><head><TITLE>Index &#8212; Guide &amp; more</TITLE></head>"
                 "<body><!-- note --><p class=\"a\">caf&eacute; &#x2014; &nbsp;&lt;tag&gt;"
                 "<script>var x = \"<b>\";</script>&trade;&reg;&quot;&notit;</p></body></html>"));
  return 0;
}
