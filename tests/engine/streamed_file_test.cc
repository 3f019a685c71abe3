#include "compiler/engine/streamed_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "common/payload/packed_block.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

// A stored file comes out of the packer faster than a disk takes it: the
// caller never waits for a piece, and its window must still get its turns.
TEST(StreamedFileTest, ACallerBusyWritingGetsItsTurnsBetweenPieces) {
  test::TempDir dir;
  test::Bytes noise(5 << 20);
  std::mt19937 rng(4);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  test::WriteFileBytes(dir.File("film"), noise);

  StreamedFile streamed(dir.File("film"), kCompressionNone);
  int turns = 0;
  int pieces = 0;
  std::vector<uint8_t> block;
  for (std::vector<uint8_t> piece = streamed.Next([&turns] { ++turns; }); !piece.empty();
       piece = streamed.Next([&turns] { ++turns; })) {
    block.insert(block.end(), piece.begin(), piece.end());
    ++pieces;
    // Writing the piece takes longer than a turn may wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
  }
  ASSERT_GT(pieces, 2);
  EXPECT_GE(turns, pieces);  // one before each Next that followed a write

  std::vector<uint8_t> whole;
  ASSERT_TRUE(Pack(noise.data(), noise.size(), kCompressionNone, &whole));
  EXPECT_TRUE(block == whole);
}

}  // namespace
}  // namespace qb
