/*
 * Reads and writes the compiler's Options group, finds the help folder, and gives a new project
 * its start values. Load reads the store once and copies the last-used part into remembered.
 * Remember later compares against that copy, writes only the fields that differ, and then moves
 * the copy forward. HelpFolderPath starts from the running executable's path and picks a folder
 * beside it or one under a share folder. ApplyStartValues resets a project and fills it with fixed
 * defaults plus the settings' last icon, splash, project file and extension lists.
 */
#include "compiler/engine/compiler_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <glib.h>

#include "common/platform/file.h"
#include "compiler/engine/ebook_project.h"

namespace qb {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// path without its last component ("/usr/bin/quillbind" -> "/usr/bin").
std::string ParentOf(const std::string& path) {
  // A name without a slash gives "." and "/bin" gives "/", so the result is always a folder that
  // can be joined to.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) {
  // Adds a slash only when one is missing: ParentOf("/x") is "/", and joining "ebookhelp" to it
  // gives "/ebookhelp", not "//ebookhelp".
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

void CompilerSettings::Read(const Settings& store) {
  lastProjectFile = store.GetString(kOptionsSection, kLastProjectFileValue, "");
  lastSourceFolder = store.GetString(kOptionsSection, kLastSourceFolderValue, "");
  lastIcon = store.GetString(kOptionsSection, kLastIconValue, "");
  lastSplash = store.GetString(kOptionsSection, kLastSplashValue, "");
  lastEBook = store.GetString(kOptionsSection, kLastEBookValue, "");
  wizardWidth = store.GetInt(kOptionsSection, kWizardWidthValue, 0);
  wizardHeight = store.GetInt(kOptionsSection, kWizardHeightValue, 0);
  wizardMaximized = store.GetInt(kOptionsSection, kWizardMaximizedValue, 0);
  pageExtensions = store.GetString(kOptionsSection, kPageExtensionsValue, kDefaultPageExtensions);
  // GetString gives the fallback only for a missing value, so a page list the
  // author wrote, even an empty one, is told apart from the default by
  // asking twice with two fallbacks.
  bool page_list_written = store.GetString(kOptionsSection, kPageExtensionsValue,
                                           std::string(1, '\0')) != std::string(1, '\0');
  // Suppose the file holds PageExtentions=html and no SearchExtentions: the search list becomes
  // "html". If the file holds neither value, the search list takes kDefaultSearchExtensions.
  searchExtensions = store.GetString(kOptionsSection, kSearchExtensionsValue,
                                     page_list_written ? pageExtensions : kDefaultSearchExtensions);
  ignoredExtensions =
      store.GetString(kOptionsSection, kIgnoredExtensionsValue, kDefaultIgnoredExtensions);
}

bool LastUsed::operator==(const LastUsed& other) const {
  return lastProjectFile == other.lastProjectFile && lastSourceFolder == other.lastSourceFolder &&
         lastIcon == other.lastIcon && lastSplash == other.lastSplash &&
         lastEBook == other.lastEBook && wizardWidth == other.wizardWidth &&
         wizardHeight == other.wizardHeight && wizardMaximized == other.wizardMaximized;
}

CompilerSettings CompilerSettings::Load(const std::string& program_name) {
  CompilerSettings settings;
  settings.settingsKey = CompilerSettingsKey(program_name);
  settings.Read(Settings(settings.settingsKey));
  // Assigning to the LastUsed base copies only the last-used fields. This snapshot is taken right
  // after reading, so it matches the file as read.
  settings.remembered = settings;
  settings.helpFolderPath = HelpFolderPath();
  return settings;
}

bool CompilerSettings::Remember(const std::string& currentLastProjectFile) {
  // Only Load sets settingsKey, so settings built any other way write nothing and report success.
  if (settingsKey.empty()) return true;
  LastUsed now = *this;
  now.lastProjectFile = currentLastProjectFile;
  // A run that changed nothing leaves the settings file untouched.
  if (now == remembered) return true;
  Settings::Values changed;
  const std::pair<const char*, std::string LastUsed::*> fields[] = {
      {kLastProjectFileValue, &LastUsed::lastProjectFile},
      {kLastSourceFolderValue, &LastUsed::lastSourceFolder},
      {kLastIconValue, &LastUsed::lastIcon},
      {kLastSplashValue, &LastUsed::lastSplash},
      {kLastEBookValue, &LastUsed::lastEBook}};
  // Only changed fields go into the write, so a value another wizard stored for a field this run
  // left alone is kept.
  for (const auto& [name, field] : fields) {
    if (now.*field != remembered.*field) changed.emplace_back(name, now.*field);
  }
  const std::pair<const char*, int LastUsed::*> numbers[] = {
      {kWizardWidthValue, &LastUsed::wizardWidth},
      {kWizardHeightValue, &LastUsed::wizardHeight},
      {kWizardMaximizedValue, &LastUsed::wizardMaximized}};
  for (const auto& [name, field] : numbers) {
    // The numbers are stored as decimal text, the same form GetInt reads back.
    if (now.*field != remembered.*field) changed.emplace_back(name, std::to_string(now.*field));
  }
  // remembered moves forward only after a successful write, so after a failed write the same
  // fields are tried again on the next call.
  if (!Settings(settingsKey).WriteStrings(kOptionsSection, changed)) return false;
  remembered = now;
  return true;
}

std::string CompilerSettingsKey(const std::string& program_name) {
  return std::string(kCompilerCompany) + "/" + program_name;
}

std::string HelpFolderPathFor(const std::string& executable_path) {
  std::string folder = ParentOf(executable_path);
  std::string beside = Joined(folder, kHelpFolderName);
  // In a build tree, for example <build>/bin/prog with <build>/bin/ebookhelp present, the folder
  // beside the program wins.
  if (IsDirectory(beside)) return beside + "/";
  // Otherwise /usr/local/bin/prog gives /usr/local/share/<program name>/ebookhelp/. This folder is
  // not checked for existence.
  std::string installed = Joined(
      ParentOf(folder), std::string("share/") + kCompilerProgramName + "/" + kHelpFolderName);
  return installed + "/";
}

std::string HelpFolderPath() {
  std::string own = OwnExecutablePath();
  // Without /proc the program cannot know where it lies; the usual system
  // prefix is the best guess left.
  if (own.empty()) {
    return std::string("/usr/share/") + kCompilerProgramName + "/" + kHelpFolderName + "/";
  }
  return HelpFolderPathFor(own);
}

std::string AuthorName() {
  // GLib answers "Unknown" when the password database gives no real name.
  std::string real = g_get_real_name();
  // An empty real name also falls back to the login name.
  if (!real.empty() && real != "Unknown") return real;
  return g_get_user_name();
}

std::string CopyrightLine(std::time_t now, const std::string& holder) {
  std::tm local{};
  localtime_r(&now, &local);
  char year[16];
  std::strftime(year, sizeof year, "%Y", &local);
  return std::string("Copyright (C) ") + year + " " + holder;
}

void ApplyStartValues(const CompilerSettings& settings, EBookProject* project) {
  // Reset comes first, so every field not set below keeps its ProjectDefaults value and the file
  // lists start empty.
  project->Reset();
  project->author = AuthorName();
  project->copyright = CopyrightLine(std::time(nullptr), project->author);
  project->url = QB_MAKER_URL;
  project->email = QB_MAKER_EMAIL;
  project->aboutText.clear();
  project->showAboutOnStart = 0;
  project->integrateHelp = 1;
  project->useSplash = 0;
  project->useIcon = 0;
  project->splashPath = settings.lastSplash;
  project->iconPath = settings.lastIcon;
  project->startMaximized = 1;
  project->startFullScreen = 0;
  project->alwaysOnTop = 0;
  project->removeToolbar = 0;
  project->removeMenu = 0;
  project->startOnLastPage = 1;
  project->windowWidth = 0;
  project->windowHeight = 0;
  // Nine toolbar buttons start shown; full screen and print are turned off just after.
  for (int* button : {&project->btnHome, &project->btnPrevNext, &project->btnBackForward,
                      &project->btnStop, &project->btnCopy, &project->btnSearch,
                      &project->btnFontSize, &project->btnAbout, &project->btnExit}) {
    *button = 1;
  }
  project->btnFullScreen = 0;
  project->btnPrint = 0;
  project->extractFromMemory = 1;
  project->compression = 1;
  project->runWhenCreated = 1;
  project->saveProject = 0;
  project->sourceFolder.clear();
  project->ebookPath.clear();
  project->projectPath.clear();
  // The project starts with the last project file from the settings; Save writes to this path.
  project->lastProjectFile = settings.lastProjectFile;
  project->pageExtensions = settings.pageExtensions;
  project->searchExtensions = settings.searchExtensions;
  project->ignoredExtensions = settings.ignoredExtensions;
}

}  // namespace qb
