// The moment an e-book is built, as its settings record and its build-date
// text keep it. SOURCE_DATE_EPOCH in the environment fixes that moment, so
// that one project built twice by one compiler gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct BuildTime {
  uint64_t fileTime = 0;  // local time, 100 ns since 1601-01-01
  std::string date;       // local date, "%Y-%m-%d"
};

// The largest SOURCE_DATE_EPOCH taken: the last second of the year 9999,
// the last date that "%Y-%m-%d" writes with four digits.
constexpr int64_t kMaxSourceDateEpoch = 253402300799;

// Now, or the moment sourceDateEpoch names (seconds since 1970-01-01
// 00:00:00 UTC, decimal digits only) when it is given. Nothing, with why
// set, when the text is not such a number.
std::optional<BuildTime> BuildTimeFrom(const char* sourceDateEpoch, std::string* why);

// BuildTimeFrom with the environment's SOURCE_DATE_EPOCH; an empty value
// counts as none.
std::optional<BuildTime> CurrentBuildTime(std::string* why);

}  // namespace qb
