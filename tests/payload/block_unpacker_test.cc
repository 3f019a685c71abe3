// Unpacking a block piece by piece gives exactly what unpacking it whole
// gives, and refuses exactly the blocks that unpacking whole refuses.
#include "common/payload/block_unpacker.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/platform/coding.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

// Builds data that alternates between random and compressible stretches. Each third 4096-byte
// stretch is random and the rest repeat the 34-character phrase, so bytes 0–4095 are noise and
// 4096–12287 are words.
Bytes Mixed(size_t n) {
  std::mt19937 rng(7);
  Bytes bytes(n);
  const char* words = "light keeper tides storms harbour ";
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = (i / 4096) % 3 == 0 ? static_cast<uint8_t>(rng()) : words[i % 34];
  }
  return bytes;
}

// A failed Pack is reported through EXPECT, but the block is still returned so that the test goes
// on.
Bytes Packed(const Bytes& data, int compression) {
  Bytes block;
  EXPECT_TRUE(Pack(data.data(), data.size(), compression, &block));
  return block;
}

// Everything the unpacker hands out, read in pieces of the given size; the
// error when it fails.
struct Drained {
  Bytes bytes;
  bool ok = true;
  std::string error;
};

// Read returns a negative value on error, zero at the end, and otherwise the count written, so
// only that many bytes of the buffer are appended.
Drained Drain(const Bytes& block, size_t piece) {
  Drained out;
  BlockUnpacker unpacker(block.data(), block.size());
  Bytes buffer(piece);
  for (;;) {
    long got = unpacker.Read(buffer.data(), buffer.size());
    if (got < 0) {
      out.ok = false;
      out.error = unpacker.Error();
      return out;
    }
    if (got == 0) return out;
    out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + got);
  }
}

TEST(BlockUnpackerTest, PiecesAddUpToTheWholeEntryForEveryMethodAndPieceSize) {
  const Bytes data = Mixed(300000);
  for (int compression :
       {kCompressionNone, kCompressionNormal, kCompressionMedium, kCompressionBest}) {
    const Bytes block = Packed(data, compression);
    // One-byte pieces make every byte a boundary, and 4093 does not line up with the 4096-byte
    // stretches of the data.
    for (size_t piece : {size_t{1}, size_t{4093}, size_t{65536}, size_t{1} << 20}) {
      SCOPED_TRACE("compression " + std::to_string(compression) + ", pieces of " +
                   std::to_string(piece));
      Drained drained = Drain(block, piece);
      ASSERT_TRUE(drained.ok) << drained.error;
      EXPECT_TRUE(drained.bytes == data);
    }
  }
  // An empty entry is a sound block of nothing.
  EXPECT_TRUE(Drain(Packed(Bytes(), kCompressionNormal), 100).ok);
}

TEST(BlockUnpackerTest, SkippingLandsOnTheByteAsked) {
  const Bytes data = Mixed(200000);
  for (int compression : {kCompressionNormal, kCompressionBest}) {
    const Bytes block = Packed(data, compression);
    BlockUnpacker unpacker(block.data(), block.size());
    // After skipping 123457 bytes, a 4-byte read must give data[123457..123460] and leave Position
    // at 123461.
    ASSERT_TRUE(unpacker.Skip(123457));
    uint8_t four[4];
    ASSERT_EQ(unpacker.Read(four, sizeof four), 4);
    EXPECT_EQ(Bytes(four, four + 4), Bytes(data.begin() + 123457, data.begin() + 123461));
    EXPECT_EQ(unpacker.Position(), 123461u);
  }
}

// Each damaged block is refused, as unpacking it whole refuses it: piece by
// piece never hands out a byte count the block does not hold.
TEST(BlockUnpackerTest, DamagedBlocksFailAsTheyDoWhole) {
  const Bytes data = Mixed(100000);
  struct Case {
    const char* what;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      {"no header",
       [] {
         return Bytes{1, 2, 3};
       }},
      {"unknown method",
       [&] {
         Bytes block = Packed(data, kCompressionNormal);
         // In this case the byte at offset 4 is taken as the method, and 7 is set there as a value
         // outside the known methods.
         block[4] = 7;
         return block;
       }},
      {"claims more than the stream holds",
       [&] {
         Bytes block = Packed(data, kCompressionNormal);
         // Rewrites the leading four-byte size claim so that it is one more than the stream
         // expands to.
         EncodeDword(block.data(), static_cast<uint32_t>(data.size() + 1));
         return block;
       }},
      {"holds more than it claims (zlib)",
       [&] {
         Bytes block = Packed(data, kCompressionNormal);
         // Here the claim is one byte less than the stream holds, so the unpacker must notice the
         // leftover data.
         EncodeDword(block.data(), static_cast<uint32_t>(data.size() - 1));
         return block;
       }},
      {"holds more than it claims (bzip2)",
       [&] {
         Bytes block = Packed(Mixed(200000), kCompressionBest);
         EncodeDword(block.data(), 199999);
         return block;
       }},
      {"a claim no stream of its length reaches",
       [&] {
         Bytes block = Packed(Bytes(10, 'a'), kCompressionNormal);
         // A claim of 0x7FFFFFFF is far beyond what ten packed bytes can expand to.
         EncodeDword(block.data(), 0x7FFFFFFF);
         return block;
       }},
      {"cut short",
       [&] {
         Bytes block = Packed(data, kCompressionBest);
         block.resize(block.size() / 2);
         return block;
       }},
      {"flipped bytes in the stream",
       [&] {
         Bytes block = Packed(data, kCompressionMedium);
         // Flips every 97th byte from offset 40 onward, leaving the header alone.
         for (size_t i = 40; i < block.size(); i += 97) block[i] ^= 0x5A;
         return block;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = c.make();
    std::vector<uint8_t> whole;
    // Each case must be refused both when unpacked whole and when read in pieces, and the
    // piecewise error must carry a message.
    EXPECT_FALSE(DecompressEntry(block.data(), block.size(), &whole));
    Drained drained = Drain(block, 4096);
    EXPECT_FALSE(drained.ok);
    EXPECT_FALSE(drained.error.empty());
  }
}

}  // namespace
}  // namespace qb
