// Damaged e-books opened by the real viewer: each shows its message and then
// an empty book or the pages that survived, and never crashes or hangs.
#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "common/payload/payload_format.h"
#include "common/platform/coding.h"
#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/book/ebook_app.h"

namespace qb {
namespace {

using test::Bytes;

// A page of at least the size from which the best compression uses bzip2.
std::string LongPage(const std::string& title) {
  std::string page = "<html><head><title>" + title + "</title></head><body>";
  // Numbered, so that bzip2 packs it as it packs text, within zlib's ratio.
  for (int step = 0; page.size() < kBzip2MinInput + 4096; ++step)
    page += "<p>The keeper climbs stair " + std::to_string(step) + " at dusk.</p>";
  return page + "</body></html>";
}

// A true bzip2 bomb: a block of a few dozen bytes that really unpacks to
// 16 MiB of zeros, as it claims.
Bytes Bzip2Bomb() {
  const std::string zeros(size_t{16} << 20, '\0');
  unsigned int packed = 1u << 16;
  Bytes block(5 + packed);
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(block.data() + 5), &packed,
                               const_cast<char*>(zeros.data()),
                               static_cast<unsigned int>(zeros.size()), 9, 0, 30) != BZ_OK) {
    ADD_FAILURE() << "bzip2 could not pack the bomb";
  }
  block.resize(5 + packed);
  EncodeDword(block.data(), static_cast<uint32_t>(zeros.size()));
  block[4] = kMethodBzip2;
  return block;
}

constexpr uint16_t kZlibPage = 1;   // index.html, packed with zlib
constexpr uint16_t kBzip2Page = 2;  // long.html, packed with bzip2
const std::set<std::string> kTitles = {"Home", "Long", "Plain"};

class DamagedBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::HaveDisplay());
    builder_.title = "Damaged Book";
    builder_.Add("index.html", "<html><head><title>Home</title></head><body>home</body></html>");
    builder_.Add("long.html", LongPage("Long"), true, kCompressionBest);
    builder_.Add("plain.html", "<html><head><title>Plain</title></head><body>p</body></html>", true,
                 kCompressionNone);
    builder_.BuildEBook(QB_EBOOK_BINARY, book_);
    good_ = test::ReadFileBytes(book_);
    CUpdateStore store;
    ASSERT_TRUE(store.Open(book_, true).ok() && store.HasPayload());
    base_ = store.PayloadBase();
  }

  // Rewrites one content item's block through the payload code, so that only
  // the block is damaged and the directory around it stays sound.
  void DamageBlock(uint16_t id, const std::function<void(Bytes*)>& damage) {
    CUpdateStore store;
    ASSERT_TRUE(store.Open(book_, false).ok() && store.HasPayload());
    const CUpdateElem* item = store.Find(kContentGroup, id);
    ASSERT_NE(item, nullptr);
    Bytes block(item->Data(), item->Data() + item->size);
    damage(&block);
    store.SetItem(kContentGroup, id, block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_TRUE(store.Commit().ok());
  }

  // Opens the book and asks for every page of its sequence. Returns the
  // titles of the pages that showed; every request ends, loaded or failed.
  std::set<std::string> OpenEveryPage(test::RunningViewer* viewer) {
    std::set<std::string> shown;
    EXPECT_TRUE(viewer->Start());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(viewer->program.Frame()->Window())));
    // The start page's load ends first.
    EXPECT_TRUE(test::Settle(viewer->View()));
    for (const std::string& url : viewer->app.pages.PageUrls()) {
      // Only what happens to this request counts: after a failed page the
      // window may load a blank page, which the next request cancels.
      const int before = viewer->finished;
      viewer->lastFailure.clear();
      webkit_web_view_load_uri(viewer->View(), url.c_str());
      auto failed = [&] { return viewer->lastFailure.rfind(url + ": ", 0) == 0; };
      EXPECT_TRUE(test::WaitUntil([&] {
        return failed() || (viewer->finished > before && viewer->Uri() == url &&
                            !webkit_web_view_is_loading(viewer->View()));
      })) << url
          << " never ended";
      if (failed()) {
        // WebKit shows its error page in the failed page's place; that load
        // ends before the next request, which would otherwise cancel it or
        // be cancelled by it.
        test::WaitUntil(
            [&] {
              return viewer->finished >= before + 2 && !webkit_web_view_is_loading(viewer->View());
            },
            5);
        continue;
      }
      test::WaitUntil([&] { return kTitles.count(viewer->Title()) != 0; }, 3);
      shown.insert(kTitles.count(viewer->Title()) ? viewer->Title() : "untitled " + url);
    }
    return shown;
  }

  test::ViewerSandbox sandbox_;
  test::BookBuilder builder_;
  std::string book_ = sandbox_.File("Damaged Book");
  Bytes good_;
  size_t base_ = 0;
};

// The directory stream itself is damaged: one message, then an empty book.
TEST_F(DamagedBookTest, DamagedDirectoriesOpenAnEmptyBookAfterOneMessage) {
  struct Damage {
    const char* what;
    std::function<void(Bytes*)> apply;
  } damages[] = {
      {"truncated payload",
       [&](Bytes* b) {
         Bytes cut(b->begin(), b->begin() + base_ + 40);
         test::PutDword(&cut, static_cast<uint32_t>(base_));
         test::PutWord(&cut, kPayloadMagic);
         *b = cut;
       }},
      {"count larger than the stream",
       [&](Bytes* b) {
         (*b)[base_ + 2] = 0xFF;
         (*b)[base_ + 3] = 0xFE;
       }},
      {"unknown class name", [&](Bytes* b) { (*b)[base_ + 10] = 'X'; }},
      {"base beyond the file", [&](Bytes* b) { (*b)[b->size() - kTrailerSize + 3] = 0x7F; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = good_;
    d.apply(&bytes);
    test::WriteFileBytes(book_, bytes);
    ScriptedPrompt prompt;
    ScopedPrompt scoped(&prompt);
    test::RunningViewer viewer(book_);
    EXPECT_TRUE(OpenEveryPage(&viewer).empty());
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text.rfind(kDamagedPayloadMessage, 0), 0u)
        << prompt.messages[0].text;
    EXPECT_TRUE(viewer.app.pages.PageUrls().empty());
  }
}

// One block is damaged: that page fails to load, the others show, in both
// serving modes.
TEST_F(DamagedBookTest, ADamagedBlockCostsOnlyItsOwnPage) {
  struct Damage {
    const char* what;
    uint16_t id;
    std::function<void(Bytes*)> apply;
    std::set<std::string> survivors;
  } damages[] = {
      {"zlib block claims 4 GB",
       kZlibPage,
       [](Bytes* b) { EncodeDword(b->data(), 0xFFFFFFF0); },
       {"Long", "Plain"}},
      {"bzip2 block claims 4 GB",
       kBzip2Page,
       [](Bytes* b) { EncodeDword(b->data(), 0xFFFFFFF0); },
       {"Home", "Plain"}},
      {"bzip2 block claims one byte too few",
       kBzip2Page,
       [](Bytes* b) { EncodeDword(b->data(), DecodeDword(b->data()) - 1); },
       {"Home", "Plain"}},
      {"unknown method byte", kZlibPage, [](Bytes* b) { (*b)[4] = 7; }, {"Long", "Plain"}},
      {"bzip2 block that really unpacks 16 MiB from a few dozen bytes",
       kBzip2Page,
       [](Bytes* b) { *b = Bzip2Bomb(); },
       {"Home", "Plain"}},
  };
  for (bool temporaryFolder : {false, true}) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(d.what) + (temporaryFolder ? ", temporary folder" : ", memory"));
      builder_.settings.extractFromMemory = temporaryFolder ? 1 : 0;
      builder_.BuildEBook(QB_EBOOK_BINARY, book_);
      DamageBlock(d.id, d.apply);
      ScriptedPrompt prompt;
      ScopedPrompt scoped(&prompt);
      test::RunningViewer viewer(book_);
      EXPECT_EQ(OpenEveryPage(&viewer), d.survivors);
      EXPECT_EQ(viewer.app.pages.PageUrls().size(), 3u);
    }
  }
}

// Random bit flips in the payload, at fixed seeds: whatever they break, the
// viewer starts, every request ends and the window stays.
TEST_F(DamagedBookTest, RandomBitFlipsNeverCrashOrHang) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Bytes bytes = good_;
    std::uniform_int_distribution<size_t> where(base_, bytes.size() - 1);
    for (int flip = 0; flip < 8; ++flip) bytes[where(random)] ^= 1u << (random() % 8);
    test::WriteFileBytes(book_, bytes);
    ScriptedPrompt prompt;
    ScopedPrompt scoped(&prompt);
    test::RunningViewer viewer(book_);
    std::set<std::string> shown = OpenEveryPage(&viewer);
    EXPECT_LE(shown.size(), 3u);
    EXPECT_LE(prompt.messages.size(), 1u);
  }
}

}  // namespace
}  // namespace qb
