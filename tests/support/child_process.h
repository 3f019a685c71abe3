// A program started in the background, as a desktop or a shell starts it, so
// that a test can watch what it does and end it with a signal.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

namespace qb::test {

// The kill test still calls WaitUntil by this name.
template <typename Done>
bool WaitFor(Done done, int seconds) {
  return WaitUntil(done, seconds);
}

class ChildProcess {
 public:
  // Starts argv with the test's environment plus extra ("NAME=value"). Its
  // output goes to output + ".out" and ".err", or nowhere when output is
  // empty.
  ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& extra = {},
               const std::string& output = std::string())
      : out_(output.empty() ? "/dev/null" : output + ".out"),
        err_(output.empty() ? "/dev/null" : output + ".err") {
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
      FILE* out = std::freopen(out_.c_str(), "w", stdout);
      FILE* err = std::freopen(err_.c_str(), "w", stderr);
      if (out != nullptr && err != nullptr) execve(args[0], args.data(), envp.data());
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
    if (!ended_ && pid_ > 0 && wait4(pid_, &status_, WNOHANG, &usage_) == pid_) ended_ = true;
    return ended_;
  }

  // Waits up to `seconds` for the process to end; false when it has not.
  bool Wait(int seconds) {
    return WaitUntil([&] { return Ended(); }, seconds);
  }
  // The wait status once ended.
  int Status() const { return status_; }
  // The peak resident memory of the process (and of the processes it
  // started and waited for), in bytes, once ended.
  size_t PeakMemory() const { return static_cast<size_t>(usage_.ru_maxrss) * 1024; }
  std::string Out() const { return Text(out_); }
  std::string Err() const { return Text(err_); }

 private:
  static std::string Text(const std::string& path) {
    Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  struct rusage usage_ {};
};

}  // namespace qb::test
