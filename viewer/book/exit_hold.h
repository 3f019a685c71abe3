// Work that an ending signal must not cut short: while WebKit writes the
// page view's rules into their store, an exit would leave its temporary
// file behind. While an ExitHold lives, the signal's exit waits, and runs
// when the last hold ends. The main thread's only: the signals are watched
// from the main loop.
#pragma once

#include <functional>
#include <utility>

namespace qb {

class ExitHold {
 public:
  ExitHold() { ++depth_; }
  ~ExitHold() {
    if (--depth_ != 0 || !waiting_) return;
    std::function<void()> exit = std::move(waiting_);
    waiting_ = nullptr;
    exit();
  }
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

  // Runs exit now when nothing holds it, else when the last hold ends (one
  // waiting exit: a later one takes the place of an earlier one).
  static void RunOrWait(std::function<void()> exit) {
    if (depth_ == 0) {
      exit();
    } else {
      waiting_ = std::move(exit);
    }
  }

 private:
  static inline int depth_ = 0;
  static inline std::function<void()> waiting_;
};

}  // namespace qb
