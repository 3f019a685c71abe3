// The compiler's Options settings, the start values of a new project and the
// help folder rule.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/platform/settings.h"
#include "compiler/engine/compiler_settings.h"
#include "compiler/engine/ebook_project.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

class CompilerSettingsTest : public ::testing::Test {
 protected:
  CompilerSettingsTest() { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }
  ~CompilerSettingsTest() override { unsetenv("XDG_CONFIG_HOME"); }

  test::TempDir config_;
};

TEST_F(CompilerSettingsTest, MissingFileGivesTheDefaults) {
  CompilerSettings settings = CompilerSettings::Load();
  // Pages and documents a reader reads; style sheets, scripts, pictures,
  // fonts and media are in neither list.
  EXPECT_EQ(settings.pageExtensions, "html;htm;xhtml;txt;pdf;doc;rtf");
  EXPECT_EQ(settings.searchExtensions, "html;htm;xhtml;txt");
  EXPECT_EQ(settings.ignoredExtensions, "obj;zip;rar;exe;ebp");
  EXPECT_EQ(settings.lastProjectFile, "");
  EXPECT_EQ(settings.lastSourceFolder, "");
  EXPECT_EQ(settings.lastEBook, "");
  ASSERT_FALSE(settings.helpFolderPath.empty());
  EXPECT_EQ(settings.helpFolderPath.front(), '/');
  EXPECT_EQ(settings.helpFolderPath.substr(settings.helpFolderPath.size() - 10), "ebookhelp/");
}

TEST_F(CompilerSettingsTest, ValuesOfTheOptionsGroupAreReadAsWritten) {
  Settings store("Brindlewick Co./quillbind");
  ASSERT_TRUE(store.WriteString("Options", "LastProjectFile", "/p/book.ebp"));
  ASSERT_TRUE(store.WriteString("Options", "LastProject", "/p/src"));
  ASSERT_TRUE(store.WriteString("Options", "LastIcon", "/p/book.ico"));
  ASSERT_TRUE(store.WriteString("Options", "LastSplash", "/p/splash.bmp"));
  ASSERT_TRUE(store.WriteString("Options", "LastEBook", "/p/book"));
  ASSERT_TRUE(store.WriteString("Options", "PageExtentions", "htm;txt"));
  ASSERT_TRUE(store.WriteString("Options", "IgnoreExtentions", ""));

  CompilerSettings settings = CompilerSettings::Load("quillbind");
  EXPECT_EQ(settings.lastProjectFile, "/p/book.ebp");
  EXPECT_EQ(settings.lastSourceFolder, "/p/src");
  EXPECT_EQ(settings.lastIcon, "/p/book.ico");
  EXPECT_EQ(settings.lastSplash, "/p/splash.bmp");
  EXPECT_EQ(settings.lastEBook, "/p/book");
  EXPECT_EQ(settings.pageExtensions, "htm;txt");  // replaces the whole default list
  EXPECT_EQ(settings.ignoredExtensions, "");      // an empty list, not the default
  // A page list of the author's own without a search list searches its
  // pages, as before there was a search list.
  EXPECT_EQ(settings.searchExtensions, "htm;txt");
  ASSERT_TRUE(store.WriteString("Options", "SearchExtentions", "htm"));
  EXPECT_EQ(CompilerSettings::Load().searchExtensions, "htm");
  ASSERT_TRUE(store.WriteString("Options", "PageExtentions", ""));
  ASSERT_TRUE(store.WriteString("Options", "SearchExtentions", ""));
  EXPECT_EQ(CompilerSettings::Load().pageExtensions, "");
  EXPECT_EQ(CompilerSettings::Load().searchExtensions, "");

  // A run changes its copies only; the file keeps what it had.
  settings.lastSourceFolder = "/elsewhere";
  EXPECT_EQ(CompilerSettings::Load().lastSourceFolder, "/p/src");
}

// Two wizards side by side, each remembering what it changed: the file
// ends with both programs' values and the hand-written lists untouched, and
// a value a program did not change is not put back over the other's.
TEST_F(CompilerSettingsTest, RememberWritesWhatChangedMergedWithTheFile) {
  Settings store("Brindlewick Co./quillbind");
  ASSERT_TRUE(store.WriteString("Options", "PageExtentions", "htm;txt"));
  ASSERT_TRUE(store.WriteString("Options", "LastEBook", "/p/old"));
  CompilerSettings first = CompilerSettings::Load();
  CompilerSettings second = CompilerSettings::Load();

  first.lastIcon = "/p/first.png";
  first.lastSourceFolder = "/p/src";
  ASSERT_TRUE(first.Remember("/p/first.ebp"));
  second.lastEBook = "/p/second";
  ASSERT_TRUE(second.Remember(""));  // its project file never changed
  // Nothing new: nothing is written over the other's values.
  ASSERT_TRUE(first.Remember("/p/first.ebp"));

  CompilerSettings next = CompilerSettings::Load();
  EXPECT_EQ(next.lastIcon, "/p/first.png");
  EXPECT_EQ(next.lastSourceFolder, "/p/src");
  EXPECT_EQ(next.lastProjectFile, "/p/first.ebp");
  EXPECT_EQ(next.lastEBook, "/p/second");
  EXPECT_EQ(next.lastSplash, "");
  EXPECT_EQ(next.pageExtensions, "htm;txt");

  // Settings that come from no file (the command-line builder's own copy
  // made by hand) write nothing.
  CompilerSettings unloaded;
  unloaded.lastIcon = "/p/unloaded.png";
  EXPECT_TRUE(unloaded.Remember(""));
  EXPECT_EQ(CompilerSettings::Load().lastIcon, "/p/first.png");
}

TEST_F(CompilerSettingsTest, StartValuesReplaceResetValuesAndEmptyTheLists) {
  CompilerSettings settings;
  settings.lastIcon = "/p/book.ico";
  settings.lastSplash = "/p/splash.bmp";
  settings.lastProjectFile = "/p/book.ebp";
  settings.pageExtensions = "htm";
  settings.searchExtensions = "txt";
  settings.ignoredExtensions = "bak";
  EBookProject project;
  project.files.push_back(std::make_unique<CPieceElem>("old.htm"));
  project.helpFiles.push_back(std::make_unique<CPieceElem>("faq.html"));
  project.compression = 3;
  project.btnPrint = 1;
  project.title = "Old";
  project.ebookPath = "/old";
  project.projectPath = "/old.ebp";
  project.saveProject = 1;

  ApplyStartValues(settings, &project);
  EXPECT_TRUE(project.files.empty());
  EXPECT_TRUE(project.helpFiles.empty());
  EXPECT_EQ(project.title, "EBook");
  // The author is the user; the maker's name is nowhere in the new book.
  // GLib says "Unknown" when the system knows no real name; the login name
  // stands in then.
  std::string user = g_get_real_name();
  if (user == "Unknown") user = g_get_user_name();
  EXPECT_EQ(project.author, user);
  EXPECT_EQ(project.copyright, CopyrightLine(std::time(nullptr), user));
  for (const std::string* text : {&project.author, &project.copyright, &project.url, &project.email,
                                  &project.aboutText, &project.title}) {
    EXPECT_EQ(text->find("Brindlewick"), std::string::npos) << *text;
  }
  EXPECT_EQ(project.aboutText, "");
  EXPECT_EQ(project.compression, 1);
  EXPECT_EQ(project.splashPath, "/p/splash.bmp");
  EXPECT_EQ(project.iconPath, "/p/book.ico");
  EXPECT_EQ(project.lastProjectFile, "/p/book.ebp");
  EXPECT_EQ(project.pageExtensions, "htm");
  EXPECT_EQ(project.searchExtensions, "txt");
  EXPECT_EQ(project.ignoredExtensions, "bak");
  EXPECT_EQ(project.sourceFolder, "");
  EXPECT_EQ(project.ebookPath, "");
  EXPECT_EQ(project.projectPath, "");
  EXPECT_EQ(project.runWhenCreated, 1);
  EXPECT_EQ(project.saveProject, 0);
  EXPECT_EQ(project.startMaximized, 1);
  EXPECT_EQ(project.startOnLastPage, 1);
  EXPECT_EQ(project.extractFromMemory, 1);
  EXPECT_EQ(project.integrateHelp, 1);
  EXPECT_EQ(project.windowWidth, 0);
  for (int flag : {project.btnHome, project.btnPrevNext, project.btnBackForward, project.btnStop,
                   project.btnCopy, project.btnSearch, project.btnFontSize, project.btnAbout,
                   project.btnExit}) {
    EXPECT_EQ(flag, 1);
  }
  for (int flag : {project.btnFullScreen, project.btnPrint, project.showAboutOnStart,
                   project.useSplash, project.useIcon, project.startFullScreen, project.alwaysOnTop,
                   project.removeToolbar, project.removeMenu}) {
    EXPECT_EQ(flag, 0);
  }
}

TEST(CopyrightLineTest, HoldsTheYearOfTheGivenTimeAndTheHolder) {
  std::tm mid_2026{};
  mid_2026.tm_year = 2026 - 1900;
  mid_2026.tm_mon = 5;
  mid_2026.tm_mday = 15;
  mid_2026.tm_hour = 12;
  EXPECT_EQ(CopyrightLine(std::mktime(&mid_2026), "Ada Lovelace"),
            "Copyright (C) 2026 Ada Lovelace");
}

TEST(HelpFolderTest, BesideTheProgramWhenThereElseUnderShare) {
  test::TempDir root;
  std::filesystem::create_directories(root.File("bin"));
  EXPECT_EQ(HelpFolderPathFor(root.File("bin/quillbind")), root.File("share/quillbind/ebookhelp/"));
  std::filesystem::create_directories(root.File("bin/ebookhelp"));
  EXPECT_EQ(HelpFolderPathFor(root.File("bin/quillbind")), root.File("bin/ebookhelp/"));
}

}  // namespace
}  // namespace qb
