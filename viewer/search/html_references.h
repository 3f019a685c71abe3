// HTML character references ("&eacute;", "&#233;", "&#xE9;") as a browser
// reads them in a page's text: every named reference of HTML, the older
// names that browsers also take without their ";", and numeric references,
// decoded to UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

struct CharacterReference {
  // Bytes of the reference, "&" and any ";" included; 0 when the text holds
  // none there.
  size_t length = 0;
  // The name of a named reference, without "&" and ";"; empty for a numeric
  // one.
  std::string_view name;
  // What it stands for, in UTF-8.
  std::string text;
};

// The reference at the start of text, which begins with "&". Named
// references take the longest name a browser would: "&notin;" is one
// reference, "&notit;" the older "&not" followed by "it;". Numeric ones
// need no ";"; the code point 0, surrogates and numbers past U+10FFFF give
// U+FFFD, and 0x80 to 0x9F are read as Windows-1252, as browsers do.
CharacterReference MatchCharacterReference(std::string_view text);

}  // namespace qb
