#include "compiler/engine/packing_choice.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/payload/packed_block.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

std::vector<uint8_t> Prose(size_t size) {
  const std::string words = "the keeper lit the lantern at the turn of the tide ";
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(words[i % words.size()]);
  return bytes;
}

// Noise stands for a photograph or a film; a region of prose inside it
// stands for a container whose middle packs well.
std::vector<uint8_t> NoiseWithProseAt(size_t size, size_t from, size_t to) {
  std::vector<uint8_t> bytes = Noise(size, 3);
  std::vector<uint8_t> prose = Prose(to - from);
  std::copy(prose.begin(), prose.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from));
  return bytes;
}

TEST(PackingChoiceTest, StoresWhatIsPackedAlreadyAndPacksTheRest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool stored;
  };
  const Case cases[] = {
      {"noise", Noise(300000, 1), true},
      {"noise of exactly one sample", Noise(8192, 2), true},
      {"noise shorter than a sample", Noise(8191, 2), false},
      {"prose", Prose(300000), false},
      {"noise with prose in the middle", NoiseWithProseAt(300000, 140000, 160000), false},
      {"noise with prose at its end", NoiseWithProseAt(300000, 290000, 300000), false},
      {"noise with prose between the samples", NoiseWithProseAt(300000, 20000, 130000), true},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int method : {kCompressionNormal, kCompressionMedium, kCompressionBest}) {
      int chosen = ChoosePacking(method, c.bytes.data(), c.bytes.size());
      EXPECT_EQ(chosen, c.stored ? kCompressionNone : method) << "method " << method;
    }
    EXPECT_EQ(ChoosePacking(kCompressionNone, c.bytes.data(), c.bytes.size()), kCompressionNone);
  }
}

// The file on disk is judged as the same bytes in memory are, so a file
// packed in pieces as it is written and one packed whole agree.
TEST(PackingChoiceTest, AFileOnDiskIsJudgedAsItsBytes) {
  test::TempDir dir;
  const std::vector<uint8_t> noise = Noise(100000, 9);
  const std::vector<uint8_t> prose = Prose(100000);
  test::WriteFileBytes(dir.File("noise"), noise);
  test::WriteFileBytes(dir.File("prose"), prose);
  EXPECT_EQ(ChoosePackingForFile(kCompressionBest, dir.File("noise")), kCompressionNone);
  EXPECT_EQ(ChoosePackingForFile(kCompressionBest, dir.File("prose")), kCompressionBest);
  // An unreadable file keeps the method; reading it fails later, with its name.
  EXPECT_EQ(ChoosePackingForFile(kCompressionMedium, dir.File("missing")), kCompressionMedium);
}

}  // namespace
}  // namespace qb
