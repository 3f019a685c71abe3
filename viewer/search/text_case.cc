/*
 * Lowers and case-folds UTF-8 text with GLib, mapping ASCII through a constexpr table and keeping
 * bytes that are not valid UTF-8 as they are. LowerText walks the text, lowering ASCII in place
 * and sending each other character through LowerCharacterAt, while EqualIgnoringCase compares the
 * full case folds of both sides.
 */
#include "viewer/search/text_case.h"

#include <glib.h>

#include <array>
#include <memory>

#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

constexpr std::array<char, 128> MakeAsciiLower() {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}
constexpr std::array<char, 128> kAsciiLower = MakeAsciiLower();

// Invalid UTF-8 is not passed to g_utf8_casefold; such text gets only its ASCII letters lowered
// and every other byte kept.
std::string Fold(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 128) c = kAsciiLower[static_cast<unsigned char>(c)];
    }
    return out;
  }
  GCharPtr folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
  return std::string(folded.get());
}

}  // namespace

// pos must lie inside text and out must hold six bytes, the most g_unichar_to_utf8 writes; answers
// the position after the character, or one byte on when the bytes are not UTF-8.
size_t LowerCharacterAt(std::string_view text, size_t pos, char* out, size_t* length) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 128) {
    out[0] = kAsciiLower[byte];
    *length = 1;
    return pos + 1;
  }
  const char* p = text.data() + pos;
  gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(text.size() - pos));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
    out[0] = static_cast<char>(byte);  // not UTF-8: keep the byte
    *length = 1;
    return pos + 1;
  }
  *length = static_cast<size_t>(g_unichar_to_utf8(g_unichar_tolower(c), out));
  return static_cast<size_t>(g_utf8_next_char(p) - text.data());
}

std::string LowerText(std::string_view text) {
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  // ASCII maps byte for byte; only a lowered UTF-8 character may need room
  // beyond the input's length.
  std::string out(size, '\0');
  size_t o = 0;
  size_t i = 0;
  while (i < size) {
    while (i < size && in[i] < 128) out[o++] = kAsciiLower[in[i++]];
    if (i == size) break;
    char buffer[6];
    size_t length = 0;
    i = LowerCharacterAt(text, i, buffer, &length);
    // A lowered character can take more bytes than it had, so out grows to fit it plus every
    // remaining input byte; the room is checked again at each later non-ASCII character.
    if (o + length + (size - i) > out.size()) out.resize(o + length + (size - i));
    out.replace(o, length, buffer, length);
    o += length;
  }
  out.resize(o);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

}  // namespace qb
