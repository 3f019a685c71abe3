// What the search dialog shows for each page found: how many hits the page
// holds and a line of context around the first one, with the hit words
// marked. Hits are the places where the query's words occur in the text the
// matcher saw, counted by the matcher's own rules (whole words or not, case
// lowered or not).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/search/user_query_parser.h"

namespace qb {

// About this many characters of context are shown; the line is cut at
// word boundaries, so it may be somewhat shorter.
inline constexpr size_t kSnippetCharacters = 100;

// One piece of the context line: plain text or a hit word. Valid UTF-8,
// white space runs shown as one space.
struct SnippetPart {
  std::string text;
  bool marked = false;
  bool operator==(const SnippetPart& other) const {
    return text == other.text && marked == other.marked;
  }
};

struct HitSummary {
  size_t hits = 0;
  std::vector<SnippetPart> snippet;
};

// Every word of the query tree once, in the order the tree names them.
std::vector<std::string> QueryWords(const QueryNode* root);

// The hits of words in searched (the text the matcher saw) and the context
// around the first one, taken from text (the page text as the page shows
// it). searched is either text itself or LowerText(text), as lowered says.
// With no hit (a query without words), the context is the text's start.
HitSummary SummariseHits(std::string_view text, std::string_view searched, bool lowered,
                         const std::vector<std::string>& words, bool wholeWords);

// The context line as one string, hit words in [brackets]: for tests and
// logs.
std::string SnippetWithBrackets(const std::vector<SnippetPart>& snippet);

}  // namespace qb
