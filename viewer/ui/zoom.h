// The five text sizes of the page view and when their commands are offered.
// No GTK here.
#pragma once

namespace qb {

inline constexpr int kSmallestZoom = 0;
inline constexpr int kMediumZoom = 2;
inline constexpr int kLargestZoom = 4;

// The text zoom factor of a level: Smallest, Small, Medium, Large, Largest.
double ZoomFactor(int level);

struct ZoomCommandState {
  bool increaseEnabled = false;
  bool decreaseEnabled = false;
  // The text size that carries the radio mark, or -1 for none.
  int markedLevel = -1;
  bool searchEnabled = false;
};

// While a Word document is shown nothing is zoomed or searched, and no size
// is marked; otherwise Increase and Decrease stop at the ends of the scale.
ZoomCommandState CommandStateFor(int zoomLevel, bool wordShown);

}  // namespace qb
