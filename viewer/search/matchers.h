// The two matchers of the search: each is given one query word and answers
// for the page text it was made with. With match case off both the word and
// the text were lowered beforehand, so comparisons here are byte-exact.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "viewer/search/user_query_parser.h"

namespace qb {

// Letters, digits and "_" join a word. Letters and digits are ASCII ones;
// every byte of 128 and above counts as a letter, so a UTF-8 character next
// to a word is part of it.
bool IsWordByte(unsigned char c);

// The first occurrence of word in text at or after from, or npos. An empty
// word occurs at from (when from is within the text).
size_t FindText(std::string_view text, std::string_view word, size_t from);

// Whether the occurrence of a word of length bytes at pos stands as a whole
// word: no word byte directly before it, none directly after it.
bool WholeWordAt(std::string_view text, size_t pos, size_t length);

// Whole words off: the word occurs anywhere in the text.
class SubstringMatcher : public QueryEvent {
 public:
  explicit SubstringMatcher(std::string_view text) : text(text) {}
  bool Matches(const std::string& word) override;

 private:
  std::string_view text;
};

// Whole words on: an occurrence counts when no word byte stands directly
// before it and none directly after it (the start and the end of the text
// count as non-word). A rejected occurrence resumes the search one byte on.
class WholeWordMatcher : public QueryEvent {
 public:
  explicit WholeWordMatcher(std::string_view text) : text(text) {}
  bool Matches(const std::string& word) override;

 private:
  std::string_view text;
};

}  // namespace qb
