/*
 * Feeds names through ForTerminal and JsonStringLiteral and compares each result with its expected
 * text. Also walks a byte string with ForEachCharacter and records each character's bytes and
 * code.
 */
#include "compiler/cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

using namespace std::string_literals;

// Names from files and books as a terminal and a JSON parser get them.
TEST(TerminalTextTest, ControlsAndBytesThatAreNoUtf8AreEscaped) {
  // text is the input; terminal and json are the outputs expected from ForTerminal and
  // JsonStringLiteral.
  struct Case {
    std::string text;
    std::string terminal;
    std::string json;
  };
  // For bytes that are not UTF-8, the terminal form spells each byte as \xNN, while JSON gives
  // each one the same replacement sequence. The last input uses a std::string literal so its NUL
  // byte is kept.
  const Case cases[] = {
      {"plain.htm", "plain.htm", "\"plain.htm\""},
      {"a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\x1b]0;owned\a", "\\e]0;owned\\a", "\"\\u001b]0;owned\\u0007\""},
      {"t\tn\nr\r", "t\\tn\\nr\\r", "\"t\\tn\\nr\\r\""},
      {"\x01\x7f", "\\x01\\x7f", "\"\\u0001\\u007f\""},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009b2J", "\"csi\\u009b2J\""},
      {"Stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x93\x96",
       "Stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x93\x96",
       "\"Stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x93\x96\""},
      {"\xff\xfe.html", "\\xff\\xfe.html", "\"\xef\xbf\xbd\xef\xbf\xbd.html\""},
      {"cut \xe2\x82", "cut \\xe2\\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf", "\"overlong \xef\xbf\xbd\xef\xbf\xbd\""},
      {"nul\0here"s, "nul\\x00here", "\"nul\xef\xbf\xbdhere\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ForTerminal(c.text), c.terminal);
    EXPECT_EQ(JsonStringLiteral(c.text), c.json);
  }
}

TEST(TerminalTextTest, TheWalkGivesEachCharacterWithItsBytesAndGoesOnAfterABadByte) {
  std::vector<std::pair<std::string, uint32_t>> seen;
  // Traced: after "a" and the two-byte character comes \xff, which is reported alone with
  // kNotUtf8. The walk then resumes at the next byte and still yields the three-byte character.
  ForEachCharacter("a\xc3\xa9\xff\xe2\x82\xac", [&seen](std::string_view bytes, uint32_t code) {
    seen.emplace_back(std::string(bytes), code);
  });
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"a", 'a'}, {"\xc3\xa9", 0xE9}, {"\xff", kNotUtf8}, {"\xe2\x82\xac", 0x20AC}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace qb
