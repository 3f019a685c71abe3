// The texts the viewer's windows show or send: the About box's build time
// and the banner's query.
#include "viewer/ui/display_texts.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(AboutTextTest, BuildTimeAsDayMonthYearHourMinute) {
  // 2024-03-07 09:05:59 as a file time (100 ns since 1601-01-01).
  uint64_t seconds = 1709802359ULL + 11644473600ULL;
  EXPECT_EQ(CreatedWithText(seconds * 10000000ULL + 1234567),
            "Created with Quillbind at 07/03/2024 09:05");
  EXPECT_EQ(CreatedWithText(0), "Created with Quillbind at 01/01/1601 00:00");
  EXPECT_EQ(CreatedWithText(~0ULL), "Created with Quillbind");
}

TEST(BannerQueryTest, KeysInOrder) {
  BannerQuery query;
  query.cid = 7;
  query.enumValue = 0xFFFFFFFFu;  // passed on as read, as a signed number
  query.counter = 3;
  query.random = {12, 345, 6, 78};
  query.screenWidth = 1280;
  query.screenHeight = 1024;
  query.bitsPerPixel = 24;
  EXPECT_EQ(BannerQueryText(query), "cid=7&enum=-1&sc=3&rnd=12345678&mx=1280&my=1024&sd=24");
}

}  // namespace
}  // namespace qb
