// What a book remembers of its reader from one run to the next, in the
// book's per-user section "Options" beside "LastPageViewed": the text size,
// the window's size and whether it was maximised, and the place on the page
// that was shown last. Nothing is remembered until the reader has closed
// the book once; the author's start options hold until then.
#pragma once

#include "common/platform/settings.h"

namespace qb {

inline constexpr char kReaderSection[] = "Options";
inline constexpr char kTextSizeValue[] = "TextSize";
inline constexpr char kWindowWidthValue[] = "WindowWidth";
inline constexpr char kWindowHeightValue[] = "WindowHeight";
inline constexpr char kWindowMaximizedValue[] = "WindowMaximized";
inline constexpr char kPlacePageValue[] = "PlacePage";
inline constexpr char kPlaceOnPageValue[] = "PlaceOnPage";

struct ReaderMemory {
  // The text size, 0 (Smallest) to 4 (Largest); -1 while none is stored.
  int textSize = -1;
  // The window's size while it was neither maximised nor full screen; 0
  // while none is stored.
  int windowWidth = 0;
  int windowHeight = 0;
  bool maximized = false;
  // The page URL list index of the page shown at the close (-1: the page
  // shown was none of the list's), and how far down it was scrolled, in
  // the page's pixels.
  int placePage = -1;
  int placeOnPage = 0;

  bool HasWindowSize() const { return windowWidth > 0 && windowHeight > 0; }
};

// Values out of range read as not stored.
ReaderMemory LoadReaderMemory(const Settings& profile);
// False when the settings file cannot be written.
bool SaveReaderMemory(Settings& profile, const ReaderMemory& memory);

}  // namespace qb
