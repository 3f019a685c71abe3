// What the compile routine needs from whoever shows its progress: the
// wizard's build page, or the command-line builder's progress bar.
#pragma once

#include <string>

namespace qb {

class BuildProgress {
 public:
  virtual ~BuildProgress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void Step() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // Puts the status text on the screen now; the compile runs on the thread
  // that draws.
  virtual void ShowStatus() = 0;
  // Called every few milliseconds while the compile waits for a file that
  // is still being packed; a window lets its events run here.
  virtual void Waiting() {}
};

// Shows nothing; for callers without a display.
class SilentProgress : public BuildProgress {
 public:
  void SetRange(int, int) override {}
  void Step() override {}
  void SetStatusText(const std::string&) override {}
  void ShowStatus() override {}
};

}  // namespace qb
