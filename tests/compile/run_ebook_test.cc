/*
 * Tests RunEBook: a runnable book is started with no message shown, and a failed start shows one
 * warning naming the path and the errno value; ScopedPrompt routes messages into a ScriptedPrompt
 * so they can be checked.
 */
#include "compiler/app/run_ebook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/platform/prompt.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

TEST(RunEBookTest, StartsTheBookAsAProgram) {
  test::TempDir dir;
  // A stand-in for an e-book: a program that leaves a mark.
  std::string book = dir.File("book");
  std::string mark = dir.File("started");
  test::WriteFileText(book, "#!/bin/sh\ntouch '" + mark + "'\n");
  // Without the execute bit the script could not start, and the run would fail with EACCES as in
  // the next test.
  chmod(book.c_str(), 0755);
  ScriptedPrompt prompt;
  ScopedPrompt scope(&prompt);
  ASSERT_TRUE(RunEBook(book));
  EXPECT_TRUE(prompt.messages.empty());
  // The mark may appear only after RunEBook returns, so it is polled for up to 200 × 25 ms, five
  // seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(mark); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(std::filesystem::exists(mark));
}

// The code is the system's error number, as errno names it.
TEST(RunEBookTest, FailureIsReportedWithThePathAndTheSystemsErrorNumber) {
  test::TempDir dir;
  test::WriteFileText(dir.File("not-a-program"), "plain text");  // not executable
  std::filesystem::create_directories(dir.File("folder"));
  struct Case {
    std::string path;
    int error;
  };
  // A folder fails with EACCES just as a file without the execute bit does; a path that does not
  // exist gives ENOENT.
  const Case cases[] = {
      {dir.File("not-a-program"), EACCES},
      {dir.File("folder"), EACCES},
      {dir.File("missing"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new prompt for each case, so exactly one message is expected per path.
    ScriptedPrompt prompt;
    ScopedPrompt scope(&prompt);
    EXPECT_FALSE(RunEBook(c.path));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text,
              "Failed to run \"" + c.path + "\", Error: " + std::to_string(c.error));
    EXPECT_EQ(prompt.messages[0].caption, "Quillbind");
    EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kWarning);
  }
}

}  // namespace
}  // namespace qb
