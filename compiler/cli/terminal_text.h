// Text from files and e-books on its way to a terminal: control characters
// in it would be obeyed by the terminal (a name holding "\e]0;...\a" retitles
// it, "\e[2J" clears it), so they are shown escaped instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/prompt.h"

namespace qb {

// text with every control character written as an escape: "\e", "\a",
// "\b", "\t", "\n", "\v", "\f", "\r", "\x7f" and "\x01" for the other C0
// codes and DEL, "\u009b" for the C1 codes, and "\xff" for a byte that is no
// part of UTF-8. Other UTF-8 text stays as it is, "\" included.
std::string ForTerminal(std::string_view text);

// text as a JSON string literal, quotes included: '"' and '\' escaped, the
// C0 and C1 controls and DEL as "\u00XX", and a byte that is no part of
// UTF-8, or a zero byte, as U+FFFD, so a damaged name never makes a whole
// listing unreadable for a parser.
std::string JsonStringLiteral(std::string_view text);

// What ForEachCharacter gives for a byte that is no part of UTF-8.
constexpr uint32_t kNotUtf8 = 0xFFFFFFFF;

// The character that text starts with, or kNotUtf8 when its first bytes are
// not one whole, valid UTF-8 character; and how many bytes a character
// takes in UTF-8.
uint32_t DecodeUtf8(std::string_view text);
size_t Utf8Length(uint32_t code);

// Calls each(bytes, code) for the characters of text in order: code is the
// character's Unicode value and bytes its UTF-8, or kNotUtf8 and the one
// byte that starts no character (the walk goes on at the next byte).
template <typename Each>
void ForEachCharacter(std::string_view text, Each each);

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

template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
      each(text.substr(at, 1), uint32_t{first});
      ++at;
      continue;
    }
    const uint32_t code = DecodeUtf8(text.substr(at));
    if (code == kNotUtf8) {
      each(text.substr(at, 1), kNotUtf8);
      ++at;
      continue;
    }
    const size_t length = Utf8Length(code);
    each(text.substr(at, length), code);
    at += length;
  }
}

}  // namespace qb
