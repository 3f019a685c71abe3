#include "common/platform/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "common/platform/file.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteNewVersion(const std::string& target, const std::string& text) {
  ReplacingFile replacing(target);
  test::WriteFileText(replacing.TempPath(), text);
  replacing.Replace(0644);
}

// A link keeps naming the file it named, and that file gets the new
// contents, whether or not it existed before.
TEST(ReplacingFileTest, WritesThroughLinksToTheFileTheyName) {
  struct Case {
    const char* name;
    const char* link;          // in the folder "links"
    const char* link_target;   // as the link spells it
    const char* written_file;  // where the contents end up
  };
  const Case cases[] = {
      {"link to an existing file", "book", "../real/old", "real/old"},
      {"link to a file not yet there", "new", "../real/not-yet", "real/not-yet"},
      {"link to a link", "chain", "book", "real/old"},
  };
  test::TempDir dir;
  test::WriteFileText(dir.File("real/old"), "old");
  fs::create_directories(dir.File("links"));
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.link_target, dir.File(std::string("links/") + c.link).c_str()), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string link = dir.File(std::string("links/") + c.link);
    WriteNewVersion(link, c.name);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFileBytes(dir.File(c.written_file)), test::StringBytes(c.name));
    EXPECT_EQ(test::ReadFileBytes(link), test::StringBytes(c.name));
  }
  EXPECT_EQ(NamesIn(dir.File("real")), (std::set<std::string>{"old", "not-yet"}));
  EXPECT_EQ(NamesIn(dir.File("links")), (std::set<std::string>{"book", "new", "chain"}));
}

// A target that no file can replace is refused before anything is written.
TEST(ReplacingFileTest, RefusesATargetThatCannotBecomeAFile) {
  test::TempDir dir;
  fs::create_directories(dir.File("folder"));
  struct Case {
    std::string target;
    int error;
  };
  const Case cases[] = {
      {dir.File("folder"), EISDIR},
      {dir.File("folder/"), EISDIR},
      {"", ENOENT},
      {dir.File("no/such/folder/book"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      ReplacingFile replacing(c.target);
      ADD_FAILURE() << "accepted";
    } catch (const FileException& e) {
      EXPECT_EQ(e.error(), c.error);
      EXPECT_EQ(e.file_name(), c.target);
    }
  }
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"folder"}));
  EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A writer that was killed leaves its temporary file; the next writer of the
// same target removes it, and leaves everything else alone.
TEST(ReplacingFileTest, RemovesTheLeftoversOfEndedWritersOfTheSameTarget) {
  test::TempDir dir;
  std::string dead = std::to_string(EndedProcess());
  std::string alive = std::to_string(getpid());
  const std::string left_alone[] = {
      "book.qbtmp-" + alive + "-AbC123",  // a writer still at work
      "other.qbtmp-" + dead + "-AbC123",  // another target's
      "book.qbtmp-notes",                 // not of our naming
      "book.qbtmp-" + dead + "-AbC123.keep",
  };
  for (const auto& name : left_alone) test::WriteFileText(dir.File(name), "x");
  test::WriteFileText(dir.File("book.qbtmp-" + dead + "-AbC123"), "leftover");
  test::WriteFileText(dir.File("book.qbtmp-" + dead + "-zz9XY0"), "leftover");
  WriteNewVersion(dir.File("book"), "new");
  std::set<std::string> expected(std::begin(left_alone), std::end(left_alone));
  expected.insert("book");
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

// SIGINT, SIGTERM and SIGHUP end the process as they would have, without
// leaving the temporary file behind.
TEST(ReplacingFileTest, TerminationSignalsRemoveTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    test::TempDir dir;
    test::WriteFileText(dir.File("book"), "old");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a program started from a desktop or a terminal gets it, even
      // when the tests run under nohup.
      signal(sig, SIG_DFL);
      RemoveTempFilesOnTerminationSignals();
      ReplacingFile replacing(dir.File("book"));
      test::WriteFileText(replacing.TempPath(), "half written");
      raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"book"}));
    EXPECT_EQ(test::ReadFileBytes(dir.File("book")), test::StringBytes("old"));
  }
}

// Started under nohup, a program keeps ignoring SIGHUP.
TEST(ReplacingFileTest, IgnoredSignalStaysIgnored) {
  test::TempDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    RemoveTempFilesOnTerminationSignals();
    ReplacingFile replacing(dir.File("book"));
    raise(SIGHUP);
    _exit(access(replacing.TempPath().c_str(), F_OK) == 0 ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // went on, its file still there
}

TEST(ReplacingFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  test::WriteFileText(dir.File("book"), "old");
  {
    ReplacingFile replacing(dir.File("book"));
    test::WriteFileText(replacing.TempPath(), "abandoned");
    EXPECT_EQ(fs::path(replacing.TempPath()).parent_path(), fs::path(dir.path()));
  }
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"book"}));
  EXPECT_EQ(test::ReadFileBytes(dir.File("book")), test::StringBytes("old"));
}

}  // namespace
}  // namespace qb
