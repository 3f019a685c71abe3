/*
 * Exercises File against real temporary files. Failed operations throw a FileException that
 * carries the path, the errno and its text. The tests cover exact reads that come up short,
 * share-mode locking between handles on one file, and cutting a file to a shorter length.
 */
#include "common/platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/test_files.h"

namespace qb {
namespace {

TEST(FileTest, MissingFileThrowsWithNameAndErrno) {
  test::TempDir dir;
  std::string path = dir.File("missing.bin");
  try {
    File file(path, File::kModeRead);
    FAIL() << "opened a missing file";
  } catch (const FileException& e) {
    EXPECT_EQ(e.file_name(), path);
    // A missing path reports ENOENT, and description gives the system's text for that code.
    EXPECT_EQ(e.error(), ENOENT);
    EXPECT_EQ(e.description(), "No such file or directory");
  }
}

TEST(FileTest, ReadExactFailsAtTheEnd) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("short.bin"), {1, 2, 3});
  File file(dir.File("short.bin"), File::kModeRead);
  uint8_t buffer[4];
  // Three bytes cannot satisfy a four-byte exact read, so it throws instead of returning a short
  // count.
  EXPECT_THROW(file.ReadExact(buffer, 4), FileException);
}

TEST(FileTest, SecondWriterIsRefusedWhileReadersAreWelcome) {
  test::TempDir dir;
  std::string path = dir.File("locked.bin");
  test::WriteFileBytes(path, {1});
  File writer(path, File::kModeReadWrite | File::kShareExclusive);
  try {
    // A second exclusive handle on a file already held exclusively fails at once with EWOULDBLOCK
    // instead of waiting.
    File second(path, File::kModeReadWrite | File::kShareExclusive);
    FAIL() << "two writers on one file";
  } catch (const FileException& e) {
    EXPECT_EQ(e.error(), EWOULDBLOCK);
  }
  // kShareDenyNone opens for reading even while the exclusive writer holds the file.
  File reader(path, File::kModeRead | File::kShareDenyNone);
  uint8_t b = 0;
  EXPECT_EQ(reader.Read(&b, 1), 1u);
  writer.Close();
  // Once the first writer closes, an exclusive open succeeds again.
  EXPECT_NO_THROW(File(path, File::kModeReadWrite | File::kShareExclusive));
}

TEST(FileTest, SetLengthCutsTheFile) {
  test::TempDir dir;
  std::string path = dir.File("cut.bin");
  File file(path, File::kModeReadWrite | File::kModeCreate);
  file.Write("abcdef", 6);
  // The file shrinks while it is still open, and both the reported length and the bytes on disk
  // after Close agree.
  file.SetLength(2);
  EXPECT_EQ(file.GetLength(), 2u);
  file.Close();
  EXPECT_EQ(test::ReadFileBytes(path), test::StringBytes("ab"));
}

}  // namespace
}  // namespace qb
