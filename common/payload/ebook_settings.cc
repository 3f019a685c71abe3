/*
 * Converts the 156-byte settings record to and from EBookSettings, and computes the record's build
 * timestamp. ForEachField is the only place that pairs each field with its byte offset, so Encode
 * and Decode cannot disagree on the layout. FromItem pads a stored item of any length into a
 * zeroed full-size record before decoding it. LocalFileTime turns a Unix moment into local
 * 100-nanosecond ticks since 1601.
 */
#include "common/payload/ebook_settings.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "common/platform/coding.h"

namespace qb {

namespace {

// Every named field with its byte offset; one table serves both directions.
template <typename Settings, typename Fn>
void ForEachField(Settings& s, Fn fn) {
  // The gaps in the offsets (20 to 32, 80, 92 to 104, 136, 144 and 152) are the 12 reserved
  // DWORDs; with these 27 fields they make the 39.
  fn(0, s.showAboutOnStart);
  fn(4, s.startMaximized);
  fn(8, s.startFullScreen);
  fn(12, s.alwaysOnTop);
  fn(16, s.showToolbar);
  fn(36, s.btnHome);
  fn(40, s.btnPrevNext);
  fn(44, s.btnBackForward);
  fn(48, s.btnStop);
  fn(52, s.btnCopy);
  fn(56, s.btnSearch);
  fn(60, s.btnFullScreen);
  fn(64, s.btnFontSize);
  fn(68, s.btnPrint);
  fn(72, s.btnAbout);
  fn(76, s.btnExit);
  fn(84, s.buildTimeLow);
  fn(88, s.buildTimeHigh);
  fn(108, s.integrateHelp);
  fn(112, s.bannerEnum);
  fn(116, s.bannerCid);
  fn(120, s.stubCrc);
  fn(124, s.windowWidth);
  fn(128, s.windowHeight);
  fn(132, s.startOnLastPage);
  fn(140, s.extractFromMemory);
  fn(148, s.showMenu);
}

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeEpochOffset = 11644473600ULL;

}  // namespace

std::array<uint8_t, kSettingsSize> EBookSettings::Encode() const {
  std::array<uint8_t, kSettingsSize> bytes{};
  ForEachField(*this,
               [&](size_t offset, uint32_t value) { EncodeDword(bytes.data() + offset, value); });
  return bytes;
}

void EBookSettings::Decode(const uint8_t* bytes, size_t size) {
  ForEachField(*this, [&](size_t offset, uint32_t& value) {
    // A field whose four bytes do not all lie inside size is skipped, so it keeps its value; with
    // size 10, only offsets 0 and 4 are read, since 8 + 4 > 10.
    if (offset + 4 > size) return;
    value = DecodeDword(bytes + offset);
  });
}

EBookSettings EBookSettings::FromItem(const uint8_t* bytes, size_t size) {
  std::array<uint8_t, kSettingsSize> record{};
  // With a 6-byte item, offset 0 gets four real bytes and offset 4 gets two real low bytes over
  // two zero high bytes.
  if (bytes != nullptr) std::memcpy(record.data(), bytes, std::min<size_t>(size, kSettingsSize));
  EBookSettings settings;
  settings.Decode(record.data(), record.size());
  return settings;
}

uint64_t LocalFileTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalFileTime(now.tv_sec, now.tv_nsec);
}

uint64_t LocalFileTime(int64_t seconds, long nanoseconds) {
  std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&moment, &local);
  // tm_gmtoff is the local offset from UTC at that moment, daylight saving included; at UTC+1,
  // seconds 0 gives local_seconds 3600, then (3600 + 11644473600) * 10^7 ticks.
  int64_t local_seconds = seconds + local.tm_gmtoff;
  return (static_cast<uint64_t>(local_seconds) + kFileTimeEpochOffset) * 10000000ULL +
         static_cast<uint64_t>(nanoseconds) / 100;
}

}  // namespace qb
