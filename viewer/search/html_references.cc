/*
 * Decodes an HTML character reference at the start of a text into UTF-8. Numeric references are
 * read digit by digit, then mapped through the Windows-1252 table or replaced with U+FFFD. Named
 * references are found by binary search in a table that must be sorted by name.
 * MatchCharacterReference picks the route from the byte after "&", and both routes fill a
 * CharacterReference whose length tells the caller how many bytes the reference used.
 */
#include "viewer/search/html_references.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qb {

namespace {

// One table row: first, then second when it is not 0, are appended in that order; withoutSemicolon
// lets the name match with no ";" after it.
struct NamedReference {
  std::string_view name;
  uint32_t first;
  uint32_t second;  // 0: one code point
  bool withoutSemicolon;
};

constexpr NamedReference kNamedReferences[] = {
#include "named_references.inc"
};

// The longest name, and the longest of those also taken without ";".
constexpr size_t kLongestName = 31;
constexpr size_t kLongestOlderName = 6;

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// What browsers make of the numbers 0x80 to 0x9F: the Windows-1252 reading
// of those bytes; 0 where Windows-1252 has no character (the number stays).
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes one code point as one to four UTF-8 bytes; Numeric passes only values up to U+10FFFF
// outside the surrogates. For U+00E9, 0xE9 >> 6 = 3 gives 0xC3 and 0xE9 & 0x3F = 0x29 gives 0xA9.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// lower_bound needs kNamedReferences sorted by name in byte order; the exact comparison then
// rejects a longer name found at the insertion point.
const NamedReference* FindName(std::string_view name) {
  auto found = std::lower_bound(
      std::begin(kNamedReferences), std::end(kNamedReferences), name,
      [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
  if (found == std::end(kNamedReferences) || found->name != name) return nullptr;
  return found;
}

CharacterReference Numeric(std::string_view text) {
  // text starts with "&#".
  CharacterReference reference;
  size_t pos = 2;
  int base = 10;
  if (pos < text.size() && (text[pos] == 'x' || text[pos] == 'X')) {
    base = 16;
    ++pos;
  }
  const size_t digits = pos;
  // Accumulation stops once value passes U+10FFFF, so at most 0x10FFFF * 16 + 15 is stored and
  // uint32_t cannot overflow; a longer number still ends above the limit and gives U+FFFD.
  uint32_t value = 0;
  for (; pos < text.size(); ++pos) {
    int digit = base == 16                               ? HexValue(text[pos])
                : (text[pos] >= '0' && text[pos] <= '9') ? text[pos] - '0'
                                                         : -1;
    if (digit < 0) break;
    // Past the last code point the number's size no longer matters.
    if (value <= kLastCodePoint) value = value * base + static_cast<uint32_t>(digit);
  }
  if (pos == digits) return reference;  // "&#" or "&#x" without a digit is text
  if (pos < text.size() && text[pos] == ';') ++pos;
  if (value == 0 || value > kLastCodePoint || (value >= 0xD800 && value <= 0xDFFF)) {
    value = kReplacement;
  } else if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
    value = kWindows1252[value - 0x80];
  }
  // Length counts "&#", any "x", every digit (even those past the limit) and an optional ";":
  // "&#x41;" gives 6 and "A", "&#65" gives 4 and "A".
  reference.length = pos;
  AppendUtf8(value, &reference.text);
  return reference;
}

}  // namespace

CharacterReference MatchCharacterReference(std::string_view text) {
  CharacterReference reference;
  if (text.size() < 2 || text[0] != '&') return reference;
  if (text[1] == '#') return Numeric(text);

  size_t end = 1;
  while (end < text.size() && end <= kLongestName && IsAsciiAlnum(text[end])) ++end;
  std::string_view run = text.substr(1, end - 1);
  const NamedReference* found = nullptr;
  size_t length = 0;
  if (end < text.size() && text[end] == ';') {
    found = FindName(run);
    length = end + 1;
  }
  // Else the longest older name at the start of the run, without its ";".
  for (size_t size = std::min(run.size(), kLongestOlderName); found == nullptr && size > 0;
       --size) {
    // The longest prefix is tried first, and a ";" after an unknown run still reaches this loop:
    // "&notit;" tries "notit", "noti", then "not", giving length 3 + 1 for "&".
    const NamedReference* older = FindName(run.substr(0, size));
    if (older != nullptr && older->withoutSemicolon) {
      found = older;
      length = size + 1;
    }
  }
  if (found == nullptr) return reference;
  reference.length = length;
  reference.name = found->name;
  AppendUtf8(found->first, &reference.text);
  if (found->second != 0) AppendUtf8(found->second, &reference.text);
  return reference;
}

}  // namespace qb
