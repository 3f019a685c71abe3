/*
 * Formats byte counts for display: grouped decimal digits, and for 1024 bytes or more a scaled KB,
 * MB or GB figure ahead of them.
 */
#include "common/platform/size_text.h"

#include <cstdio>

namespace qb {

std::string GroupedDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma precedes each digit that has a multiple of three digits after it: "1234567" gets
    // commas at i=1 and i=4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string SizeText(uint64_t bytes) {
  std::string exact = GroupedDigits(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB"};
  double scaled = static_cast<double>(bytes);
  int unit = -1;
  // 1023.95 KB would print as "1024.0 KB": it goes up to "1.0 MB" instead.
  while (unit + 1 < 3 && scaled >= (unit < 0 ? 1024.0 : 1023.95)) {
    scaled /= 1024.0;
    ++unit;
  }
  if (unit < 0) return exact;
  char head[32];
  std::snprintf(head, sizeof head, "%.1f %s", scaled, kUnits[unit]);
  return std::string(head) + " (" + exact + ")";
}

}  // namespace qb
