// CEBookApp: the viewer's application object. It opens the program's own
// file, checks it, reads the payload (settings, texts, replacement pairs,
// page map) and drives start-up and exit through a ViewerShell, which the
// GTK program implements. Nothing here needs a window, so tests can start an
// e-book with a shell of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/payload/ebook_settings.h"
#include "common/payload/update_store.h"
#include "common/platform/file.h"
#include "common/platform/settings.h"
#include "viewer/book/page_model.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

// The title of a book without one, and of the viewer's own messages.
inline constexpr char kDefaultTitle[] = "EBook";

inline constexpr char kChecksumQuestion[] =
    "CRC check failed! Probable virus intrusion. To prevent possible damage use antivirus "
    "software.\nDo you want to continue running the e-book?";

// Shown once when the payload is damaged; the book then opens empty.
inline constexpr char kDamagedPayloadMessage[] =
    "The contents of this e-book are damaged and cannot be read. It opens without its pages.";

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What start-up and exit need from the window system.
class ViewerShell {
 public:
  virtual ~ViewerShell() = default;
  // Registers the e-book: scheme for this process; false ends start-up.
  virtual bool RegisterScheme() = 0;
  // Makes later requests of the scheme fail (exit).
  virtual void UnregisterScheme() = 0;
  // Creates the main window with its view; false ends start-up.
  virtual bool CreateMainWindow() = 0;
  // The main window's current size and the screen's size, in pixels.
  virtual WindowRect MainWindowRect() = 0;
  virtual WindowRect ScreenRect() = 0;
  virtual void MoveMainWindow(const WindowRect& rect) = 0;
  virtual void ShowMainWindow(bool maximized) = 0;
};

// Where the main window goes when the book sets a window size: the size
// asked for (or the current one where it asks for 0), clamped to the screen,
// centred. Nothing when the book sets neither width nor height.
std::optional<WindowRect> PlaceMainWindow(const EBookSettings& settings, const WindowRect& current,
                                          const WindowRect& screen);

// The registry key of a book's per-user settings, made from its build time:
// "Corvane Ltd./EBooks/<low>_<high>".
std::string PerBookKey(const EBookSettings& settings);

// Whether the maker's home page answers. An empty address is unreachable
// without any network traffic.
bool ProbeInternet(const std::string& address);

class CEBookApp {
 public:
  // executablePath is the e-book file to read: the program's own file, or
  // another e-book for tests.
  explicit CEBookApp(std::string executablePath = OwnExecutablePath());
  CEBookApp(const CEBookApp&) = delete;
  CEBookApp& operator=(const CEBookApp&) = delete;

  // Start-up; false ends the program.
  bool InitInstance(ViewerShell& shell);
  // Reads the payload of the e-book file: checksum, settings, texts,
  // replacement pairs and page map. False
  // when the reader refuses a book that fails its check, or the temporary
  // folder cannot be made.
  bool LoadPayload();
  // Exit: page records, the scheme, the temporary folder. Returns the exit
  // code.
  int ExitInstance(ViewerShell& shell);

  // The book's per-user settings (empty key until InitInstance has read the
  // build time that names them).
  Settings Profile() const { return Settings(registryKey); }

  std::string executablePath;
  EBookSettings settings;
  std::string title = kDefaultTitle;
  std::string author;
  std::string copyright;
  std::string url;
  std::string email;
  std::string aboutText;
  std::vector<std::string> findStrings;
  std::vector<std::string> replaceStrings;
  CUpdateStore store;
  CTempFolder tempFolder;
  PageModel pages{store, findStrings, replaceStrings};
  std::string registryKey;
  std::string makerHomePage;
  bool internetReachable = false;
  // The checksum computed over the file at start-up.
  uint32_t computedChecksum = 0;
  // The directory stream could not be read; the book opened empty.
  bool payloadDamaged = false;
  // In temporary-folder mode, start-up goes on (the window is made) while
  // the entries are written; pages.WhenExtracted tells when they are there.
  // Off, LoadPayload returns with every entry on disk.
  bool extractInBackground = false;

 private:
  void OpenStore();
};

}  // namespace qb
