/*
 * Checks the search matchers and the case helpers against fixed tables. Each row of text and word
 * gets both a whole-word verdict and a substring verdict. All 256 byte values are checked against
 * the word-byte rule. FindText is called from several start positions, and LowerText and
 * EqualIgnoringCase are tried on ASCII, multi-byte UTF-8 and bytes that are not UTF-8.
 */
#include "viewer/search/matchers.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/search/text_case.h"

namespace qb {
namespace {

// One row holds the page text, the searched word, and the two expected verdicts.
struct MatchCase {
  std::string text;
  std::string word;
  bool wholeWord;
  bool substring;
};

TEST(MatcherTest, WholeWordAndSubstringVerdicts) {
  // Whole-word needs a non-word byte or the text edge on both sides of an occurrence. So
  // "cat_food" and "cat9" fail, because '_' and digits are word bytes, while "(cat)" and "x-cat-y"
  // pass. A word with a space in it, as in the last row, is matched as one piece.
  const MatchCase cases[] = {
      {"the cat.", "cat", true, true},
      {"cat_food", "cat", false, true},
      {"cats", "cat", false, true},
      {"bobcat", "cat", false, true},
      {"cat", "cat", true, true},
      {"(cat)", "cat", true, true},
      {"x-cat-y", "cat", true, true},
      {"cat9", "cat", false, true},
      {"9cat", "cat", false, true},
      {"c", "c", true, true},
      {"ac", "c", false, true},
      {"a c", "c", true, true},
      // A rejected occurrence resumes one byte on, so a later one is found.
      {"cats and cat", "cat", true, true},
      {"catcat cat", "cat", true, true},
      {"catcat", "cat", false, true},
      // Bytes of 128 and above are letters: a UTF-8 character joins the word.
      {"\xc3\xa9"
       "cat",
       "cat", false, true},
      {"cat\xc3\xa9", "cat", false, true},
      {"caf\xc3\xa9 noir", "caf\xc3\xa9", true, true},
      {"dog", "cat", false, false},
      {"", "cat", false, false},
      {"the cat sat", "cat sat", true, true},
  };
  for (const MatchCase& c : cases) {
    WholeWordMatcher whole(c.text);
    SubstringMatcher substring(c.text);
    // The streamed word and text name the failing row, since the loop gives no index.
    EXPECT_EQ(whole.Matches(c.word), c.wholeWord) << c.word << " in " << c.text;
    EXPECT_EQ(substring.Matches(c.word), c.substring) << c.word << " in " << c.text;
  }
}

TEST(MatcherTest, WordBytes) {
  for (int c = 0; c < 256; ++c) {
    // The expected set is written out on its own, so any change to IsWordByte shows up here.
    bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '_' || c >= 128;
    EXPECT_EQ(IsWordByte(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(MatcherTest, FindTextSearchesFromAPosition) {
  // The result is an offset in the whole text, not from the start: from 2, the second "bc" is at
  // 4. A start past the end gives npos, while an empty needle at the end gives that end.
  EXPECT_EQ(FindText("abcabc", "bc", 0), 1u);
  EXPECT_EQ(FindText("abcabc", "bc", 2), 4u);
  EXPECT_EQ(FindText("abcabc", "bc", 5), std::string_view::npos);
  EXPECT_EQ(FindText("abc", "", 3), 3u);
  EXPECT_EQ(FindText("abc", "a", 4), std::string_view::npos);
}

TEST(TextCaseTest, LowerTextHandlesAsciiUtf8AndOtherBytes) {
  EXPECT_EQ(LowerText("The CAT Sat"), "the cat sat");
  EXPECT_EQ(LowerText("\xc3\x84RGER \xc3\x9c"
                      "BER"),
            "\xc3\xa4rger \xc3\xbc"
            "ber");                                                              // ÄRGER ÜBER
  EXPECT_EQ(LowerText("\xce\xa3\xce\x9f\xce\xa6"), "\xcf\x83\xce\xbf\xcf\x86");  // ΣΟΦ
  // Bytes that are not UTF-8 stay; the ASCII around them is lowered.
  EXPECT_EQ(LowerText("A\xff"
                      "B\xc3"),
            "a\xff"
            "b\xc3");
  // The length-given string keeps its zero byte, so LowerText must lower past it rather than stop
  // there.
  EXPECT_EQ(LowerText(std::string("A\0B", 3)), std::string("a\0b", 3));
  // A lowered character may take more bytes than the original: Ⱥ to ⱥ.
  EXPECT_EQ(LowerText("\xc8\xba"
                      "X\xc8\xba"),
            "\xe2\xb1\xa5"
            "x\xe2\xb1\xa5");
}

TEST(TextCaseTest, EqualIgnoringCase) {
  EXPECT_TRUE(EqualIgnoringCase("Cat Food", "cAT fOOD"));
  EXPECT_TRUE(EqualIgnoringCase("\xc3\x84pfel", "\xc3\xa4PFEL"));
  EXPECT_FALSE(EqualIgnoringCase("cat", "cats"));
  // A trailing space makes the strings differ; nothing is trimmed.
  EXPECT_FALSE(EqualIgnoringCase("cat ", "cat"));
  EXPECT_TRUE(EqualIgnoringCase("X\xff", "x\xff"));
}

}  // namespace
}  // namespace qb
