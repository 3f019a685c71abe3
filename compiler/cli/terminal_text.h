// Text from files and e-books on its way to a terminal: control characters
// in it would be obeyed by the terminal (a name holding "\e]0;...\a" retitles
// it, "\e[2J" clears it), so they are shown escaped instead.
#pragma once

#include <string>
#include <string_view>

#include "common/platform/prompt.h"

namespace qb {

// text with every control character written as an escape: "\e", "\a",
// "\b", "\t", "\n", "\v", "\f", "\r", "\x7f" and "\x01" for the other C0
// codes and DEL, "\u009b" for the C1 codes, and "\xff" for a byte that is no
// part of UTF-8. Other UTF-8 text stays as it is, "\" included.
std::string ForTerminal(std::string_view text);

// A ConsolePrompt whose messages show their lines ForTerminal, so a file
// name in a message reaches the terminal escaped.
class TerminalPrompt : public Prompt {
 public:
  explicit TerminalPrompt(std::string program) : console_(std::move(program)) {}
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptButtons buttons,
                   PromptIcon icon) override;

 private:
  ConsolePrompt console_;
};

}  // namespace qb
