// Texts that the viewer's windows show or send, made without a window so
// that they can be checked without a display: the About box's "Created
// with" line and the banner service's query.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qb {

inline constexpr char kCreatedWith[] = "Created with Quillbind";

// "Created with Quillbind at dd/mm/yyyy hh:mm" for a build time (a local
// file time, shown as it is stored). A time past the year 9999 shows no
// date.
std::string CreatedWithText(uint64_t buildTime);

// The query sent to the banner service.
struct BannerQuery {
  uint32_t cid = 0;
  uint32_t enumValue = 0;
  int counter = 0;
  std::array<int, 4> random{};
  int screenWidth = 0;
  int screenHeight = 0;
  int bitsPerPixel = 0;
};
// "cid=%d&enum=%d&sc=%d&rnd=%d%d%d%d&mx=%d&my=%d&sd=%d"
std::string BannerQueryText(const BannerQuery& query);

}  // namespace qb
