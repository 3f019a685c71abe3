// Settings: one INI file per registry key, under $XDG_CONFIG_HOME (default
// ~/.config). A registry section is an INI group. Every write saves the file
// atomically (temporary file, then rename).
#pragma once

#include <string>

namespace qb {

class Settings {
 public:
  // key is the registry key as a relative path, e.g.
  // "Brindlewick Co./quillbind"; the file is <config>/<key>.ini.
  explicit Settings(const std::string& key);

  static std::string ConfigHome();
  const std::string& FilePath() const { return path_; }

  std::string GetString(const std::string& section, const std::string& name,
                        const std::string& fallback) const;
  int GetInt(const std::string& section, const std::string& name, int fallback) const;
  // Return false when the file cannot be written.
  bool WriteString(const std::string& section, const std::string& name, const std::string& value);
  bool WriteInt(const std::string& section, const std::string& name, int value);

 private:
  bool Store(const std::string& section, const std::string& name, const std::string& value);

  std::string path_;
};

}  // namespace qb
