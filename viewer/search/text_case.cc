#include "viewer/search/text_case.h"

#include <glib.h>

#include <array>
#include <memory>

namespace qb {

namespace {

constexpr std::array<char, 128> MakeAsciiLower() {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}
constexpr std::array<char, 128> kAsciiLower = MakeAsciiLower();

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

std::string Fold(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 128) c = kAsciiLower[static_cast<unsigned char>(c)];
    }
    return out;
  }
  std::unique_ptr<gchar, GFreeDeleter> folded(
      g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
  return std::string(folded.get());
}

}  // namespace

std::string LowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Most page text is ASCII: lower whole runs of it by table.
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) < 128) ++p;
    const size_t start = out.size();
    out.append(run, p);
    for (size_t i = start; i < out.size(); ++i) {
      out[i] = kAsciiLower[static_cast<unsigned char>(out[i])];
    }
    if (p == end) break;
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(*p++);  // not UTF-8: keep the byte
      continue;
    }
    char buffer[6];
    gint length = g_unichar_to_utf8(g_unichar_tolower(c), buffer);
    out.append(buffer, length);
    p = g_utf8_next_char(p);
  }
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

}  // namespace qb
