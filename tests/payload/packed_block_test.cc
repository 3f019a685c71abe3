#include "common/payload/packed_block.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "common/payload/payload_format.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

std::optional<size_t> ExtraMemoryOf(const std::function<bool()>& work);

// Words in a random order: packs as text does, a few times over.
Bytes TextOf(size_t n) {
  static const char* const kWords[] = {"the ",  "quick ", "brown ", "fox ",    "jumps ",
                                       "over ", "lazy ",  "dog ",   "keeper ", "light "};
  std::mt19937 rng(7);
  Bytes b;
  b.reserve(n + 8);
  while (b.size() < n) {
    const char* word = kWords[rng() % 10];
    b.insert(b.end(), word, word + std::strlen(word));
  }
  b.resize(n);
  return b;
}

Bytes NoiseOf(size_t n) {
  std::mt19937 rng(42);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

uint32_t HeaderSize(const Bytes& block) {
  return block[0] | (block[1] << 8) | (block[2] << 16) | (uint32_t{block[3]} << 24);
}

struct PackCase {
  const char* name;
  size_t length;
  int compression;
  uint8_t method;
  int zlib_level;  // expected level byte of the zlib header, -1 for bzip2
};

TEST(PackTest, MethodAndLevelFollowTheCompressionSetting) {
  // zlib's header (second byte) tells the level class: 0x01 for levels 0-1,
  // 0xDA for 9.
  const PackCase cases[] = {
      {"none", 5000, kCompressionNone, kMethodZlib, 0x01},
      {"normal", 5000, kCompressionNormal, kMethodZlib, 0x01},
      {"medium", 5000, kCompressionMedium, kMethodZlib, 0xDA},
      {"best below 131072 falls back to medium", 100000, kCompressionBest, kMethodZlib, 0xDA},
      {"best at 131071", 131071, kCompressionBest, kMethodZlib, 0xDA},
      {"best at 131072", 131072, kCompressionBest, kMethodBzip2, -1},
      {"best at 200000", 200000, kCompressionBest, kMethodBzip2, -1},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input = TextOf(c.length);
    Bytes block;
    ASSERT_TRUE(Pack(input.data(), input.size(), c.compression, &block));
    EXPECT_EQ(HeaderSize(block), c.length);
    EXPECT_EQ(block[4], c.method);
    if (c.zlib_level >= 0) {
      EXPECT_EQ(block[5], 0x78);
      EXPECT_EQ(block[6], c.zlib_level);
    } else {
      EXPECT_EQ(Bytes(block.begin() + 5, block.begin() + 9), test::StringBytes("BZh9"));
    }
    Bytes out;
    ASSERT_TRUE(DecompressEntry(block.data(), block.size(), &out));
    ASSERT_EQ(out.size(), c.length + 1);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), input);
    EXPECT_EQ(out.back(), 0);
  }
}

TEST(PackTest, StoredLevelMatchesZlibsOwnOutput) {
  Bytes input = NoiseOf(70000);
  Bytes block;
  ASSERT_TRUE(Pack(input.data(), input.size(), kCompressionNone, &block));
  Bytes direct(compressBound(input.size()));
  uLongf direct_len = direct.size();
  ASSERT_EQ(compress2(direct.data(), &direct_len, input.data(), input.size(), 0), Z_OK);
  direct.resize(direct_len);
  EXPECT_EQ(Bytes(block.begin() + 5, block.end()), direct);
}

TEST(PackTest, EmptyInputGivesValidEmptyStreams) {
  for (int compression : {kCompressionNone, kCompressionMedium, kCompressionBest}) {
    SCOPED_TRACE(compression);
    Bytes block;
    ASSERT_TRUE(Pack(nullptr, 0, compression, &block));
    EXPECT_EQ(HeaderSize(block), 0u);
    EXPECT_GT(block.size(), 5u);
    Bytes out;
    ASSERT_TRUE(DecompressEntry(block.data(), block.size(), &out));
    EXPECT_EQ(out, Bytes{0});
  }
}

TEST(PackTest, IncompressibleInputStillFits) {
  Bytes input = NoiseOf(300000);
  Bytes block;
  ASSERT_TRUE(Pack(input.data(), input.size(), kCompressionBest, &block));
  EXPECT_EQ(block[4], kMethodBzip2);
  Bytes out;
  ASSERT_TRUE(DecompressEntry(block.data(), block.size(), &out));
  EXPECT_EQ(Bytes(out.begin(), out.end() - 1), input);
}

// A block that cannot stay within a limit is given up once its output
// reaches the limit: it never takes more memory than that, and says why.
TEST(PackTest, BlocksPastTheLimitAreGivenUpAtTheLimit) {
  struct Case {
    const char* name;
    size_t length;
    bool noise;
    size_t limit;
    bool packed;
  } cases[] = {
      {"text well within", 1u << 20, false, 1u << 20, true},
      {"noise past the limit", 4u << 20, true, 1u << 20, false},
      {"a limit smaller than a header", 10, false, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input = c.noise ? NoiseOf(c.length) : TextOf(c.length);
    for (int compression : {kCompressionNone, kCompressionNormal, kCompressionBest}) {
      SCOPED_TRACE(compression);
      Bytes block{1};
      bool tooLarge = !c.packed;
      EXPECT_EQ(Pack(input.data(), input.size(), compression, &block, c.limit, &tooLarge),
                c.packed && compression != kCompressionNone);
      if (compression == kCompressionNone) {
        // Stored, the text does not shrink either.
        EXPECT_TRUE(tooLarge);
      } else {
        EXPECT_EQ(tooLarge, !c.packed);
      }
      if (!c.packed || compression == kCompressionNone) {
        EXPECT_TRUE(block.empty());
      }
      EXPECT_LE(block.size(), c.limit);
    }
  }
  // 64 MiB of noise against a 1 MiB limit: the output buffer stays at the
  // limit instead of the 64 MiB the block would need.
  Bytes noise = NoiseOf(64u << 20);
  std::optional<size_t> extra = ExtraMemoryOf([&] {
    Bytes block;
    bool tooLarge = false;
    return !Pack(noise.data(), noise.size(), kCompressionNormal, &block, 1u << 20, &tooLarge) &&
           tooLarge;
  });
  ASSERT_TRUE(extra) << "the block was not given up";
  EXPECT_LT(*extra, size_t{24} << 20);
}

struct BadBlock {
  const char* name;
  Bytes block;
  const char* message_part;
};

TEST(DecompressEntryTest, DamagedBlocksFailWithoutServingBytes) {
  Bytes good;
  Bytes input = TextOf(1000);
  ASSERT_TRUE(Pack(input.data(), input.size(), kCompressionMedium, &good));
  Bytes bz;
  Bytes bz_input = TextOf(200000);
  ASSERT_TRUE(Pack(bz_input.data(), bz_input.size(), kCompressionBest, &bz));

  auto with_size = [](Bytes b, uint32_t size) {
    b[0] = static_cast<uint8_t>(size);
    b[1] = static_cast<uint8_t>(size >> 8);
    b[2] = static_cast<uint8_t>(size >> 16);
    b[3] = static_cast<uint8_t>(size >> 24);
    return b;
  };
  Bytes method7 = good;
  method7[4] = 7;
  Bytes corrupt = good;
  corrupt[corrupt.size() / 2] ^= 0xFF;

  const BadBlock cases[] = {
      {"shorter than a header", {1, 0, 0}, "no header"},
      {"method 7", method7, "unknown method 7"},
      {"zlib stream stops short of unpackedSize", with_size(good, 1001), "unpack"},
      {"zlib stream exceeds unpackedSize", with_size(good, 999), "unpack"},
      {"bzip2 stream stops short of unpackedSize", with_size(bz, 200001), "unpack"},
      {"bzip2 stream exceeds unpackedSize", with_size(bz, 199999), "unpack"},
      {"corrupt zlib data", corrupt, "unpack"},
      {"zlib size beyond what the stream can hold", with_size(good, 0xFFFFFFF0), "more than its"},
  };
  for (const BadBlock& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(DecompressEntry(c.block.data(), c.block.size(), &out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

// Runs work in a child process and answers its peak resident memory in
// bytes, or 0 when the child did not end with status 0.
size_t PeakMemoryOf(const std::function<bool()>& work) {
  pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// The memory work takes beyond what a child that does nothing holds (the
// parent's pages it shares, and under a sanitizer its own bookkeeping);
// nothing when work failed.
std::optional<size_t> ExtraMemoryOf(const std::function<bool()>& work) {
  size_t base = PeakMemoryOf([] { return true; });
  size_t peak = PeakMemoryOf(work);
  if (base == 0 || peak == 0) return std::nullopt;
  return peak > base ? peak - base : 0;
}

TEST(DecompressEntryTest, ClaimedSizesBeyondTheDataCostOnlyTheData) {
  // Real bzip2 blocks of 200,000 bytes whose size field was changed to the
  // most their streams may claim: the viewer must find them damaged without
  // ever holding the claimed size.
  Bytes text = TextOf(200000);
  Bytes noise = NoiseOf(200000);
  struct Case {
    const char* name;
    const Bytes& input;
  } cases[] = {
      {"text", text},
      {"noise", noise},
  };
  constexpr size_t kBound = size_t{96} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block;
    ASSERT_TRUE(Pack(c.input.data(), c.input.size(), kCompressionBest, &block));
    ASSERT_EQ(block[4], kMethodBzip2);
    const uint32_t claimed = static_cast<uint32_t>((block.size() - 5) * 1032);
    ASSERT_GT(claimed, size_t{16} << 20);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(claimed >> (8 * i));
    std::optional<size_t> extra = ExtraMemoryOf([&] {
      Bytes out{1, 2, 3};
      std::string error;
      bool ok = DecompressEntry(block.data(), block.size(), &out, &error);
      return !ok && out.empty() &&
             error == "packed block unpacks to 200000 bytes, not " + std::to_string(claimed);
    });
    ASSERT_TRUE(extra) << "the block was not reported as damaged";
    EXPECT_LT(*extra, kBound);
  }
}

// A bzip2 stream of one repeated byte, made by bzip2 itself, in a block
// that claims what it really unpacks to.
Bytes Bzip2Block(const Bytes& input) {
  unsigned int packed = static_cast<unsigned int>(input.size() / 50 + (1u << 20));
  Bytes block(5 + packed);
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(block.data() + 5), &packed,
                                     const_cast<char*>(reinterpret_cast<const char*>(input.data())),
                                     static_cast<unsigned int>(input.size()), 9, 0, 30),
            BZ_OK);
  block.resize(5 + packed);
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(input.size() >> (8 * i));
  block[4] = kMethodBzip2;
  return block;
}

// A true bzip2 bomb: a few dozen bytes that really unpack to megabytes. zlib
// cannot unpack more than about 1032 times its stream, and bzip2 blocks are
// held to the same bound: beyond it the block is damaged, at any size, and
// unpacking it costs nothing.
TEST(DecompressEntryTest, Bzip2BlocksBeyondZlibsRatioAreDamaged) {
  struct Case {
    const char* name;
    size_t length;
    bool whole;
  } cases[] = {
      {"noise within the ratio", 0, true},
      {"8 MiB of zeros", size_t{8} << 20, false},
      {"256 MiB of zeros", size_t{256} << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input = c.length == 0 ? NoiseOf(200000) : Bytes(c.length, 0);
    Bytes block = Bzip2Block(input);
    input = Bytes();
    std::optional<size_t> extra = ExtraMemoryOf([&] {
      Bytes out;
      std::string error;
      bool ok = DecompressEntry(block.data(), block.size(), &out, &error);
      return ok == c.whole &&
             (ok || (out.empty() && error.find("more than its") != std::string::npos));
    });
    ASSERT_TRUE(extra) << "the block was not judged as it should be";
    EXPECT_LT(*extra, size_t{64} << 20);
  }
}

// The packer never writes such a block: what bzip2 would pack past the
// bound, zlib packs, and it unpacks whole.
TEST(PackTest, DataThatBzip2PacksPastTheBoundIsPackedWithZlib) {
  Bytes input(8u << 20, 'a');
  input.back() = 'z';
  Bytes block;
  ASSERT_TRUE(Pack(input.data(), input.size(), kCompressionBest, &block));
  EXPECT_EQ(block[4], kMethodZlib);
  EXPECT_EQ(block[6], 0xDA);  // level 9
  Bytes out;
  std::string error;
  ASSERT_TRUE(DecompressEntry(block.data(), block.size(), &out, &error)) << error;
  ASSERT_EQ(out.size(), input.size() + 1);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
  EXPECT_EQ(out.back(), 0);
}

}  // namespace
}  // namespace qb
