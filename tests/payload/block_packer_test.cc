// Packing a file piece by piece gives the very bytes packing it whole gives,
// for every method and however the file is cut into pieces.
#include "common/payload/block_packer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/payload/packed_block.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

// Text with stretches of noise and of one repeated byte, as real files mix.
Bytes FileLike(size_t n) {
  std::mt19937 rng(11);
  Bytes bytes(n);
  const char* words = "the keeper wrote of tides and storms ";
  for (size_t i = 0; i < n; ++i) {
    switch ((i / 5000) % 3) {
      case 0:
        bytes[i] = static_cast<uint8_t>(rng());
        break;
      case 1:
        bytes[i] = words[i % 37];
        break;
      default:
        bytes[i] = 0;
        break;
    }
  }
  return bytes;
}

Bytes PackInPieces(const Bytes& data, int compression, size_t piece) {
  BlockPacker packer(static_cast<uint32_t>(data.size()), compression);
  Bytes block = packer.Header();
  for (size_t at = 0; at < data.size(); at += piece) {
    size_t n = std::min(piece, data.size() - at);
    EXPECT_TRUE(packer.Feed(data.data() + at, n, &block));
  }
  EXPECT_TRUE(packer.Finish(&block));
  return block;
}

TEST(BlockPackerTest, PiecesGiveTheBytesOfPackingWhole) {
  // 196605 is three whole stored blocks: the last must still be the last.
  for (size_t size : {size_t{0}, size_t{1000}, size_t{196605}, size_t{200000}, size_t{3} << 20}) {
    const Bytes data = FileLike(size);
    for (int compression :
         {kCompressionNone, kCompressionNormal, kCompressionMedium, kCompressionBest}) {
      Bytes whole;
      ASSERT_TRUE(Pack(data.data(), data.size(), compression, &whole));
      for (size_t piece : {size_t{1} << 20, size_t{65536}, size_t{4093}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes, compression " + std::to_string(compression) +
                     ", pieces of " + std::to_string(piece));
        EXPECT_TRUE(PackInPieces(data, compression, piece) == whole);
      }
    }
  }
}

TEST(BlockPackerTest, BytesThatDoNotAddUpToTheSizeFail) {
  const Bytes data = FileLike(10000);
  Bytes out;
  BlockPacker fewer(10001, kCompressionNormal);
  EXPECT_TRUE(fewer.Feed(data.data(), data.size(), &out));
  EXPECT_FALSE(fewer.Finish(&out));
  BlockPacker more(9999, kCompressionNormal);
  EXPECT_FALSE(more.Feed(data.data(), data.size(), &out));
}

}  // namespace
}  // namespace qb
