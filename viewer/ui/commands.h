// The main frame's commands: their identifiers, the names their actions and
// widgets go by ("win.<name>", "menu_<name>", "tool_<name>" in
// resources/viewer/main_frame.ui), and which of them a book's settings take
// out of the menu and the toolbar. No GTK here.
#pragma once

#include <string>
#include <vector>

#include "common/payload/ebook_settings.h"

namespace qb {

enum CommandId : int {
  kIdHome = 32772,
  kIdPrev = 32773,
  kIdNext = 32774,
  kIdLast = 32775,
  kIdFullScreen = 32776,
  kIdForward = 32782,
  kIdBack = 32784,
  kIdLargest = 32785,
  kIdLarge = 32786,
  kIdMedium = 32787,
  kIdSmall = 32788,
  kIdSmallest = 32789,
  kIdSearch = 32791,
  kIdDecrease = 32792,
  kIdIncrease = 32798,
  kIdPrint = 32799,
  kIdSupport = 32801,
  kIdMakerHomePage = 32802,
  kIdFaq = 32805,
  kIdTroubleshooting = 32806,
  kIdStop = 32807,
  kIdLogo = 32808,
  kIdReload = 32809,
  kIdPrintSetup = 57606,
  kIdCopy = 57634,
  kIdAbout = 57664,
  kIdExit = 57665,
};

struct Command {
  CommandId id;
  // The action is "win.<name>"; the menu item "menu_<name>", the toolbar
  // button "tool_<name>". The five text sizes share the action "font-size"
  // (its target is the zoom level) and are named by their size.
  const char* name;
  // The tooltip ("" when the command has none).
  const char* tip;
  // The key that runs it, as tooltips and the FAQ name it ("" when none).
  const char* key;
};

// Every command, in the order of the table above them in the menu.
const std::vector<Command>& Commands();
const Command* FindCommand(CommandId id);

// The commands a book's settings take away.
struct TrimmedCommands {
  std::vector<CommandId> fromToolbar;
  std::vector<CommandId> fromMenu;
};
TrimmedCommands CommandsToTrim(const EBookSettings& settings);

// The zoom level (0 Smallest to 4 Largest) that a text-size command sets.
int ZoomLevelOf(CommandId id);

// The tooltip with the command's key: "Back (Alt+Left)", or the tip alone
// for a command without a key.
std::string TipWithKey(const Command& command);

}  // namespace qb
