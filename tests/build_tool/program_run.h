// Runs a program the way a user's shell would and keeps what it printed.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace qb::test {

struct ProgramRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs argv with extra environment entries ("NAME=value") added.
inline ProgramRun RunProgram(const std::vector<std::string>& argv,
                             const std::vector<std::string>& extraEnv = {},
                             const std::string& workingDir = std::string()) {
  std::vector<gchar*> args;
  for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  args.push_back(nullptr);
  gchar** env = g_get_environ();
  for (const auto& entry : extraEnv) {
    auto eq = entry.find('=');
    env = g_environ_setenv(env, entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), TRUE);
  }
  ProgramRun run;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait_status = 0;
  if (g_spawn_sync(workingDir.empty() ? nullptr : workingDir.c_str(), args.data(), env,
                   G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait_status, nullptr)) {
    run.out = out != nullptr ? out : "";
    run.err = err != nullptr ? err : "";
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return run;
}

}  // namespace qb::test
