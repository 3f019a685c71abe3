/*
 * Lowercases names, using GLib's Unicode lowering only for valid UTF-8 that holds a high byte.
 */
#include "common/platform/lower_name.h"

#include <glib.h>

#include "common/platform/glib_ptr.h"

namespace qb {

std::string LowerName(const std::string& name) {
  bool ascii = true;
  for (unsigned char c : name) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Pure ASCII skips validation, and invalid UTF-8 keeps its high bytes unchanged.
  if (ascii || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    std::string lower = name;
    for (char& c : lower) c = g_ascii_tolower(c);
    return lower;
  }
  return TakeString(g_utf8_strdown(name.data(), static_cast<gssize>(name.size())));
}

}  // namespace qb
