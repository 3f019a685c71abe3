// Long engine operations (scan, compile) tell whoever shows them that they
// are busy; the wizard answers with the wait cursor. Engine code has no
// window, so this is all it knows of one.
#pragma once

namespace qb {

class BusyIndicator {
 public:
  virtual ~BusyIndicator() = default;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
};

// Busy for the life of a scope; a null indicator shows nothing.
class ScopedBusy {
 public:
  explicit ScopedBusy(BusyIndicator* indicator) : indicator_(indicator) {
    if (indicator_ != nullptr) indicator_->BeginBusy();
  }
  ~ScopedBusy() {
    if (indicator_ != nullptr) indicator_->EndBusy();
  }
  ScopedBusy(const ScopedBusy&) = delete;
  ScopedBusy& operator=(const ScopedBusy&) = delete;

 private:
  BusyIndicator* indicator_;
};

}  // namespace qb
