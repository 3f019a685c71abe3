#include "viewer/ui/display_texts.h"

#include <glib.h>

#include <cstdio>

#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

// Seconds from 1601-01-01 (where file times count from) to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ULL;

}  // namespace

std::string CreatedWithText(uint64_t buildTime) {
  // The stored time is local already: it is shown as it is, in UTC terms.
  int64_t seconds = static_cast<int64_t>(buildTime / kFileTimeTicksPerSecond);
  GDateTimePtr time(g_date_time_new_from_unix_utc(seconds - kFileTimeEpochOffset));
  if (time == nullptr) return kCreatedWith;
  char at[64];
  std::snprintf(at, sizeof at, " at %02d/%02d/%d %02d:%02d",
                g_date_time_get_day_of_month(time.get()), g_date_time_get_month(time.get()),
                g_date_time_get_year(time.get()), g_date_time_get_hour(time.get()),
                g_date_time_get_minute(time.get()));
  return std::string(kCreatedWith) + at;
}

std::string BannerQueryText(const BannerQuery& q) {
  char text[256];
  std::snprintf(text, sizeof text, "cid=%d&enum=%d&sc=%d&rnd=%d%d%d%d&mx=%d&my=%d&sd=%d",
                static_cast<int>(q.cid), static_cast<int>(q.enumValue), q.counter, q.random[0],
                q.random[1], q.random[2], q.random[3], q.screenWidth, q.screenHeight,
                q.bitsPerPixel);
  return text;
}

}  // namespace qb
