#include "viewer/documents/documents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"

namespace qb {
namespace {

// The desktop's applications come from $XDG_DATA_HOME and $XDG_DATA_DIRS.
// GIO reads them once per process, so each check runs in a fresh process of
// its own (a "threadsafe" death test re-runs this test), which inherits the
// test's environment, and prints what it found for the assertion to match.
class WordInstalledTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  static void ReportAndExit(bool result, const ScriptedPrompt& prompt) {
    std::fprintf(stderr, "result=%d messages=%zu text=%s\n", result ? 1 : 0, prompt.messages.size(),
                 prompt.messages.empty() ? "" : prompt.messages[0].text.c_str());
    std::exit(0);
  }

  test::ViewerSandbox sandbox_;
  test::ScopedEnv dataHome_{"XDG_DATA_HOME", sandbox_.File("data")};
  test::ScopedEnv dataDirs_{"XDG_DATA_DIRS", sandbox_.File("none")};
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
};

TEST_F(WordInstalledTest, WithoutAnApplicationWordDocumentsAreRefused) {
  EXPECT_EXIT(ReportAndExit(CheckWordInstalled(), prompt_), ::testing::ExitedWithCode(0),
              "result=0 messages=1 text=As Microsoft Word is not installed on this computer, "
              "Microsoft Word documents cannot be displayed");
}

TEST_F(WordInstalledTest, AnApplicationForDocFilesCountsAsWord) {
  sandbox_.InstallWordProcessor();
  EXPECT_EXIT(ReportAndExit(CheckWordInstalled(), prompt_), ::testing::ExitedWithCode(0),
              "result=1 messages=0");
  bool removed = true;
  uint32_t value = 8;
  PrepareWord(&removed, &value);
  EXPECT_FALSE(removed);  // nothing to take away, nothing to put back
}

TEST(PdfSettingsTest, NothingToChange) {
  bool flags[4] = {true, true, true, true};
  EXPECT_FALSE(PreparePdf(&flags[0], &flags[1], &flags[2], &flags[3]));
  for (bool flag : flags) EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace qb
