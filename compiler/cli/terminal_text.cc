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

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      gunichar u = g_utf8_get_char_validated(p, end - p);
      if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) {
        AppendEscape("\\x%02x", c, &out);
        ++p;
        continue;
      }
      const char* next = g_utf8_next_char(p);
      if (u < 0xA0) {
        AppendEscape("\\u%04x", u, &out);  // C1 control: 0x9B starts a CSI
      } else {
        out.append(p, next);
      }
      p = next;
      continue;
    }
    ++p;
    switch (c) {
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
        if (c < 0x20 || c == 0x7f) {
          AppendEscape("\\x%02x", c, &out);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

PromptAnswer TerminalPrompt::Ask(const std::string& text, const std::string& caption,
                                 PromptButtons buttons, PromptIcon icon) {
  // A message's own line breaks stay; each line is escaped on its own.
  std::string shown;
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
