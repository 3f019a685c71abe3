/*
 * Escapes text bound for a terminal or for JSON. ForTerminal and JsonStringLiteral both walk the
 * text with ForEachCharacter, which uses DecodeUtf8 and Utf8Length to step over whole characters;
 * they rewrite control characters and invalid bytes and copy the rest. TerminalPrompt escapes each
 * line of a message with ForTerminal before its console prompt shows it.
 */
#include "compiler/cli/terminal_text.h"

#include <glib.h>

#include <cstdio>

namespace qb {

namespace {

void AppendEscape(const char* format, unsigned value, std::string* out) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  *out += escape;
}

}  // namespace

uint32_t DecodeUtf8(std::string_view text) {
  // GLib returns -1 for invalid bytes and -2 for a character cut off at the end. Both become
  // kNotUtf8, so the walker escapes one byte and tries again at the next.
  gunichar code = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
  if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2)) return kNotUtf8;
  return code;
}

// The byte count follows from the code alone: U+00E9 takes 2 bytes, U+20AC takes 3 and U+1F600
// takes 4.
size_t Utf8Length(uint32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(text, [&out](std::string_view bytes, uint32_t code) {
    if (code == kNotUtf8) {
      // Only the first byte is escaped: a 0xff byte becomes "\xff", and the walk resumes at the
      // byte after it.
      AppendEscape("\\x%02x", static_cast<unsigned char>(bytes[0]), &out);
    } else if (code >= 0x80 && code < 0xA0) {
      AppendEscape("\\u%04x", code, &out);  // C1 control: 0x9B starts a CSI
    } else if (code >= 0x80) {
      // Printable non-ASCII characters are copied as their original bytes.
      out.append(bytes);
    } else {
      switch (code) {
        case 0x1b:
          out += "\\e";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\v':
          out += "\\v";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          // The C0 codes without a short name, and DEL, become hex: 0x01 becomes "\x01".
          if (code < 0x20 || code == 0x7f) {
            AppendEscape("\\x%02x", code, &out);
          } else {
            out += static_cast<char>(code);
          }
      }
    }
  });
  return out;
}

// Control characters become JSON escapes, and invalid bytes become U+FFFD, so the output is always
// valid UTF-8 inside the quotes.
std::string JsonStringLiteral(std::string_view text) {
  std::string quoted = "\"";
  ForEachCharacter(text, [&quoted](std::string_view bytes, uint32_t code) {
    switch (code) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case 0:
      case kNotUtf8:
        quoted += "\xEF\xBF\xBD";  // U+FFFD
        break;
      default:
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xA0)) {
          // The C1 controls too, so a listing shown on a terminal cannot drive it.
          AppendEscape("\\u%04x", code, &quoted);
        } else {
          quoted.append(bytes);
        }
    }
  });
  return quoted + "\"";
}

PromptAnswer TerminalPrompt::Ask(const std::string& text, const std::string& caption,
                                 PromptButtons buttons, PromptIcon icon) {
  // A message's own line breaks stay; each line is escaped on its own.
  std::string shown;
  // Splitting at '\n' keeps the message's line breaks, which ForTerminal would otherwise turn into
  // "\n". On the last piece, find gives npos, and substr takes the rest of the text.
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    shown += ForTerminal(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) break;
    shown += '\n';
    start = end + 1;
  }
  return console_.Ask(shown, caption, buttons, icon);
}

}  // namespace qb
