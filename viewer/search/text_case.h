// Case rules of the search: page texts and queries are lowered before they
// are compared byte for byte, and history entries are compared without case.
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The text in lower case: ASCII letters by table, every valid UTF-8
// character by its Unicode lower-case mapping; bytes that are not valid
// UTF-8 stay as they are. The result may differ in length from the text, so
// positions in it are not positions in the text.
std::string LowerText(std::string_view text);

// The character of text that starts at pos, lowered as LowerText lowers it:
// its lowered bytes go to out (room for 6) and their count to *length.
// Answers where the next character starts.
size_t LowerCharacterAt(std::string_view text, size_t pos, char* out, size_t* length);

// Whether two texts are equal when case is ignored (Unicode case folding
// for valid UTF-8, ASCII otherwise).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qb
