#include "viewer/search/hit_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/search/text_case.h"
#include "viewer/search/user_query_parser.h"

namespace qb {
namespace {

struct Summary {
  size_t hits;
  std::string line;
};

Summary Summarise(const std::string& text, const std::string& query, bool wholeWords,
                  bool matchCase) {
  std::string searched = matchCase ? text : LowerText(text);
  std::unique_ptr<QueryNode> root = UserQueryParser().Parse(matchCase ? query : LowerText(query));
  HitSummary summary =
      SummariseHits(text, searched, !matchCase, QueryWords(root.get()), wholeWords);
  return {summary.hits, SnippetWithBrackets(summary.snippet)};
}

TEST(HitSummaryTest, CountsHitsByTheMatchersRulesAndMarksThemInTheirContext) {
  const std::string lorem =
      "Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
      "sigma tau upsilon phi chi psi omega. The Lantern is lit at dusk; a lantern burns till "
      "dawn, lanterns line the quay and the keeper trims every wick before the tide turns "
      "again over the long grey sands of the bay.";
  struct Case {
    std::string text;
    std::string query;
    bool wholeWords;
    bool matchCase;
    size_t hits;
    std::string line;
  } cases[] = {
      // Case ignored: every form counts and keeps its own case on screen;
      // the line starts at a word boundary before the first hit and ends
      // at one about 100 characters on.
      {lorem, "lantern", false, false, 3,
       "\xE2\x80\xA6 phi chi psi omega. The [Lantern] is lit at dusk; a [lantern] burns till "
       "dawn, [lantern]s line the quay \xE2\x80\xA6"},
      // Whole words: "lanterns" is no hit.
      {lorem, "lantern", true, false, 2,
       "\xE2\x80\xA6 phi chi psi omega. The [Lantern] is lit at dusk; a [lantern] burns till "
       "dawn, lanterns line the quay \xE2\x80\xA6"},
      // Match case: only the capitalised one.
      {lorem, "Lantern", false, true, 1,
       "\xE2\x80\xA6 phi chi psi omega. The [Lantern] is lit at dusk; a lantern burns till "
       "dawn, lanterns line the quay \xE2\x80\xA6"},
      // Several words: each one's hits count; the first of any opens the line.
      {lorem, "dusk or alpha", false, false, 2,
       "[Alpha] beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
       "rho sigma tau \xE2\x80\xA6"},
      // White space runs show as one space; a short text is shown whole.
      {"one\n\n  two\tthree", "two", false, false, 1, "one [two] three"},
      // Lowering that changes a character's length still marks the right
      // bytes of the text as shown.
      {"Der GROSSE \xC3\x84rger: \xC3\xA4rger \xC3\xBC"
       "ber alles",
       "\xC3\xA4rger", true, false, 2,
       "Der GROSSE [\xC3\x84rger]: [\xC3\xA4rger] \xC3\xBC"
       "ber alles"},
      // A query without words has no hits; the line is the text's start.
      {"just words here", "()", false, false, 0, "just words here"},
      // Bytes that are not UTF-8 are shown as U+FFFD.
      {"bad \xFF byte cat", "cat", false, false, 1, "bad \xEF\xBF\xBD byte [cat]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Summary got = Summarise(c.text, c.query, c.wholeWords, c.matchCase);
    EXPECT_EQ(got.hits, c.hits);
    EXPECT_EQ(got.line, c.line);
  }
}

TEST(HitSummaryTest, QueryWordsNamesEachWordOnce) {
  std::unique_ptr<QueryNode> root = UserQueryParser().Parse("(cat or dog) bird cat");
  EXPECT_EQ(QueryWords(root.get()), (std::vector<std::string>{"cat", "dog", "bird"}));
  EXPECT_TRUE(QueryWords(nullptr).empty());
}

}  // namespace
}  // namespace qb
