// The compiler's settings: the "Options" group of its settings file
// (<config>/Brindlewick Co./quillbind.ini, shared by the wizard and the
// command-line builder), the help folder, and the start values a new
// project gets.
#pragma once

#include <ctime>
#include <string>

#include "common/platform/settings.h"

namespace qb {

class EBookProject;

constexpr char kCompilerProgramName[] = "quillbind";
constexpr char kCompilerCompany[] = "Brindlewick Co.";
constexpr char kOptionsSection[] = "Options";

constexpr char kLastProjectFileValue[] = "LastProjectFile";
constexpr char kLastSourceFolderValue[] = "LastProject";
constexpr char kLastIconValue[] = "LastIcon";
constexpr char kLastSplashValue[] = "LastSplash";
constexpr char kLastEBookValue[] = "LastEBook";
constexpr char kPageExtensionsValue[] = "PageExtentions";
constexpr char kIgnoredExtensionsValue[] = "IgnoreExtentions";
constexpr char kSearchExtensionsValue[] = "SearchExtentions";
constexpr char kWizardWidthValue[] = "WizardWidth";
constexpr char kWizardHeightValue[] = "WizardHeight";
constexpr char kWizardMaximizedValue[] = "WizardMaximized";

// What a reader reads goes into the page sequence: HTML pages, and text, PDF
// and Word documents; only HTML and text go into the search. Style sheets,
// scripts, pictures, fonts and media are in neither list: they go into the
// book as the pages' resources. Each list is tested by substring, so "htm"
// and "ml" count as listed too.
constexpr char kDefaultPageExtensions[] = "html;htm;xhtml;txt;pdf;doc;rtf";
constexpr char kDefaultSearchExtensions[] = "html;htm;xhtml;txt";
constexpr char kDefaultIgnoredExtensions[] = "obj;zip;rar;exe;ebp";

constexpr char kHelpFolderName[] = "ebookhelp";

// Follows a book's default name where that name is taken by a folder (the
// source folder itself, when the book goes beside it).
constexpr char kFolderBookSuffix[] = ".ebook";

// The maker's web address and e-mail address pre-filled in new projects:
// build-time settings, empty unless the build defines them.
#ifndef QB_MAKER_URL
#define QB_MAKER_URL ""
#endif
#ifndef QB_MAKER_EMAIL
#define QB_MAKER_EMAIL ""
#endif

// The files and folders the author used last, remembered between runs.
struct LastUsed {
  std::string lastProjectFile;
  std::string lastSourceFolder;
  std::string lastIcon;
  std::string lastSplash;
  std::string lastEBook;
  // The wizard window's size as the author left it (0: its own size), and
  // whether it was maximised.
  int wizardWidth = 0;
  int wizardHeight = 0;
  int wizardMaximized = 0;

  bool operator==(const LastUsed& other) const;
};

struct CompilerSettings : LastUsed {
  // Read at start. The in-memory copies change during a run (the scan sets
  // lastSourceFolder, the pages set the others); the wizard writes them back
  // through Remember, the command-line builder never does.
  std::string pageExtensions = kDefaultPageExtensions;
  std::string searchExtensions = kDefaultSearchExtensions;
  std::string ignoredExtensions = kDefaultIgnoredExtensions;
  // Ends with "/"; the compile routine collects the e-book help files here.
  std::string helpFolderPath;

  // Reads the Options group; a missing value takes its default, an empty
  // one stays empty (an empty extension list is a list, not "use default").
  // A file that sets the page list by hand but no search list searches the
  // pages it lists, as it did before there was a search list.
  void Read(const Settings& store);

  // Writes to the settings file each last-used value that changed since it
  // was read or last written here (lastProjectFile as given: the project
  // keeps it), merged with the file as it is now, so that another wizard's
  // values stay. Does nothing for settings that were not loaded from a file.
  // Returns false when the file cannot be written.
  bool Remember(const std::string& currentLastProjectFile);

  // The settings file's key (set by Load).
  std::string settingsKey;
  // The last-used values as the file holds them since this program read or
  // wrote them.
  LastUsed remembered;

  // The settings of program_name's file, with the help folder of the
  // running program.
  static CompilerSettings Load(const std::string& program_name = kCompilerProgramName);
};

// The registry key of program_name's settings: "Brindlewick Co./<name>".
std::string CompilerSettingsKey(const std::string& program_name);

// The help folder of a program at executable_path: the "ebookhelp" folder
// beside it when there is one (the build tree), otherwise
// <prefix>/share/quillbind/ebookhelp for a program in <prefix>/bin. The
// result ends with "/".
std::string HelpFolderPathFor(const std::string& executable_path);
// The help folder of the running program (found through /proc/self/exe).
std::string HelpFolderPath();

// The name a new project gives as its author: the user's real name as the
// system knows it, or the login name when the system knows no real name.
std::string AuthorName();

// "Copyright (C) <year> <holder>" with the year of now in local time.
std::string CopyrightLine(std::time_t now, const std::string& holder);

// Resets project and gives it the start values of a new project: the texts
// (the author and the copyright holder are AuthorName()),
// window and toolbar options, compression 1 (normal), the last icon and
// splash as paths, the settings' extension lists and lastProjectFile.
void ApplyStartValues(const CompilerSettings& settings, EBookProject* project);

}  // namespace qb
