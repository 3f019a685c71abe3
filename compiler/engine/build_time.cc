/*
 * Finds the moment an e-book is built. BuildTimeFrom reads the clock, or parses a
 * SOURCE_DATE_EPOCH text, and turns the seconds into both a file time from LocalFileTime and a
 * local date text. CurrentBuildTime takes that text from the environment.
 */
#include "compiler/engine/build_time.h"

#include <cstdlib>
#include <ctime>

#include "common/payload/ebook_settings.h"

namespace qb {

namespace {

// Uses the local time zone, so the date written depends on TZ even when the seconds are fixed.
std::string LocalDate(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

}  // namespace

std::optional<BuildTime> BuildTimeFrom(const char* sourceDateEpoch, std::string* why) {
  BuildTime time;
  if (sourceDateEpoch == nullptr) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    time.fileTime = LocalFileTime(now.tv_sec, now.tv_nsec);
    time.date = LocalDate(now.tv_sec);
    return time;
  }
  int64_t seconds = 0;
  const char* c = sourceDateEpoch;
  // Accepts decimal digits only, so "+5", " 5" and "12a" are rejected. The loop stops as soon as
  // the value passes kMaxSourceDateEpoch, before int64_t could overflow; c is then still on a
  // digit, so the check below rejects the text.
  for (; *c >= '0' && *c <= '9'; ++c) {
    seconds = seconds * 10 + (*c - '0');
    if (seconds > kMaxSourceDateEpoch) break;
  }
  // c == sourceDateEpoch catches a text with no digit at all.
  if (c == sourceDateEpoch || *c != '\0') {
    *why =
        "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970-01-01 00:00:00 UTC, "
        "at most " +
        std::to_string(kMaxSourceDateEpoch) + ", not \"" + sourceDateEpoch + "\"";
    return std::nullopt;
  }
  time.fileTime = LocalFileTime(seconds, 0);
  time.date = LocalDate(static_cast<std::time_t>(seconds));
  return time;
}

std::optional<BuildTime> CurrentBuildTime(std::string* why) {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  // An empty SOURCE_DATE_EPOCH falls back to the current time instead of failing the parse.
  if (value != nullptr && *value == '\0') value = nullptr;
  return BuildTimeFrom(value, why);
}

}  // namespace qb
