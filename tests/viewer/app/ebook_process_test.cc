// The real `ebook` program as a reader's desktop runs it: each test makes a
// book, starts it as its own process under the display, and looks at what
// the process leaves in $TMPDIR and how much memory it took.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "tests/support/child_process.h"
#include "tests/support/main_loop.h"
#include "tests/viewer/book_builder.h"
#include "tests/viewer/compiled_book.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// A book running as a process of its own, with standard output and error
// going to files beside it.
class BookProcess : public test::ChildProcess {
 public:
  BookProcess(const std::string& book, const std::vector<std::string>& extra)
      : ChildProcess({book}, extra, book) {}
};

using Names = std::vector<std::string>;

class EBookProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  }

  // Runs the book unattended: it loads its start page, reports it and
  // closes as a reader would.
  static void RunUnattended(BookProcess& process) {
    ASSERT_TRUE(process.Started());
    ASSERT_TRUE(process.Wait(120)) << "the book did not end";
    ASSERT_TRUE(WIFEXITED(process.Status())) << process.Err();
    EXPECT_EQ(WEXITSTATUS(process.Status()), 0) << process.Err();
  }

  test::ViewerSandbox sandbox_;
};

// Names that a damaged or hostile page list may hold. None may leave
// anything behind, inside the temporary folder or outside it.
struct HostileName {
  const char* label;
  std::string name;
};

std::string DeepName() {
  // 2,100 folders: the path is longer than PATH_MAX.
  std::string name;
  for (int i = 0; i < 2100; ++i) name += "d/";
  return name + "page.html";
}

class HostileNameTest : public EBookProcessTest,
                        public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileNameTest, TemporaryFolderIsGoneAndNothingIsLeftOutsideIt) {
  const HostileName& c = GetParam();
  ASSERT_FALSE(fs::exists("/abs"));
  test::BookBuilder builder;
  builder.Add("index.html", "<html><head><title>Start</title></head><body>Hello</body></html>");
  builder.Add(c.name, "<p>written where?</p>");
  builder.settings.extractFromMemory = 1;
  std::string book = sandbox_.File("book");
  builder.BuildEBook(QB_STUB_FILE, book);

  BookProcess process(book, {"QB_EBOOK_EXIT_AFTER_LOAD=1"});
  RunUnattended(process);
  EXPECT_NE(process.Out().find("title=Start\n"), std::string::npos) << process.Out();
  EXPECT_EQ(test::Everything(sandbox_.Tmp()), Names{});
  EXPECT_FALSE(fs::exists("/abs"));
  // The book, its output and the settings folder are all the sandbox holds.
  Names top;
  for (const auto& entry : fs::directory_iterator(sandbox_.File(""))) {
    top.push_back(entry.path().filename().string());
  }
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (Names{"book", "book.err", "book.out", "config", "tmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"FolderWithoutFile", "sub/"}, HostileName{"FolderAndDot", "x/."},
                      HostileName{"LongerThanPathMax", DeepName()}, HostileName{"Parent", "../x"},
                      HostileName{"Absolute", "/abs"}, HostileName{"Backslash", "a\\b"}),
    [](const ::testing::TestParamInfo<HostileName>& info) { return info.param.label; });

class EndingSignalTest : public EBookProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignalTest, TemporaryFolderIsRemovedAndTheBookEndsByTheSignal) {
  test::CompiledBook compiled(sandbox_.File("work"));
  compiled.Set("extractFromMemory", 1);
  compiled.Add("index.html", "<html><head><title>Start</title></head><body>Hello</body></html>");
  compiled.Add("chapter1\\page.html", "<html><body>More</body></html>");
  std::string book = compiled.Build();
  ASSERT_FALSE(book.empty());

  BookProcess process(book, {});
  ASSERT_TRUE(process.Started());
  // The book is on disk once its pages are in the folder.
  const std::string page = "/chapter1/page.html";
  std::string folder;
  ASSERT_TRUE(test::WaitUntil([&] {
    for (const std::string& name : test::Everything(sandbox_.Tmp())) {
      if (name.size() > page.size() &&
          name.compare(name.size() - page.size(), page.size(), page) == 0) {
        folder = name.substr(0, name.size() - page.size());
        return true;
      }
    }
    return false;
  })) << process.Err();

  process.Send(GetParam());
  ASSERT_TRUE(process.Wait(30)) << "the book did not end";
  EXPECT_TRUE(WIFSIGNALED(process.Status()));
  EXPECT_EQ(WTERMSIG(process.Status()), GetParam());
  EXPECT_FALSE(fs::exists(sandbox_.Tmp() + "/" + folder)) << folder;
  EXPECT_EQ(test::Everything(sandbox_.Tmp()), Names{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case SIGTERM:
                               return "Terminate";
                             case SIGINT:
                               return "Interrupt";
                             default:
                               return "Hangup";
                           }
                         });

// A bzip2 page whose size field claims 4 GiB: the book must find it
// damaged without ever holding that much memory, whether it unpacks pages
// on request or all of them into the folder at start-up.
class DamagedSizeTest : public EBookProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamagedSizeTest, Bzip2PageClaimingFourGigabytesCostsOnlyItsData) {
  test::CompiledBook compiled(sandbox_.File("work"));
  compiled.Set("compression", 3);  // best: bzip2 for files of 131,072 bytes and more
  compiled.Set("extractFromMemory", GetParam() ? 1 : 0);
  std::string page = "<html><head><title>Big</title></head><body>";
  while (page.size() < 300000) page += "<p>Lantern " + std::to_string(page.size()) + "</p>";
  compiled.Add("index.html", page + "</body></html>");
  std::string book = compiled.Build();
  ASSERT_FALSE(book.empty());

  {
    // Five bytes of the book change: the block's size field, to 4 GiB.
    CUpdateStore store;
    ASSERT_TRUE(store.Open(book, false).ok() && store.HasPayload());
    const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
    ASSERT_NE(list, nullptr);
    std::vector<PageListRecord> records = ParsePageList(list->Data(), list->size);
    auto index = std::find_if(records.begin(), records.end(),
                              [](const PageListRecord& r) { return r.name == "index.html"; });
    ASSERT_NE(index, records.end());
    uint16_t id = static_cast<uint16_t>(index->entryId & 0xFFFFu);
    const CUpdateElem* item = store.Find(kContentGroup, id);
    ASSERT_NE(item, nullptr);
    test::Bytes block(item->Data(), item->Data() + item->size);
    ASSERT_EQ(block[4], kMethodBzip2);
    for (int i = 0; i < 4; ++i) block[i] = 0xFF;
    store.SetItem(kContentGroup, id, block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_TRUE(store.Commit().ok());
  }

  BookProcess process(book, {"QB_EBOOK_EXIT_AFTER_LOAD=1"});
  RunUnattended(process);
  // The damaged page is never shown.
  EXPECT_EQ(process.Out().find("title=Big"), std::string::npos) << process.Out();
  EXPECT_LT(process.PeakMemory(), size_t{1} << 30);
  EXPECT_EQ(test::Everything(sandbox_.Tmp()), Names{});
}

INSTANTIATE_TEST_SUITE_P(Modes, DamagedSizeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TemporaryFolder" : "Memory";
                         });

}  // namespace
}  // namespace qb
