/*
 * Holds the command table and what is derived from it. FindCommand looks commands up by id,
 * TipWithKey builds tooltips, and ZoomLevelOf maps the five size commands to levels.
 * CommandsToTrim turns the book's button flags into lists of commands to take off the toolbar and
 * the menu.
 */
#include "viewer/ui/commands.h"

#include <initializer_list>

namespace qb {

const std::vector<Command>& Commands() {
  // The function-local static is built once, on the first call, so pointers returned by
  // FindCommand stay valid for the life of the program.
  static const std::vector<Command> commands = {
      {kIdHome, "home", "Home", "Alt+Home"},
      {kIdForward, "forward", "Forward", "Alt+Right"},
      {kIdBack, "back", "Back", "Alt+Left"},
      {kIdPrev, "prev", "Prev", ""},
      {kIdNext, "next", "Next", ""},
      {kIdStop, "stop", "Stop", ""},
      {kIdExit, "exit", "Exit", ""},
      {kIdCopy, "copy", "Copy", "Ctrl+C"},
      {kIdPrint, "print", "Print", "Ctrl+P"},
      {kIdPrintSetup, "print-setup", "Print Setup", ""},
      {kIdSearch, "search", "Search", "Ctrl+S"},
      {kIdFullScreen, "fullscreen", "Full Screen", "F11"},
      {kIdLargest, "largest", "", ""},
      {kIdLarge, "large", "", ""},
      {kIdMedium, "medium", "", "Ctrl+0"},
      {kIdSmall, "small", "", ""},
      {kIdSmallest, "smallest", "", ""},
      {kIdIncrease, "increase", "Increase", "Ctrl+Plus"},
      {kIdDecrease, "decrease", "Decrease", "Ctrl+Minus"},
      {kIdFaq, "faq", "", ""},
      {kIdTroubleshooting, "troubleshooting", "", ""},
      {kIdSupport, "support", "", ""},
      {kIdMakerHomePage, "maker-home-page", "", ""},
      {kIdAbout, "about", "About", ""},
      {kIdLast, "last", "Last", ""},
      {kIdLogo, "logo", "Visit Quillbind home page", ""},
      {kIdReload, "reload", "Reload", "F5"},
  };
  return commands;
}

const Command* FindCommand(CommandId id) {
  // A linear scan of the table; an id that is not in it gives nullptr.
  for (const Command& command : Commands()) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

TrimmedCommands CommandsToTrim(const EBookSettings& s) {
  TrimmedCommands trimmed;
  auto both = [&](uint32_t flag, std::initializer_list<CommandId> ids) {
    // A flag of zero removes the commands and any other value keeps them. For example, btnPrevNext
    // = 0 adds kIdPrev and kIdNext to both lists.
    if (flag != 0) return;
    trimmed.fromToolbar.insert(trimmed.fromToolbar.end(), ids);
    trimmed.fromMenu.insert(trimmed.fromMenu.end(), ids);
  };
  both(s.btnHome, {kIdHome});
  both(s.btnPrevNext, {kIdPrev, kIdNext});
  both(s.btnBackForward, {kIdBack, kIdForward});
  both(s.btnStop, {kIdStop});
  both(s.btnCopy, {kIdCopy});
  both(s.btnSearch, {kIdSearch});
  both(s.btnFullScreen, {kIdFullScreen});
  both(s.btnFontSize,
       {kIdLargest, kIdLarge, kIdMedium, kIdSmall, kIdSmallest, kIdIncrease, kIdDecrease});
  both(s.btnPrint, {kIdPrint, kIdPrintSetup});
  // About and Exit leave the toolbar only: the menu always offers them.
  if (s.btnAbout == 0) trimmed.fromToolbar.push_back(kIdAbout);
  if (s.btnExit == 0) trimmed.fromToolbar.push_back(kIdExit);
  // With integrateHelp at zero, the FAQ, troubleshooting and support commands leave both the menu
  // and the toolbar.
  both(s.integrateHelp, {kIdFaq, kIdTroubleshooting, kIdSupport});
  return trimmed;
}

std::string TipWithKey(const Command& command) {
  std::string tip = command.tip;
  // Home gives "Home (Alt+Home)" and Stop gives "Stop". A size command such as Largest, with
  // neither a tip nor a key, gives "".
  if (command.key[0] != '\0') tip += std::string(" (") + command.key + ")";
  return tip;
}

int ZoomLevelOf(CommandId id) {
  switch (id) {
    case kIdLargest:
      return 4;
    case kIdLarge:
      return 3;
    case kIdMedium:
      return 2;
    case kIdSmall:
      return 1;
    case kIdSmallest:
      return 0;
    default:
      // Any command that is not a text size gives -1.
      return -1;
  }
}

}  // namespace qb
