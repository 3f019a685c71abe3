// Settings: one INI file per registry key, under $XDG_CONFIG_HOME (default
// ~/.config). A registry section is an INI group. Every write reads the file
// again, sets its values in what it found and saves the whole atomically
// (temporary file, then rename), holding a lock on the folder meanwhile, so
// that programs writing one file side by side lose none of each other's
// values.
#pragma once

#include <string>
#include <utility>
#include <vector>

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
  // Several values of one section in one replacement of the file.
  using Values = std::vector<std::pair<std::string, std::string>>;
  bool WriteStrings(const std::string& section, const Values& values);

  std::string path_;
};

}  // namespace qb
