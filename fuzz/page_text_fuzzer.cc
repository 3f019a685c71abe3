// Page text and title extraction over any bytes, with the matchers run over
// the result as the search runs them.
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/search/matchers.h"
#include "viewer/search/page_text.h"
#include "viewer/search/text_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string text = qb::ExtractPageText(html);
  std::optional<std::string> title = qb::ExtractPageTitle(html);
  // A decoded reference takes at most 1.2 times its bytes ("&nGt;" gives
  // six bytes of UTF-8), so a title never outgrows the page by more.
  if (title && title->size() > size + size / 5) __builtin_trap();
  std::string lowered = qb::LowerText(text);

  // Words taken from the page itself must be found in its text, whole or
  // not, unless the extraction took them out with the markup.
  qb::SubstringMatcher substring(lowered);
  qb::WholeWordMatcher whole(lowered);
  size_t start = 0;
  int words = 0;
  for (size_t i = 0; i <= lowered.size() && words < 16; ++i) {
    if (i < lowered.size() && qb::IsWordByte(static_cast<unsigned char>(lowered[i]))) continue;
    if (i > start) {
      std::string word = lowered.substr(start, i - start);
      ++words;
      if (!substring.Matches(word)) __builtin_trap();
      if (!whole.Matches(word)) __builtin_trap();
    }
    start = i + 1;
  }
  if (title) qb::LowerText(*title);
  return 0;
}
