/*
 * Checks ExtractPageText and ExtractPageTitle. Text extraction is pinned by named cases and also
 * compared with ReferenceText on random markup. ReferenceText is a literal three-pass stripper,
 * and the random markup is built from fragments that stress comments, tags, quotes and entities.
 * The title cases cover tag case, decoding, and when no title is found at all.
 */
#include "viewer/search/page_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qb {
namespace {

struct TextCase {
  const char* label;
  std::string html;
  std::string text;
};

// The test name of each case comes from its label, through the lambda at the end of the
// instantiation.
class ExtractPageTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExtractPageTextTest, GivesThePlainText) {
  EXPECT_EQ(ExtractPageText(GetParam().html), GetParam().text);
}

// A '<' starts a tag only when a byte other than a space follows it. A second '<' keeps the first
// tag start, and only double quotes stop a '>' from closing the tag. In the single-quote case, the
// tag therefore closes inside the value and leaves "y'>z". Comments become one space before tags
// are stripped, so a '>' inside a comment never closes a tag. Numeric references that are not
// valid become the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPageTextTest,
    ::testing::Values(
        TextCase{"TagsGoWithoutSeparator", "<p>one<br>two</p> <b>three</b>", "onetwo three"},
        TextCase{"LessThanBeforeSpaceIsText", "a < b and c > d", "a < b and c > d"},
        TextCase{"LessThanAtTheEndIsText", "x <", "x <"},
        TextCase{"UnclosedTagKeepsTheRest", "keep <b this and more", "keep <b this and more"},
        TextCase{"SecondLessThanDoesNotMoveTagStart", "a<b<c>d", "ad"},
        TextCase{"QuotedGreaterThanDoesNotEndTag",
                 "see <a href=\"x.html\" title=\"a > b\">the link</a> now", "see the link now"},
        TextCase{"SingleQuotesMeanNothing", "<a title='x>y'>z</a>", "y'>z"},
        TextCase{"QuoteOutsideTagIsText", "say \"hi\" <i>there</i>", "say \"hi\" there"},
        TextCase{"ScriptContentStays", "<script>var a = 1;</script>", "var a = 1;"},
        TextCase{"CommentBecomesOneSpace", "one<!-- gone -->two", "one two"},
        TextCase{"ShortestComment", "a<!-->b", "a b"},
        TextCase{"UnclosedCommentIsATag", "a<!-- open <b>bold</b>", "abold"},
        TextCase{"UnclosedCommentWithoutGreaterThanStays", "a<!-- open", "a<!-- open"},
        TextCase{"CommentsBeforeTags", "<a title=\"x<!-- c -->y\">link</a>", "link"},
        TextCase{"CommentHidingGreaterThan", "<b <!-- > -->>bold</b>", "bold"},
        TextCase{"EntitiesDecoded", "&lt;b&gt; &nbsp;x&trade; &reg; &quot;q&quot; &amp;",
                 "<b>  x(TM) (R) \"q\" &"},
        TextCase{"AmpersandDecodedLast", "&amp;quot; &amp;lt; &amp;amp;", "&quot; &lt; &amp;"},
        TextCase{"NamesAreCaseSensitive", "&LT; &Amp; &Eacute; &eacute;", "< &Amp; \u00C9 \u00E9"},
        TextCase{"DecimalAndHexReferences", "Index &#8212; Guide &#x2014;&#X41;&#169;",
                 "Index \u2014 Guide \u2014A\u00A9"},
        TextCase{"NamedReferencesOfHtml", "&hellip; &copy; &NotEqualTilde; &fjlig; &Afr;",
                 "\u2026 \u00A9 \u2242\u0338 fj \U0001D504"},
        TextCase{"OlderNamesWithoutSemicolon", "&copy 2024 &amp &notit; &ltx &nbspy &reg",
                 "\u00A9 2024 & \u00ACit; <x  y (R)"},
        TextCase{"NumericWithoutSemicolon", "&#65x &#x42g", "Ax Bg"},
        TextCase{"InvalidCodePointsAsReplacement", "&#0;|&#xD800;|&#x110000;|&#99999999999999;",
                 "\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
        TextCase{"C1RangeAsWindows1252", "&#150;&#x80;&#x9F;&#x81;", "\u2013\u20AC\u0178\u0081"},
        TextCase{"NotReferences", "&; &#; &#x; &#xg; &unknown; & x &",
                 "&; &#; &#x; &#xg; &unknown; & x &"},
        TextCase{"EntityInsideTagGoesWithTag", "<a title=\"&gt;\">x</a>", "x"},
        TextCase{"DecodedLessThanIsNotATag", "&lt;b&gt;bold", "<b>bold"},
        TextCase{"WhitespaceKept", "\t<p>a\r\n b </p>\n", "\ta\r\n b \n"},
        TextCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.label; });

// The three passes exactly as written: comments, starting over after each;
// tags, deleting in place; entities, one full pass each in table order.
std::string ReferenceText(std::string t) {
  // Each pass finds the first "<!--" and the first "-->" after it, replaces that span with one
  // space, then searches again from the start. An opener with no closer ends the pass. In
  // "a<!-->b", the "-->" overlaps the opener at offset 3, giving "a b".
  for (;;) {
    size_t open = t.find("<!--");
    if (open == std::string::npos) break;
    size_t close = t.find("-->", open);
    if (close == std::string::npos) break;
    t.replace(open, close + 3 - open, " ");
  }
  bool inTag = false, inQuotes = false;
  size_t tagStart = 0;
  // Erasing a tag and setting i back to tagStart rereads the byte that slid into its place, so
  // nothing after a removed tag is skipped.
  for (size_t i = 0; i < t.size();) {
    char c = t[i];
    if (c == '"' && inTag) {
      inQuotes = !inQuotes;
    } else if (c == '<' && !inQuotes && i + 1 < t.size() && t[i + 1] != ' ') {
      if (!inTag) tagStart = i;
      inTag = true;
    } else if (c == '>' && inTag && !inQuotes) {
      t.erase(tagStart, i + 1 - tagStart);
      inTag = false;
      i = tagStart;
      continue;
    }
    ++i;
  }
  const char* entities[][2] = {{"&lt;", "<"},       {"&gt;", ">"},    {"&nbsp;", " "},
                               {"&trade;", "(TM)"}, {"&reg;", "(R)"}, {"&quot;", "\""},
                               {"&amp;", "&"}};
  for (auto& entity : entities) {
    std::string from = entity[0], to = entity[1];
    // Each search resumes just after the inserted text, so "&amp;lt;" becomes "&lt;" and is not
    // decoded again. Doing "&amp;" last means its output cannot form an earlier entity.
    for (size_t pos = t.find(from); pos != std::string::npos; pos = t.find(from, pos + to.size())) {
      t.replace(pos, from.size(), to);
    }
  }
  return t;
}

TEST(ExtractPageTextTest, AgreesWithTheLiteralPassesOnRandomMarkup) {
  const std::string pieces[] = {"<",     ">",    "\"",    "'",    " ",      "a",
                                "b",     "<!--", "-->",   "-",    "!",      "&",
                                "amp;",  "lt;",  "quot;", "&gt;", "&nbsp;", "&trade;",
                                "&reg;", "<br>", "< ",    "\n",   "&amp;"};
  // A fixed seed makes every run the same, so a failure can be reproduced.
  std::mt19937 random(20240607);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  // There are 20000 pages of 0 to 40 fragments each. ASSERT stops at the first mismatch and prints
  // that page.
  for (int round = 0; round < 20000; ++round) {
    std::string html;
    for (int n = length(random); n > 0; --n) html += pieces[pick(random)];
    ASSERT_EQ(ExtractPageText(html), ReferenceText(html)) << "page: " << html;
  }
}

struct TitleCase {
  const char* label;
  std::string html;
  // nullopt means no title was found, which differs from an empty title.
  std::optional<std::string> title;
};

class ExtractPageTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ExtractPageTitleTest, FindsTheTitle) {
  EXPECT_EQ(ExtractPageTitle(GetParam().html), GetParam().title);
}

// Only a bare "<title>" start and a "</title>" end count, each matched in any case, and the first
// of each is used. An end before the start gives an empty title, not no title. The text between
// the tags is decoded but not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPageTitleTest,
    ::testing::Values(
        TitleCase{"Plain", "<html><head><title>Chapter 1</title></head>", "Chapter 1"},
        TitleCase{"UpperCaseTagsKeepTextCase", "<HTML><TITLE>The Big CAT</TITLE>", "The Big CAT"},
        TitleCase{"MixedCaseTags", "<Title>x</tITLE>", "x"},
        TitleCase{"NotTrimmedButDecoded", "<title>  Tom &amp; Jerry \n</title>",
                  "  Tom & Jerry \n"},
        TitleCase{"ReferencesDecoded", "<title>Index &#8212; Guide &eacute;t&eacute;</title>",
                  "Index \u2014 Guide \u00E9t\u00E9"},
        TitleCase{"TheSevenKeepTheirText", "<title>A&nbsp;B&trade; &reg; &lt;&gt;&quot;</title>",
                  "A B(TM) (R) <>\""},
        TitleCase{"MissingEnd", "<title>Never closed", std::nullopt},
        TitleCase{"MissingStart", "text</title>", std::nullopt},
        TitleCase{"NoTitle", "<h1>Heading</h1>", std::nullopt},
        TitleCase{"EndBeforeStartIsEmpty", "</title><title>late", std::string()},
        TitleCase{"FirstOfEach", "<title>a</title><title>b</title>", "a"},
        TitleCase{"AttributesAreNotATitleTag", "<title lang=en>x</title>", std::nullopt},
        TitleCase{"Utf8TextKept", "<TITLE>Ärger über Öl</TITLE>", "Ärger über Öl"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.label; });

}  // namespace
}  // namespace qb
