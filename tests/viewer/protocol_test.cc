/*
 * Tests CEBookProtocol, the request object behind the e-book scheme. It covers the status-code
 * form of UrlToPath, the static CombineUrl, CompareUrl and QueryInfo helpers, and the per-request
 * lifecycle. Start resolves the URL and pushes progress, data and a result to a ProtocolSink
 * before returning, and Read then hands out the page. RecordingSink keeps every callback in order,
 * so a test can check the sequence and even act from inside a progress report. ProtocolTest builds
 * the same three-entry book in SetUp, so each test can create protocols straight away.
 */
#include "viewer/protocol/ebook_protocol.h"

#include <gtest/gtest.h>

#include "tests/viewer/book_builder.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {
namespace {

// Same table as the optional-returning form, but a failure is reported as kInetEInvalidUrl and the
// path is checked only on success.
TEST(UrlToPathTest, Table) {
  struct Case {
    const char* url;
    HResult result;
    const char* path;
  } cases[] = {
      {"e-book:///chapter1/intro.html", kSOk, "chapter1/intro.html"},
      {"e-book://chapter1/intro.html", kSOk, "chapter1/intro.html"},
      {"e-book:chapter1/intro.html/", kSOk, "chapter1/intro.html"},
      {"e-book:///my%20page.html", kSOk, "my page.html"},
      {"e-book:///%C3%BCber.html", kSOk,
       "\xC3\xBC"
       "ber.html"},
      {"e-book:///100%.html", kSOk, "100%.html"},  // not an escape
      {"e-book:///a%2", kSOk, "a%2"},
      {"e-book:///page.html?x=1", kSOk, "page.html?x=1"},
      {"e-book:///page.html#top", kSOk, "page.html#top"},
      // '\' separates folders, escaped or not; "." and ".." are resolved.
      {"e-book:///img\\a.gif", kSOk, "img/a.gif"},
      {"e-book:///img%5Ca.gif", kSOk, "img/a.gif"},
      {"e-book:///chapter/..\\img\\a.gif", kSOk, "img/a.gif"},
      {"e-book:///a/./b/../c.html", kSOk, "a/c.html"},
      {"e-book:///../../up.html", kSOk, "up.html"},
      {"e-book:///a/..%2Fb.html?x=../y", kSOk, "b.html?x=../y"},
      {"e-book://", kSOk, ""},
      {"e-book:", kSOk, ""},
      {"no-colon-here", kInetEInvalidUrl, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(UrlToPath(c.url, &path), c.result) << c.url;
    if (c.result == kSOk) {
      EXPECT_EQ(path, c.path) << c.url;
    }
  }
}

// A relative part resolves against the base's folder, and a fragment alone is appended to the full
// base. A URL with another scheme returns kInetEDefaultAction so the caller handles it. A base
// with no slash after "e-book:" is treated as a folder, giving "e-book:index.html/other.html".
TEST(CombineUrlTest, Table) {
  struct Case {
    const char* base;
    const char* relative;
    HResult result;
    const char* combined;
  } cases[] = {
      {"e-book://book/chapter1/intro.html", "../images/cover.gif", kSOk,
       "e-book://book/images/cover.gif"},
      {"e-book://book/chapter1/intro.html", "#top", kSOk, "e-book://book/chapter1/intro.html#top"},
      {"e-book://book/chapter1/intro.html", "next.html#part", kSOk,
       "e-book://book/chapter1/next.html#part"},
      {"e-book:///index.html", "./chapter1/intro.html", kSOk, "e-book:///chapter1/intro.html"},
      {"e-book:///a/b/c.html", "..\\..\\d.html", kSOk, "e-book:///d.html"},
      {"e-book:///a/b/c.html", "x/../y.html", kSOk, "e-book:///a/b/y.html"},
      {"e-book:index.html", "other.html", kSOk, "e-book:index.html/other.html"},
      {"/../x", "y", kSOk, "/../y"},  // "/../" at the start stays
      {"e-book:///a.html", "http://example.org/", kInetEDefaultAction, ""},
      {"e-book:///a.html", "mailto:x@y", kInetEDefaultAction, ""},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(CEBookProtocol::CombineUrl(c.base, c.relative, 1024, &result), c.result)
        << c.base << " + " << c.relative;
    if (c.result == kSOk) {
      EXPECT_EQ(result, c.combined) << c.base << " + " << c.relative;
    }
  }
}

// The size counts the terminator. A null base or a size of zero is refused, while 8 cuts the
// output to the first 7 characters.
TEST(CombineUrlTest, RefusesMissingInputAndCutsToTheResultSize) {
  std::string result;
  EXPECT_EQ(CEBookProtocol::CombineUrl(nullptr, "a.html", 100, &result), kEInvalidArg);
  EXPECT_EQ(CEBookProtocol::CombineUrl("e-book:///x", "a.html", 0, &result), kEInvalidArg);
  EXPECT_EQ(CEBookProtocol::CombineUrl("e-book:///x", "a.html", 8, &result), kSOk);
  EXPECT_EQ(result, "e-book:");  // 7 characters and the terminator
}

// Only exact byte equality gives kSOk. Case or a trailing slash gives kSFalse.
TEST(CompareUrlTest, IsCaseSensitive) {
  EXPECT_EQ(CEBookProtocol::CompareUrl("e-book:///a.html", "e-book:///a.html"), kSOk);
  EXPECT_EQ(CEBookProtocol::CompareUrl("e-book:///a.html", "e-book:///A.html"), kSFalse);
  EXPECT_EQ(CEBookProtocol::CompareUrl("e-book:///a.html", "e-book:///a.html/"), kSFalse);
}

// Navigation is the only flag reported as 1. Options answered with kInetEDefaultAction must leave
// the caller's value alone.
TEST(QueryInfoTest, Table) {
  struct Case {
    QueryOption option;
    HResult result;
    uint32_t value;
  } cases[] = {
      {QueryOption::kCanNavigate, kSOk, 1},
      {QueryOption::kUsesNetwork, kSOk, 0},
      {QueryOption::kIsCached, kSOk, 0},
      {QueryOption::kUsesCache, kSOk, 0},
      {QueryOption::kIsSecure, kSOk, 0},
      {QueryOption::kIsSafe, kSOk, 0},
      {QueryOption::kContentType, kInetEDefaultAction, 77},
      {QueryOption::kRecombine, kInetEDefaultAction, 77},
  };
  for (const Case& c : cases) {
    // The 77 shows which options write the value and which leave it untouched.
    uint32_t value = 77;
    EXPECT_EQ(CEBookProtocol::QueryInfo(c.option, &value), c.result);
    EXPECT_EQ(value, c.value);
  }
}

// Records every report, in order.
class RecordingSink : public ProtocolSink {
 public:
  // One ReportData call: its flags, bytes available so far and total.
  struct Data {
    uint32_t flags;
    uint32_t progress;
    uint32_t max;
  };
  void ReportProgress(BindStatus status, const std::string& text) override {
    progress.push_back(status);
    progressText = text;
    // Lets a test run code inside Start's own progress callback.
    if (onProgress) onProgress();
  }
  void ReportData(uint32_t flags, uint32_t p, uint32_t max) override {
    data.push_back({flags, p, max});
  }
  void ReportResult(HResult result, const std::string&) override { results.push_back(result); }

  std::vector<BindStatus> progress;
  std::string progressText;
  std::vector<Data> data;
  std::vector<HResult> results;
  std::function<void()> onProgress;
};

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.Add("index.html", "<p>Hello, reader</p>");
    builder_.Add("empty.html", "");
    builder_.Add("docs/letter.doc", "not served");
    builder_.WriteTo(&store_);
    ASSERT_TRUE(pages_.BuildPageMap(false, nullptr));
  }
  // Reads in chunks of piece bytes until Read stops returning kSOk. Each chunk must be non-empty
  // and the final call must report 0 bytes. With piece 7, the 20-byte page arrives as 7, 7 and 6,
  // then a failing call.
  std::string ReadAll(CEBookProtocol& protocol, uint32_t piece) {
    std::string got;
    std::vector<char> buffer(piece);
    uint32_t n = 0;
    while (protocol.Read(buffer.data(), piece, &n) == kSOk) {
      EXPECT_GT(n, 0u);
      got.append(buffer.data(), n);
    }
    EXPECT_EQ(n, 0u);
    return got;
  }

  test::BookBuilder builder_;
  CUpdateStore store_;
  std::vector<std::string> find_;
  std::vector<std::string> replace_;
  PageModel pages_{store_, find_, replace_};
  RecordingSink sink_;
};

// Start does all the work before returning: three progress states, a first data report with max
// still 0, a last one with 20/20, then kSOk. The progress text is the URL as given, not the
// resolved name.
TEST_F(ProtocolTest, StartReportsProgressDataAndResultThenReadServesThePage) {
  CEBookProtocol protocol(pages_);
  ASSERT_EQ(protocol.Start("e-book:///Index.html", &sink_, 0), kSOk);
  EXPECT_EQ(sink_.progress,
            (std::vector<BindStatus>{BindStatus::kFindingResource, BindStatus::kConnecting,
                                     BindStatus::kSendingRequest}));
  EXPECT_EQ(sink_.progressText, "e-book:///Index.html");
  ASSERT_EQ(sink_.data.size(), 2u);
  EXPECT_EQ(sink_.data[0].flags, kFirstDataNotification);
  EXPECT_EQ(sink_.data[0].progress, 20u);
  EXPECT_EQ(sink_.data[0].max, 0u);
  EXPECT_EQ(sink_.data[1].flags, kLastDataNotification | kDataFullyAvailable);
  EXPECT_EQ(sink_.data[1].progress, 20u);
  EXPECT_EQ(sink_.data[1].max, 20u);
  EXPECT_EQ(sink_.results, std::vector<HResult>{kSOk});
  EXPECT_EQ(ReadAll(protocol, 7), "<p>Hello, reader</p>");
}

// An empty page skips the first-data report. Read returns kSFalse and resets the preset 99 to 0.
TEST_F(ProtocolTest, ZeroBytePageIsLastDataAtOnce) {
  CEBookProtocol protocol(pages_);
  ASSERT_EQ(protocol.Start("e-book:///empty.html", &sink_, 0), kSOk);
  ASSERT_EQ(sink_.data.size(), 1u);
  EXPECT_EQ(sink_.data[0].flags, kLastDataNotification | kDataFullyAvailable);
  EXPECT_EQ(sink_.data[0].progress, 0u);
  EXPECT_EQ(sink_.data[0].max, 0u);
  EXPECT_EQ(sink_.results, std::vector<HResult>{kSOk});
  char byte;
  uint32_t n = 99;
  EXPECT_EQ(protocol.Read(&byte, 1, &n), kSFalse);
  EXPECT_EQ(n, 0u);
}

// A new sink and protocol for each case keep reports from mixing. A missing entry and an empty
// path return kEFail, no colon returns kInetEInvalidUrl, and none of them reports data or a
// result.
TEST_F(ProtocolTest, FailuresReportNoResult) {
  struct Case {
    const char* url;
    HResult result;
  } cases[] = {
      {"e-book:///nothere.html", kEFail}, {"e-book://", kEFail}, {"no-colon", kInetEInvalidUrl}};
  for (const Case& c : cases) {
    RecordingSink sink;
    CEBookProtocol protocol(pages_);
    EXPECT_EQ(protocol.Start(c.url, &sink, 0), c.result) << c.url;
    EXPECT_TRUE(sink.results.empty()) << c.url;
    EXPECT_TRUE(sink.data.empty()) << c.url;
  }
}

// The document succeeds with no data report, so the first Read already returns kSFalse.
TEST_F(ProtocolTest, WordDocumentIsAnsweredWithNothing) {
  CEBookProtocol protocol(pages_);
  EXPECT_EQ(protocol.Start("e-book:///docs/letter.doc", &sink_, 0), kSOk);
  EXPECT_TRUE(sink_.data.empty());
  EXPECT_EQ(sink_.results, std::vector<HResult>{kSOk});
  char byte;
  uint32_t n;
  EXPECT_EQ(protocol.Read(&byte, 1, &n), kSFalse);
}

// With kParseUrlOnly the path is stored without a lookup, so even a missing entry returns kSOk and
// nothing reaches the sink.
TEST_F(ProtocolTest, ParseOnlyStartReportsNothing) {
  CEBookProtocol protocol(pages_);
  EXPECT_EQ(protocol.Start("e-book:///nothere.html", &sink_, kParseUrlOnly), kSOk);
  EXPECT_EQ(protocol.Path(), std::optional<std::string>("nothere.html"));
  EXPECT_TRUE(sink_.progress.empty());
  EXPECT_TRUE(sink_.results.empty());
}

// Abort(kSOk) is reported as kEAbort, while any other reason is passed on unchanged. Abort itself
// returns kSOk in both cases.
TEST_F(ProtocolTest, AbortReportsItsReasonOrEAbort) {
  CEBookProtocol protocol(pages_);
  ASSERT_EQ(protocol.Start("e-book:///index.html", &sink_, 0), kSOk);
  sink_.results.clear();
  EXPECT_EQ(protocol.Abort(kSOk), kSOk);
  EXPECT_EQ(protocol.Abort(kEFail), kSOk);
  EXPECT_EQ(sink_.results, (std::vector<HResult>{kEAbort, kEFail}));
  // After Terminate there is no sink left to tell.
  protocol.Terminate();
  EXPECT_EQ(protocol.Abort(kEFail), kSOk);
  EXPECT_EQ(sink_.results.size(), 2u);
}

TEST_F(ProtocolTest, TerminateDuringStartAborts) {
  CEBookProtocol protocol(pages_);
  // Terminate runs during the first progress report, so Start sees the sink gone, sends no more
  // reports and returns kEAbort.
  sink_.onProgress = [&] { protocol.Terminate(); };
  EXPECT_EQ(protocol.Start("e-book:///index.html", &sink_, 0), kEAbort);
  EXPECT_EQ(sink_.progress.size(), 1u);  // the sink was let go
  EXPECT_TRUE(sink_.results.empty());
}

// A lock keeps the URL and path through Terminate, and UnlockRequest releases them. Without a
// lock, Terminate clears them at once.
TEST_F(ProtocolTest, LockKeepsUrlAndPathAcrossTerminate) {
  CEBookProtocol locked(pages_);
  ASSERT_EQ(locked.Start("e-book:///index.html", &sink_, 0), kSOk);
  EXPECT_EQ(locked.LockRequest(), kSOk);
  EXPECT_EQ(locked.Terminate(), kSOk);
  EXPECT_EQ(locked.Url(), std::optional<std::string>("e-book:///index.html"));
  EXPECT_EQ(locked.Path(), std::optional<std::string>("index.html"));
  EXPECT_EQ(locked.UnlockRequest(), kSOk);
  EXPECT_FALSE(locked.Url().has_value());
  EXPECT_FALSE(locked.Path().has_value());
  EXPECT_FALSE(locked.Locked());

  CEBookProtocol unlocked(pages_);
  ASSERT_EQ(unlocked.Start("e-book:///index.html", &sink_, 0), kSOk);
  unlocked.Terminate();
  EXPECT_FALSE(unlocked.Url().has_value());
  EXPECT_FALSE(unlocked.Path().has_value());
  // Unlocking a request that is still running frees nothing.
  CEBookProtocol running(pages_);
  ASSERT_EQ(running.Start("e-book:///index.html", &sink_, 0), kSOk);
  running.LockRequest();
  running.UnlockRequest();
  EXPECT_TRUE(running.Path().has_value());
}

TEST_F(ProtocolTest, UnsupportedCallsAndObjectCount) {
  // Compared with the count before, so objects from other tests do not matter. The count must
  // return to it once the protocol leaves scope.
  int before = CEBookProtocol::LiveObjects();
  {
    CEBookProtocol protocol(pages_);
    EXPECT_EQ(CEBookProtocol::LiveObjects(), before + 1);
    uint64_t position;
    EXPECT_EQ(protocol.Seek(0, 0, &position), kENotImpl);
    EXPECT_EQ(protocol.Suspend(), kENotImpl);
    EXPECT_EQ(protocol.Resume(), kENotImpl);
    EXPECT_EQ(protocol.Continue(), kSOk);
  }
  EXPECT_EQ(CEBookProtocol::LiveObjects(), before);
}

TEST_F(ProtocolTest, ParseUrlCanonicalizesAndKeepsTheRequestPath) {
  CEBookProtocol protocol(pages_);
  ASSERT_EQ(protocol.Start("e-book:///index.html", &sink_, 0), kSOk);
  std::string result;
  EXPECT_EQ(protocol.ParseUrl("e-book:///Chapter1/", ParseAction::kCanonicalize, 100, &result),
            kSOk);
  EXPECT_EQ(result, "e-book:///Chapter1");
  EXPECT_EQ(protocol.ParseUrl("e-book:///abcdef", ParseAction::kCanonicalize, 12, &result), kSOk);
  EXPECT_EQ(result, "e-book:///a");
  EXPECT_EQ(protocol.ParseUrl("e-book:///x", ParseAction::kFriendly, 100, &result),
            kInetEDefaultAction);
  EXPECT_EQ(protocol.ParseUrl("nocolon", ParseAction::kCanonicalize, 100, &result), kEInvalidArg);
  EXPECT_EQ(protocol.Path(), std::optional<std::string>("index.html"));
}

}  // namespace
}  // namespace qb
