/*
 * Implements the entry-name helpers. NameHash and SameName hash and compare names under LowerName,
 * working on the raw bytes when the names are pure ASCII and on a lowered copy otherwise, so that
 * equal names always hash alike. The other functions split names, change how they are shown and
 * take their extensions by plain character searches.
 */
#include "compiler/engine/entry_name.h"

#include <algorithm>

#include <glib.h>

#include <cstdint>

namespace qb {

namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the bytes of a lowered name.
size_t HashLowered(std::string_view lowered, bool lower_ascii) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : lowered) {
    hash ^= static_cast<unsigned char>(lower_ascii ? LowerAscii(c) : c);
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

}  // namespace

size_t NameHash::operator()(std::string_view name) const {
  // Non-ASCII names may lower to ASCII ones (the Kelvin sign to "k"), so
  // both kinds hash the same lowered bytes.
  if (IsAscii(name)) return HashLowered(name, true);
  return HashLowered(LowerName(std::string(name)), false);
}

bool SameName::operator()(std::string_view a, std::string_view b) const {
  // Bytes are compared in place only when both names are ASCII. A mixed pair goes through
  // LowerName, which matches how NameHash treats each side.
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
  }
  return LowerName(std::string(a)) == LowerName(std::string(b));
}

std::string LeafName(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string ShownName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string FileExtension(const std::string& file_name) {
  size_t dot = file_name.rfind('.');
  // rfind takes the last dot, so "a.tar.gz" gives "gz". A trailing dot, as in "name.", gives an
  // empty extension.
  if (dot == std::string::npos || dot == 0) return std::string();
  return file_name.substr(dot + 1);
}

}  // namespace qb
