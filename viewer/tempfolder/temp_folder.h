// CTempFolder: the e-book's private folder under the user's temporary
// directory. It is named when the viewer starts, created (mode 0700) on first
// use, filled with decompressed entries under their e-book paths, and removed
// with everything in it when the viewer exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace qb {

// Whether an entry name from a payload may become a path inside the folder:
// relative, no ".." segment, no backslash, no NUL, not empty. Names are data
// from a file; anything else could reach outside the folder.
bool IsSafeEntryName(const std::string& name);

// The user's temporary directory: $TMPDIR when it is an absolute path, else
// GLib's choice. Read anew on every call (GLib caches its answer).
std::string SystemTempDirectory();

// Once the folder exists, IsExtracted, MakeSubfolders and ExtractEntry may
// be called from several threads at once (the extraction's workers).
class CTempFolder {
 public:
  // Picks a name with digits from the kernel's random generator.
  CTempFolder();
  // Draws the names from a generator with the given seed instead, so that
  // two folders can be made to meet.
  explicit CTempFolder(unsigned seed);
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  // Creates the folder; a name that is taken is replaced by a new one (after
  // many taken names, one with eight digits instead of four). On any
  // other failure shows "Cannot create temp directory for EBook" with the
  // error, asks the main window to close (closeMainWindow) and returns false.
  bool CreateFolder();
  bool IsExtracted(const std::string& name) const;
  // Creates every folder on the way to name inside the folder.
  bool MakeSubfolders(const std::string& name);
  // Writes length bytes of data as the file name. Returns false, writing
  // nothing, when the name is unsafe or the file cannot be written.
  bool ExtractEntry(const std::string& name, size_t length, const uint8_t* data);
  // Removes the folder with everything in it, whoever wrote it, at any
  // depth; links inside are removed, never followed.
  void Cleanup();

  // file:// URL of an entry inside the folder (escaped as URLs require).
  std::string FileUrl(const std::string& name) const;

  const std::string& SystemTempPath() const { return systemTempPath; }
  // Absolute, ends in '/'.
  const std::string& FolderPath() const { return folderPath; }
  bool Created() const { return created; }
  const std::map<std::string, std::string>& Extracted() const { return extracted; }

  // Asked when the folder cannot be created; the program sets it once its
  // main window exists.
  std::function<void()> closeMainWindow;

 private:
  void Init();
  uint32_t RandomNumber();
  // wide: eight hexadecimal digits instead of four.
  void PickName(bool wide);

  std::optional<std::mt19937> seeded;
  std::string systemTempPath;
  std::string folderPath;
  bool created = false;
  mutable std::mutex lock;  // extracted and madeFolders
  std::map<std::string, std::string> extracted;
  // Folders inside made by MakeSubfolders, so that the files of one folder
  // make it once.
  std::set<std::string> madeFolders;
};

}  // namespace qb
