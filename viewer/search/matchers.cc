#include "viewer/search/matchers.h"

#include <cstring>

namespace qb {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 128;
}

size_t FindText(std::string_view text, std::string_view word, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (word.empty()) return from;
  if (word.size() > text.size() - from) return std::string_view::npos;
  // glibc's memmem is far faster than a first-byte scan on long texts with
  // common first letters.
  const void* hit = memmem(text.data() + from, text.size() - from, word.data(), word.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

bool SubstringMatcher::Matches(const std::string& word) {
  return FindText(text, word, 0) != std::string_view::npos;
}

bool WholeWordAt(std::string_view text, size_t pos, size_t length) {
  if (pos > 0 && IsWordByte(static_cast<unsigned char>(text[pos - 1]))) return false;
  // An occurrence at or after the last byte has nothing after it; past the
  // word's end the text's end counts as a non-word byte.
  size_t after = pos + length;
  return pos + 1 >= text.size() || after >= text.size() ||
         !IsWordByte(static_cast<unsigned char>(text[after]));
}

bool WholeWordMatcher::Matches(const std::string& word) {
  for (size_t pos = FindText(text, word, 0); pos != std::string_view::npos;
       pos = FindText(text, word, pos + 1)) {
    if (WholeWordAt(text, pos, word.size())) return true;
  }
  return false;
}

}  // namespace qb
