// The frame's commands without a window: their names, which of them a
// book's flags take out, and the text-size commands' state.
#include "viewer/ui/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "viewer/ui/zoom.h"

namespace qb {
namespace {

// What the flags leave the reader: with every flag set nothing goes; with
// none set the menu still offers About and Exit, and the commands that no
// flag names stay everywhere. Each flag takes out commands of its own, and
// together they take out what all of them take out at once.
TEST(CommandTrimTest, FlagsTakeOutTheirCommands) {
  uint32_t EBookSettings::*const flags[] = {
      &EBookSettings::btnHome,       &EBookSettings::btnPrevNext, &EBookSettings::btnBackForward,
      &EBookSettings::btnStop,       &EBookSettings::btnCopy,     &EBookSettings::btnSearch,
      &EBookSettings::btnFullScreen, &EBookSettings::btnFontSize, &EBookSettings::btnPrint,
      &EBookSettings::btnAbout,      &EBookSettings::btnExit,     &EBookSettings::integrateHelp};
  EBookSettings all;
  for (auto flag : flags) all.*flag = 1;
  TrimmedCommands none = CommandsToTrim(all);
  EXPECT_TRUE(none.fromToolbar.empty());
  EXPECT_TRUE(none.fromMenu.empty());

  TrimmedCommands every = CommandsToTrim(EBookSettings());
  std::set<CommandId> toolbar(every.fromToolbar.begin(), every.fromToolbar.end());
  std::set<CommandId> menu(every.fromMenu.begin(), every.fromMenu.end());
  EXPECT_EQ(toolbar.size(), every.fromToolbar.size());  // none twice
  EXPECT_EQ(menu.size(), every.fromMenu.size());
  std::set<CommandId> menuKeeps;
  std::set_difference(toolbar.begin(), toolbar.end(), menu.begin(), menu.end(),
                      std::inserter(menuKeeps, menuKeeps.end()));
  EXPECT_EQ(menuKeeps, (std::set<CommandId>{kIdAbout, kIdExit}));
  EXPECT_TRUE(std::includes(toolbar.begin(), toolbar.end(), menu.begin(), menu.end()));
  std::set<CommandId> alwaysThere;
  for (const Command& command : Commands()) {
    if (toolbar.count(command.id) == 0) alwaysThere.insert(command.id);
  }
  EXPECT_EQ(alwaysThere, (std::set<CommandId>{kIdLast, kIdMakerHomePage, kIdLogo, kIdReload}));

  std::set<CommandId> oneByOne;
  for (auto flag : flags) {
    EBookSettings settings = all;
    settings.*flag = 0;
    TrimmedCommands trimmed = CommandsToTrim(settings);
    EXPECT_FALSE(trimmed.fromToolbar.empty());
    for (CommandId id : trimmed.fromToolbar) EXPECT_TRUE(oneByOne.insert(id).second) << id;
    for (CommandId id : trimmed.fromMenu) EXPECT_EQ(menu.count(id), 1u) << id;
  }
  EXPECT_EQ(oneByOne, toolbar);
}

TEST(CommandTest, EveryCommandHasItsOwnName) {
  for (const Command& a : Commands()) {
    EXPECT_EQ(FindCommand(a.id), &a);
    for (const Command& b : Commands()) {
      if (&a != &b) {
        EXPECT_STRNE(a.name, b.name);
      }
    }
  }
  EXPECT_EQ(ZoomLevelOf(kIdLargest), 4);
  EXPECT_EQ(ZoomLevelOf(kIdSmallest), 0);
  EXPECT_EQ(ZoomLevelOf(kIdHome), -1);
}

// Tooltips name the key that does the same, as a browser's do.
TEST(CommandTest, TooltipsNameTheirKeys) {
  const std::pair<CommandId, const char*> tips[] = {
      {kIdBack, "Back (Alt+Left)"},
      {kIdForward, "Forward (Alt+Right)"},
      {kIdHome, "Home (Alt+Home)"},
      {kIdIncrease, "Increase (Ctrl+Plus)"},
      {kIdDecrease, "Decrease (Ctrl+Minus)"},
      {kIdPrint, "Print (Ctrl+P)"},
      {kIdSearch, "Search (Ctrl+S)"},
      {kIdFullScreen, "Full Screen (F11)"},
      {kIdCopy, "Copy (Ctrl+C)"},
      {kIdPrev, "Prev"},
      {kIdNext, "Next"},
      {kIdExit, "Exit"},
  };
  for (const auto& [id, tip] : tips) EXPECT_EQ(TipWithKey(*FindCommand(id)), tip);
}

TEST(ZoomTest, CommandStateFollowsTheLevelAndWordDocuments) {
  struct Case {
    int level;
    bool word;
    bool increase;
    bool decrease;
    int marked;
    bool search;
  } cases[] = {
      {0, false, true, false, 0, true},   {2, false, true, true, 2, true},
      {4, false, false, true, 4, true},   {2, true, false, false, -1, false},
      {4, true, false, false, -1, false},
  };
  for (const Case& c : cases) {
    ZoomCommandState state = CommandStateFor(c.level, c.word);
    EXPECT_EQ(state.increaseEnabled, c.increase) << c.level << " " << c.word;
    EXPECT_EQ(state.decreaseEnabled, c.decrease) << c.level << " " << c.word;
    EXPECT_EQ(state.markedLevel, c.marked) << c.level << " " << c.word;
    EXPECT_EQ(state.searchEnabled, c.search) << c.level << " " << c.word;
  }
  EXPECT_DOUBLE_EQ(ZoomFactor(kMediumZoom), 1.0);
  for (int level = kSmallestZoom; level < kLargestZoom; ++level) {
    EXPECT_LT(ZoomFactor(level), ZoomFactor(level + 1));
  }
  EXPECT_EQ(ZoomFactor(9), ZoomFactor(kLargestZoom));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The labels of each popup of the frame's menu (submenus included), without
// their mnemonic marks and dots: "Print Setup", "About EBook".
std::map<std::string, std::set<std::string>> MenuLabels() {
  std::string layout = ReadText(QB_VIEWER_LAYOUT);
  std::map<std::string, std::set<std::string>> menus;
  std::string popup;
  std::regex item(R"re(id="popup_([a-z-]+)"|<property name="label">([^<]+)</property>)re");
  for (std::sregex_iterator at(layout.begin(), layout.end(), item), end; at != end; ++at) {
    if ((*at)[1].matched) {
      std::string id = (*at)[1];
      if (id != "font-size") popup = id;
      continue;
    }
    std::string label = (*at)[2];
    std::string plain;
    for (char c : label) {
      if (c != '_' && c != '.') plain += c;
    }
    if (!popup.empty()) menus[popup].insert(plain);
  }
  return menus;
}

// The book's help pages describe its real commands and keys: every key
// they name is one of the viewer's, every command key is in the FAQ, every
// "Menu, Item" they name is in that menu, and no button the toolbar lacks
// is named (the FAQ once promised a "Last" button).
TEST(HelpPagesTest, FaqAndTroubleshootingNameTheBooksRealCommandsAndKeys) {
  std::set<std::string> keys = {"Backspace", "Ctrl+R", "Ctrl+F",      "F3",
                                "Shift+F3",  "Enter",  "Shift+Enter", "Escape"};
  for (const Command& command : Commands()) {
    if (command.key[0] != '\0') keys.insert(command.key);
  }
  std::map<std::string, std::set<std::string>> menus = MenuLabels();
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus["edit"], (std::set<std::string>{"Edit", "Copy", "Print", "Print Setup"}));

  std::set<std::string> namedInFaq;
  for (const char* page : {"faq.html", "troubleshooting.html"}) {
    SCOPED_TRACE(page);
    std::string text = ReadText(std::string(QB_HELP_FOLDER) + "/" + page);
    ASSERT_FALSE(text.empty());
    std::regex combo(R"re(<kbd>([A-Za-z0-9]+)</kbd>((\+<kbd>[A-Za-z0-9]+</kbd>)*))re");
    for (std::sregex_iterator at(text.begin(), text.end(), combo), end; at != end; ++at) {
      std::string key =
          (*at)[1].str() + std::regex_replace((*at)[2].str(), std::regex("</?kbd>"), "");
      EXPECT_EQ(keys.count(key), 1u) << key;
      if (std::string(page) == "faq.html") namedInFaq.insert(key);
    }
    std::regex path(R"re(<b>(File|Edit|View|Help)</b>, <b>([^<]+)</b>)re");
    for (std::sregex_iterator at(text.begin(), text.end(), path), end; at != end; ++at) {
      std::string menu = (*at)[1];
      std::transform(menu.begin(), menu.end(), menu.begin(), ::tolower);
      EXPECT_EQ(menus[menu].count((*at)[2]), 1u) << (*at)[1] << ", " << (*at)[2];
    }
    EXPECT_EQ(text.find("<b>Last</b>"), std::string::npos);
  }
  for (const Command& command : Commands()) {
    if (command.key[0] != '\0') {
      EXPECT_EQ(namedInFaq.count(command.key), 1u) << command.key;
    }
  }
}

}  // namespace
}  // namespace qb
