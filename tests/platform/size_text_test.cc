// Byte counts as a person reads them.
#include "common/platform/size_text.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Below 1024, only the count shows, and 1 takes the singular. Above that, the tenth is rounded:
// 1048575 bytes is 1023.999 KB, which would round to 1024.0, so it is shown as 1.0 MB instead. GB
// is the largest unit, hence 5120.0 GB.
TEST(SizeTextTest, UnitOfTheSizeThenTheExactCount) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1,023 bytes"},
      {1024, "1.0 KB (1,024 bytes)"},
      {14316, "14.0 KB (14,316 bytes)"},
      {1048524, "1023.9 KB (1,048,524 bytes)"},
      {1048575, "1.0 MB (1,048,575 bytes)"},  // not "1024.0 KB"
      {67174656, "64.1 MB (67,174,656 bytes)"},
      {4294967295u, "4.0 GB (4,294,967,295 bytes)"},
      {5ull << 40, "5120.0 GB (5,497,558,138,880 bytes)"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
  EXPECT_EQ(GroupedDigits(999), "999");
  EXPECT_EQ(GroupedDigits(1000), "1,000");
}

}  // namespace
}  // namespace qb
