// Runs a check without root's rights, so that permission bits count: as an
// ordinary user it runs in place, as root in a child that has dropped to
// the unprivileged user "nobody".
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qb::test {

// What a check run by RunUnprivileged came to.
enum class Unprivileged { kPassed, kFailed, kCannotDropRoot };

// Files the check uses must be reachable by "nobody" when run as root.
inline Unprivileged RunUnprivileged(const std::function<bool()>& check) {
  if (geteuid() != 0) return check() ? Unprivileged::kPassed : Unprivileged::kFailed;
  pid_t child = fork();
  if (child < 0) return Unprivileged::kCannotDropRoot;
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Unprivileged::kFailed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return Unprivileged::kPassed;
    case 2:
      return Unprivileged::kCannotDropRoot;
    default:
      return Unprivileged::kFailed;
  }
}

}  // namespace qb::test
