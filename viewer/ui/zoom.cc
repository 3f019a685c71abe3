#include "viewer/ui/zoom.h"

#include <algorithm>

namespace qb {

double ZoomFactor(int level) {
  // Steps of about a fifth, so that neighbouring sizes differ visibly but
  // the largest still fits a line of ordinary text on a laptop screen.
  static constexpr double kFactors[] = {0.7, 0.85, 1.0, 1.2, 1.5};
  return kFactors[std::clamp(level, kSmallestZoom, kLargestZoom)];
}

ZoomCommandState CommandStateFor(int zoomLevel, bool wordShown) {
  ZoomCommandState state;
  state.increaseEnabled = !wordShown && zoomLevel < kLargestZoom;
  state.decreaseEnabled = !wordShown && zoomLevel > kSmallestZoom;
  state.markedLevel = wordShown ? -1 : zoomLevel;
  state.searchEnabled = !wordShown;
  return state;
}

}  // namespace qb
