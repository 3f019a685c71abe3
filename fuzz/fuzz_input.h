// Helpers shared by the fuzz targets: a private file that holds the current
// input for readers that take a path, and the silent prompt they answer.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/prompt.h"

namespace qb::fuzz {

// A file in a private folder (on tmpfs when there is one), rewritten with
// each input. The folder goes when the process ends normally.
class InputFile {
 public:
  explicit InputFile(const char* name) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string pattern = std::string(base) + "/qb-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    folder_ = buffer.data();
    path_ = folder_ + "/" + name;
  }
  ~InputFile() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }

  // Writes prefix then data; aborts when the disk refuses, since every later
  // run would test nothing.
  const std::string& Write(const uint8_t* data, size_t size,
                           const std::vector<uint8_t>& prefix = {}) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) std::abort();
    bool ok = std::fwrite(prefix.data(), 1, prefix.size(), f) == prefix.size() &&
              std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) std::abort();
    return path_;
  }
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};

// Every message is recorded and dropped; questions get their first button
// (Yes to "continue running the e-book?", so the reader goes on).
inline void InstallSilentPrompt() {
  static ScriptedPrompt prompt;
  SetCurrentPrompt(&prompt);
  prompt.messages.clear();
}

// The bytes every fuzzed e-book starts with in place of a viewer stub; the
// seeds' payload bases point just past them.
inline const std::vector<uint8_t>& StubPrefix() {
  static const std::vector<uint8_t> prefix(16, 0x90);
  return prefix;
}

}  // namespace qb::fuzz
