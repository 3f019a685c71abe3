// A process-wide service that the program, or a test, installs for everyone
// to use: the prompt, the file chooser. What is installed is the caller's;
// Installed<T> only remembers it.
#pragma once

namespace qb {

template <typename Service>
class Installed {
 public:
  // The installed service, or nullptr.
  static Service* Get() { return current_; }
  // The installed service, or fallback when there is none.
  static Service& GetOr(Service& fallback) { return current_ != nullptr ? *current_ : fallback; }
  // Installs service (nullptr for none); returns the one it replaces.
  static Service* Set(Service* service) {
    Service* previous = current_;
    current_ = service;
    return previous;
  }

 private:
  static inline Service* current_ = nullptr;
};

// Installs a service for the life of a scope, then puts back the one before.
template <typename Service>
class ScopedInstall {
 public:
  explicit ScopedInstall(Service* service) : previous_(Installed<Service>::Set(service)) {}
  ~ScopedInstall() { Installed<Service>::Set(previous_); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  Service* previous_;
};

}  // namespace qb
