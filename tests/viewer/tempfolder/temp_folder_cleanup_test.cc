// The temporary folder's name and its removal at exit: names another user
// cannot foresee or exhaust, and nothing left behind, however deep, without
// ever reaching through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "common/platform/prompt.h"
#include "tests/viewer/book_builder.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

class TempFolderCleanupTest : public ::testing::Test {
 protected:
  test::ViewerSandbox sandbox_;
  ScriptedPrompt prompt_;
  ScopedPrompt scoped_{&prompt_};
};

TEST_F(TempFolderCleanupTest, EverythingInTheFolderGoesAtAnyDepthAndLinksAreNotFollowed) {
  // Outside the folder: what links inside it point at.
  std::string outside = sandbox_.File("outside");
  test::WriteFileText(outside + "/keep.txt", "reader's file");
  CTempFolder folder;
  ASSERT_TRUE(folder.MakeSubfolders("chapter1/page.html"));
  ASSERT_TRUE(folder.ExtractEntry("chapter1/page.html", 1, reinterpret_cast<const uint8_t*>("p")));
  std::string root = folder.FolderPath();
  // What a page or a hostile name may leave: a file the viewer did not
  // write, folders without files, links out of the folder, and a chain of
  // folders deeper than any path can name.
  test::WriteFileText(root + "chapter1/notes.txt", "left by a page");
  fs::create_directories(root + "sub/x");
  fs::create_directory_symlink(outside, root + "linked-folder");
  fs::create_symlink(outside + "/keep.txt", root + "sub/linked-file");
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < 2100; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0700), 0) << level;
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0) << level;
  }
  close(fd);

  folder.Cleanup();
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_TRUE(sandbox_.TmpEntries().empty());
  EXPECT_FALSE(folder.Created());
  EXPECT_EQ(test::ReadFileBytes(outside + "/keep.txt"), test::StringBytes("reader's file"));
}

TEST_F(TempFolderCleanupTest, ViewersStartedInTheSameSecondDrawDifferentNames) {
  // Names drawn from the clock are the same for every viewer of a second,
  // and so can be foreseen; sixteen draws of 65,536 names never all meet.
  std::set<std::string> names;
  for (int i = 0; i < 16; ++i) names.insert(CTempFolder().FolderPath());
  EXPECT_GT(names.size(), 1u);
}

TEST_F(TempFolderCleanupTest, EveryShortNameTakenByAnotherUserStillGivesAFolderOfOurOwn) {
  // Another user made every "tmp" name with four digits first.
  std::set<std::string> taken;
  for (unsigned number = 0; number <= 0xFFFF; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "tmp%x", number);
    ASSERT_EQ(mkdir((sandbox_.Tmp() + "/" + name).c_str(), 0755), 0);
    taken.insert(name);
  }
  CTempFolder folder;
  ASSERT_TRUE(folder.CreateFolder());
  EXPECT_TRUE(prompt_.messages.empty());
  std::string name = fs::path(folder.FolderPath()).parent_path().filename().string();
  EXPECT_EQ(taken.count(name), 0u) << name;
  EXPECT_EQ(name.compare(0, 3, "tmp"), 0) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 3), std::string::npos) << name;
  struct stat info;
  ASSERT_EQ(stat(folder.FolderPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
  folder.Cleanup();
  EXPECT_FALSE(fs::exists(folder.FolderPath()));
}

}  // namespace
}  // namespace qb
