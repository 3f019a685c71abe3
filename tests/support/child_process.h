// A program started in the background, as a desktop or a shell starts it, so
// that a test can watch what it does and end it with a signal.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qb::test {

// Polls done every millisecond for up to `seconds`; whether it came true.
template <typename Done>
bool WaitFor(Done done, int seconds) {
  gint64 deadline = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    g_usleep(1000);
  }
  return true;
}

class ChildProcess {
 public:
  // Starts argv with the test's environment plus extra ("NAME=value"); its
  // output goes nowhere.
  ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait(10);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Send(int signal) const { kill(pid_, signal); }
  bool Ended() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }

  // Waits up to `seconds` for the process to end; false when it has not.
  bool Wait(int seconds) {
    gint64 deadline = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
    while (!Ended() && g_get_monotonic_time() < deadline) g_usleep(1000);
    return ended_;
  }
  // The wait status once ended.
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace qb::test
