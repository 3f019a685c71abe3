// Where C code (GTK, GLib, WebKit) calls into ours, an exception must not
// unwind into its frames: that ends the program on the spot, and with it
// whatever the user had not saved. The bodies of such callbacks run through
// RunCaught, which ends any exception at that edge and hands its text to a
// report of the caller's choosing (a log, a message box).
#pragma once

#include <exception>
#include <string>
#include <type_traits>

namespace qb {

// Runs body; an exception ends here: report gets its text and the result
// is fallback. report must not throw.
template <typename Result, typename Body, typename Report>
Result RunCaught(Result fallback, Body&& body, Report&& report) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    report(std::string(error.what()));
  } catch (...) {
    report(std::string("unknown error"));
  }
  return fallback;
}

// A GLib callback that runs the function Fn through RunCaught with the
// report function Report, so that a signal can be connected to
// EdgeCallback<&Fn, &Report>::Call. A callback that returns a value (an
// event handler's gboolean) answers its zero value after an exception.
template <auto Fn, void (*Report)(const std::string&)>
struct EdgeCallback;

template <typename R, typename... Args, R (*Fn)(Args...), void (*Report)(const std::string&)>
struct EdgeCallback<Fn, Report> {
  static R Call(Args... args) noexcept {
    if constexpr (std::is_void_v<R>) {
      RunCaught(
          true,
          [&] {
            Fn(args...);
            return true;
          },
          Report);
    } else {
      return RunCaught(
          R{}, [&] { return Fn(args...); }, Report);
    }
  }
};

}  // namespace qb
