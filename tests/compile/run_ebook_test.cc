#include "compiler/app/run_ebook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  chmod(book.c_str(), 0755);
  ScriptedPrompt prompt;
  ScopedPrompt scope(&prompt);
  ASSERT_TRUE(RunEBook(book));
  EXPECT_TRUE(prompt.messages.empty());
  for (int i = 0; i < 200 && !std::filesystem::exists(mark); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(RunEBookTest, FailureIsReportedWithThePathAndCode) {
  test::TempDir dir;
  std::string book = dir.File("not-a-program");
  test::WriteFileText(book, "plain text");  // not executable
  ScriptedPrompt prompt;
  ScopedPrompt scope(&prompt);
  EXPECT_FALSE(RunEBook(book));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text.rfind("Failed to run \"" + book + "\", Error: ", 0), 0u)
      << prompt.messages[0].text;
  EXPECT_EQ(prompt.messages[0].caption, "Quillbind");
  EXPECT_EQ(prompt.messages[0].icon, PromptIcon::kWarning);
}

}  // namespace
}  // namespace qb
