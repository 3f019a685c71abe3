// The project: everything an author decides about one e-book, and the
// project file (".ebp") it is saved to and loaded from.
//
// Project file, little-endian, strings in the framework string format:
//
//   version DWORD (0x00010011)
//   N DWORD, then N CPieceElem objects:
//     first:  FF FF | 01 00 (schema) | 0A 00 | "CPieceElem" | fields
//     others: 01 80 | fields
//   14 strings S1..S14 (S1-S3 and S10 reserved, written empty)
//   33 DWORDs D1..D33 (D8-D11, D23, D26, D27, D32 reserved, written 0)
//
// Files of version 0x00010010 end after D32, of version 0x00010005 after
// D30; the fields they lack keep their reset values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/status.h"
#include "compiler/engine/busy_indicator.h"
#include "compiler/engine/compiler_settings.h"
#include "compiler/engine/piece_elem.h"

namespace qb {

constexpr uint32_t kProjectVersion = 0x00010011;
constexpr uint32_t kProjectVersionNoMenu = 0x00010010;  // ends after D32
constexpr uint32_t kProjectVersionOld = 0x00010005;     // ends after D30
constexpr int kProjectStringCount = 14;
constexpr int kProjectDwordCount = 33;

constexpr char kCannotSaveProjectMessage[] = "Cannot save EBook Project";
constexpr char kCannotOpenProjectMessage[] = "Cannot open EBook Project";
constexpr char kOldProjectVersionMessage[] = "Old version of .EBP file. Please regenerate.";
// Shows the message of a failed status of the engine (a project load or
// save, a compile) through the current Prompt, as an error; a status with
// no message has been told already. Returns status.ok(). The wizard and the
// command-line builder call it where they start the work.
bool ShowIfFailed(const Status& status);

constexpr char kNoFilesMessage[] =
    "No files in the source folder. Please go back to Step 1 and select a folder with files.";

// Names tried, in this order, against each page when the scan picks the home
// page.
extern const char* const kDefaultPageNames[4];
// The help pages proper, left out of the help files when the author does not
// integrate help.
extern const char* const kHelpPageNames[6];

using PieceList = std::vector<std::unique_ptr<CPieceElem>>;

// The project's values that Reset restores, each with the value a new
// project starts with.
struct ProjectDefaults {
  std::string title = "EBook";
  std::string aboutText;
  std::string splashPath;
  std::string iconPath;
  std::string ebookPath;
  std::string sourceFolder;

  int showAboutOnStart = 0;
  int windowWidth = 0;  // 0 = not set
  int windowHeight = 0;
  int startMaximized = 1;
  int startFullScreen = 0;
  int alwaysOnTop = 0;
  int removeToolbar = 0;
  int btnHome = 1;
  int btnPrevNext = 1;
  int btnBackForward = 1;
  int btnStop = 1;
  int btnCopy = 1;
  int btnSearch = 1;
  int btnFullScreen = 0;
  int btnFontSize = 1;
  int btnPrint = 0;
  int btnAbout = 1;
  int btnExit = 1;
  int useSplash = 0;
  int useIcon = 0;
  int compression = 3;  // 0 none, 1 normal, 2 medium, 3 best
  int integrateHelp = 1;
  int startOnLastPage = 1;
  int extractFromMemory = 1;  // 1: the viewer extracts to a temporary folder
  int removeMenu = 0;

  // Not saved.
  int sourceValid = 0;  // a folder was chosen or a project loaded
  int saveProject = 0;
  int newProject = 0;
  int outputEdited = 0;
  int filesFromScan = 0;  // files were last set by ScanSourceFolder, not by Load
};

class EBookProject : public ProjectDefaults {
 public:
  EBookProject();
  EBookProject(const EBookProject&) = delete;
  EBookProject& operator=(const EBookProject&) = delete;

  // Gives every field of ProjectDefaults its default value and destroys the
  // entries of both lists. author, copyright, url, email, projectPath, lastProjectFile,
  // runWhenCreated, the size counters, the extension lists and
  // compilerSettings are left alone.
  void Reset();

  // Writes the project to lastProjectFile, then sets lastProjectFile to
  // projectPath. Writes nothing and succeeds while sourceValid is 0. The
  // file is written beside the target under a temporary name and renamed
  // over it only when complete, so a failed save keeps the old file. The
  // status's message is what the author is shown.
  Status Save();

  // Reads the project from projectPath; sourceValid, projectPath and
  // lastProjectFile keep their values. A failure's message is what the
  // author is shown: a file that cannot be opened leaves the project
  // unchanged; any later failure leaves it reset (sourceValid 0).
  Status Load();

  // True when path has no "/" or its folder part is an existing directory.
  static bool FolderOfPathExists(const std::string& path);

  // ---- the scan (source_scan.cc) ----

  // Makes folder the sourceFolder and brings files in line with it: entries
  // still on disk keep their flags and order (and take its spelling),
  // vanished ones are dropped, new files are appended, and a default page
  // (or the first page) becomes the home page. Shows WalkFolder's warnings
  // as one message. Records the folder as the settings' lastSourceFolder.
  // Always returns true.
  bool ScanSourceFolder(const std::string& folder);
  // The recursive part of the scan: marks the entries found under folder
  // (sourceFolder or a folder inside it), gives an entry found only in
  // another case the spelling on disk, and appends new files. Returns a
  // warning for the author, or nothing: the files and folders left out that
  // would otherwise go missing without a word (a name holding "\", which
  // entry names cannot hold, or bytes that are not UTF-8; a path longer than
  // the system allows; a folder the system would not open; a link to a
  // folder outside the source folder, which is never walked), and the files
  // that links bring in from outside the source folder.
  std::string WalkFolder(const std::string& folder);
  // Moves entry index to position 0; the entries before it move down one
  // place in their order. An index past the end changes nothing.
  void MakeHomePage(size_t index);
  // Rebuilds helpFiles from folder. A folder that does not exist gives an
  // empty list.
  void CollectHelpFiles(bool leaveOutHelpPages, const std::string& folder);
  // Whether extension occurs anywhere in the page, search or ignore list. The empty
  // extension occurs in every list.
  bool IsPageExtension(const std::string& extension) const;
  bool IsSearchExtension(const std::string& extension) const;
  bool IsIgnoredExtension(const std::string& extension) const;

  // ---- the model ----

  PieceList files;      // element 0 is the home page
  PieceList helpFiles;  // collected at each compile, not saved

  std::string author;
  std::string copyright;
  std::string url;
  std::string email;
  std::string projectPath;      // the path the wizard shows; Load reads it
  std::string lastProjectFile;  // the file Save writes

  // Not saved.
  int runWhenCreated = 0;
  uint64_t sizeBefore = 0;  // filled by the compile routine
  uint64_t sizeAfter = 0;

  // Transient wizard values kept with the project.
  int pendingAction = 0;  // 0 nothing, 1 new folder chosen, 3 project opened

  // The extension lists the scan applies (see CompilerSettings).
  std::string pageExtensions = kDefaultPageExtensions;
  std::string searchExtensions = kDefaultSearchExtensions;
  std::string ignoredExtensions = kDefaultIgnoredExtensions;

  // The application's settings, when the project belongs to one: the scan
  // records its folder there as lastSourceFolder. Not owned.
  CompilerSettings* compilerSettings = nullptr;
  // Shown busy while the scan runs. Not owned.
  BusyIndicator* busyIndicator = nullptr;

 private:
  void WriteTo(Archive& ar);
  // Everything after the version DWORD, up to D<last_dword>.
  void ReadFrom(Archive& ar, int last_dword);
  // The entry to make the home page after a scan, or files.size() when no
  // entry is in the page sequence.
  size_t ChooseHomePage() const;
};

}  // namespace qb
