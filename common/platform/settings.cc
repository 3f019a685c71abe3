#include "common/platform/settings.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/platform/glib_ptr.h"

namespace qb {

namespace {

struct KeyFileDeleter {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

KeyFilePtr LoadKeyFile(const std::string& path) {
  KeyFilePtr file(g_key_file_new());
  // A missing or unreadable file reads as empty: every value falls back.
  g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  return file;
}

}  // namespace

Settings::Settings(const std::string& key) : path_(ConfigHome() + "/" + key + ".ini") {}

std::string Settings::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return std::string(g_get_home_dir()) + "/.config";
}

std::string Settings::GetString(const std::string& section, const std::string& name,
                                const std::string& fallback) const {
  KeyFilePtr file = LoadKeyFile(path_);
  // Values are stored escaped (line breaks, leading blanks, backslashes); a
  // value written by hand that is not a valid escape sequence reads raw.
  gchar* value = g_key_file_get_string(file.get(), section.c_str(), name.c_str(), nullptr);
  if (value == nullptr)
    value = g_key_file_get_value(file.get(), section.c_str(), name.c_str(), nullptr);
  if (value == nullptr) return fallback;
  return TakeString(value);
}

int Settings::GetInt(const std::string& section, const std::string& name, int fallback) const {
  std::string text = GetString(section, name, std::string());
  if (text.empty()) return fallback;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return fallback;
  return static_cast<int>(value);
}

bool Settings::WriteString(const std::string& section, const std::string& name,
                           const std::string& value) {
  return WriteStrings(section, {{name, value}});
}

bool Settings::WriteInt(const std::string& section, const std::string& name, int value) {
  return WriteStrings(section, {{name, std::to_string(value)}});
}

bool Settings::WriteStrings(const std::string& section, const Values& values) {
  std::string folder = TakeString(g_path_get_dirname(path_.c_str()));
  g_mkdir_with_parents(folder.c_str(), 0700);
  // Read, change and replace under the folder's lock: another program's
  // write cannot come between this one's read and its rename.
  int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0) {
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  KeyFilePtr file = LoadKeyFile(path_);
  // Escaped, so that a line break in a value cannot end the line and take
  // the settings after it with it; lists like "html;htm" stay as they are.
  for (const auto& [name, value] : values) {
    g_key_file_set_string(file.get(), section.c_str(), name.c_str(), value.c_str());
  }
  // g_key_file_save_to_file writes a temporary file and renames it.
  bool saved = g_key_file_save_to_file(file.get(), path_.c_str(), nullptr) != FALSE;
  if (lock >= 0) ::close(lock);
  return saved;
}

}  // namespace qb
