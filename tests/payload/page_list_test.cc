/*
 * Checks the page list encoding. AppendPageRecord writes a name, a zero byte, then four
 * little-endian DWORDs. ParsePageList walks the records back, stops at the first record that runs
 * past the given length, and reports through complete whether it reached the end cleanly.
 */
#include "common/payload/page_list.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

TEST(PageListTest, OneIndexHtmRecordIs26Bytes) {
  Bytes list;
  // 9 name bytes, the terminating zero and 4 DWORDs of 4 bytes each make 26.
  AppendPageRecord({"index.htm", 1, 1, 0, 1}, &list);
  Bytes expected = test::StringBytes("index.htm");
  expected.insert(expected.end(), {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_EQ(list, expected);
  EXPECT_EQ(list.size(), 26u);
}

TEST(PageListTest, RecordsRoundTripAndAnOverrunningRecordEndsTheWalk) {
  Bytes list;
  AppendPageRecord({"index.htm", 1, 1, 0, 1}, &list);
  AppendPageRecord({"pics/a.png", 3, 0, 0, 0}, &list);
  bool complete = false;
  auto records = ParsePageList(list.data(), list.size(), &complete);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(complete);
  EXPECT_EQ(records[1].name, "pics/a.png");
  EXPECT_EQ(records[1].entryId, 3u);
  EXPECT_EQ(records[1].inSequence, 0u);

  // Cut inside the second record's DWORDs, then inside its name.
  for (size_t cut : {list.size() - 1, size_t{30}}) {
    SCOPED_TRACE(cut);
    records = ParsePageList(list.data(), cut, &complete);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(records[0].name, "index.htm");
  }
  // An empty list gives no records yet counts as complete, since nothing ran past the end.
  EXPECT_TRUE(ParsePageList(list.data(), 0, &complete).empty());
  EXPECT_TRUE(complete);
}

}  // namespace
}  // namespace qb
