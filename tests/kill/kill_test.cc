// The real programs ended in the middle of their work, as a user or a
// desktop logout ends them: an interrupted build never harms the e-book that
// was there, and an e-book ended while it unpacks leaves no folder behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "tests/build_tool/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// A folder of `files` pages of incompressible data, `size` bytes each, and
// a start page: slow enough to pack and to unpack that a signal lands in
// the middle.
void WriteBigSource(const std::string& folder, int files, size_t size) {
  test::WriteFileText(folder + "/index.htm", "<title>Big</title><p>big</p>");
  std::mt19937 random(11);
  test::Bytes noise(size);
  for (int i = 0; i < files; ++i) {
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    test::WriteFileBytes(folder + "/part" + std::to_string(i) + ".dat", noise);
  }
}

class KillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new test::TempDir;
    WriteBigSource(source_->File("src"), 30, 10 << 20);  // 300 MB
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  std::vector<std::string> Env() const {
    return {"XDG_CONFIG_HOME=" + dir_.File("config"), "TMPDIR=" + dir_.File("tmp")};
  }

  // The build's temporary files beside the target.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      if (name.find(".qbtmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  static test::TempDir* source_;
  test::TempDir dir_;
};

test::TempDir* KillTest::source_ = nullptr;

struct Ending {
  const char* name;
  int signal;
};

class BuildKillTest : public KillTest, public ::testing::WithParamInterface<Ending> {};

// Killed while it packs 300 MB, the build leaves the book that was there
// byte for byte; a signal it can catch also takes its temporary file, and
// after SIGKILL the next build of that book tidies up.
TEST_P(BuildKillTest, TheOldBookStaysByteForByte) {
  const std::string book = dir_.File("book");
  test::WriteFileText(dir_.File("small/index.htm"), "<title>Small</title>");
  auto first = test::RunProgram({QB_BUILD_TOOL, "-q", "-o", book, dir_.File("small")}, Env());
  ASSERT_EQ(first.status, 0) << first.err;
  const test::Bytes old = test::ReadFileBytes(book);

  test::ChildProcess build({QB_BUILD_TOOL, "-q", "-c", "normal", "-o", book, source_->File("src")},
                           Env());
  ASSERT_TRUE(build.Started());
  // Well into the packing: the book being written holds 20 MB of the 300.
  auto intoThePacking = [&] {
    for (const std::string& name : Leftovers()) {
      std::error_code error;
      if (fs::file_size(dir_.File(name), error) > (20u << 20) && !error) return true;
    }
    return build.Ended();
  };
  ASSERT_TRUE(test::WaitFor(intoThePacking, 60));
  build.Send(GetParam().signal);
  ASSERT_TRUE(build.Wait(60));
  ASSERT_TRUE(WIFSIGNALED(build.Status())) << "the build ended before the signal came";
  EXPECT_EQ(WTERMSIG(build.Status()), GetParam().signal);
  EXPECT_EQ(test::ReadFileBytes(book), old);

  if (GetParam().signal == SIGKILL) {
    EXPECT_EQ(Leftovers().size(), 1u);
    auto next = test::RunProgram({QB_BUILD_TOOL, "-q", "-o", book, dir_.File("small")}, Env());
    ASSERT_EQ(next.status, 0) << next.err;
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, BuildKillTest,
                         ::testing::Values(Ending{"Kill", SIGKILL}, Ending{"Terminate", SIGTERM},
                                           Ending{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return info.param.name;
                         });

// An e-book in temporary-folder mode ended while it writes its files out:
// once it has ended, by that signal, the temporary directory is empty.
TEST_F(KillTest, BookEndedWhileItUnpacksLeavesNoFolder) {
  const std::string book = dir_.File("Big Book");
  auto built = test::RunProgram(
      {QB_BUILD_TOOL, "-q", "-c", "none", "--temp-folder", "-o", book, source_->File("src")},
      Env());
  ASSERT_EQ(built.status, 0) << built.err;
  fs::create_directories(dir_.File("tmp"));

  test::ChildProcess reader({book}, Env());
  ASSERT_TRUE(reader.Started());
  // The first file of the folder is there: the book is unpacking.
  ASSERT_TRUE(test::WaitFor([&] { return test::Everything(dir_.File("tmp")).size() >= 2; }, 60));
  reader.Send(SIGTERM);
  ASSERT_TRUE(reader.Wait(60)) << "the book did not end";
  ASSERT_TRUE(WIFSIGNALED(reader.Status()));
  EXPECT_EQ(WTERMSIG(reader.Status()), SIGTERM);
  EXPECT_EQ(test::Everything(dir_.File("tmp")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qb
