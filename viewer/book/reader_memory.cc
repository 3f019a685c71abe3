/*
 * Reads and writes the remembered reader state in the "Options" section of the settings. On load,
 * each group of values is taken only when all of it is in range; otherwise the struct's defaults
 * stand. On save, the place is always written, while the text size and window values are written
 * only when set, all in one WriteStrings call.
 */
#include "viewer/book/reader_memory.h"

#include <string>

namespace qb {

namespace {

// The largest window side taken from the settings file: larger ones are
// not a window's, whatever wrote them.
constexpr int kMaxWindowSide = 1 << 15;

}  // namespace

ReaderMemory LoadReaderMemory(const Settings& profile) {
  ReaderMemory memory;
  int size = profile.GetInt(kReaderSection, kTextSizeValue, -1);
  // A missing value reads as -1 and is rejected along with anything outside 0 to 4.
  if (size >= 0 && size <= 4) memory.textSize = size;
  int width = profile.GetInt(kReaderSection, kWindowWidthValue, 0);
  int height = profile.GetInt(kReaderSection, kWindowHeightValue, 0);
  // Width and height are taken together or not at all. For example, a width of 40000 exceeds
  // 32768, so the size and the maximised flag all stay at their defaults.
  if (width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide) {
    memory.windowWidth = width;
    memory.windowHeight = height;
    memory.maximized = profile.GetInt(kReaderSection, kWindowMaximizedValue, 0) != 0;
  }
  int page = profile.GetInt(kReaderSection, kPlacePageValue, -1);
  int place = profile.GetInt(kReaderSection, kPlaceOnPageValue, 0);
  // Both are needed. Page 3 with place 0 leaves placePage at -1.
  if (page >= 0 && place > 0) {
    memory.placePage = page;
    memory.placeOnPage = place;
  }
  return memory;
}

bool SaveReaderMemory(Settings& profile, const ReaderMemory& memory) {
  // The place is written even when it is -1 and 0, which a later load reads as not stored.
  Settings::Values values = {{kPlacePageValue, std::to_string(memory.placePage)},
                             {kPlaceOnPageValue, std::to_string(memory.placeOnPage)}};
  if (memory.textSize >= 0) values.emplace_back(kTextSizeValue, std::to_string(memory.textSize));
  if (memory.HasWindowSize()) {
    values.emplace_back(kWindowWidthValue, std::to_string(memory.windowWidth));
    values.emplace_back(kWindowHeightValue, std::to_string(memory.windowHeight));
    values.emplace_back(kWindowMaximizedValue, memory.maximized ? "1" : "0");
  }
  return profile.WriteStrings(kReaderSection, values);
}

}  // namespace qb
