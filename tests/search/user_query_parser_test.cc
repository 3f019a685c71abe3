/*
 * Checks UserQueryParser and the query tree it builds. Shape flattens a tree into a compact
 * string, so tests can compare structure. It also checks that each leaf is an equality term whose
 * field name and value are both the word. Other tests cover parse errors, the nesting limit,
 * rendering with getQuery, field names and copying the error message into a buffer. They also
 * cover evaluation through a QueryEvent that records each word asked, deep cloning, and
 * Distribute.
 */
#include "viewer/search/user_query_parser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qb {
namespace {

// The tree in a compact form: AND(cat,OR(dog,bird)); "none" for no tree.
std::string Shape(const QueryNode* node) {
  // Parse returns no tree when no word is left, as with "()" or spaces only.
  if (node == nullptr) return "none";
  if (!node->IsGroup()) {
    const auto& term = static_cast<const QueryTerm&>(*node);
    EXPECT_EQ(term.Kind(), kQueryEqual);
    EXPECT_EQ(term.fieldName(), term.Values().at(0));
    return term.Values().at(0);
  }
  const auto& group = static_cast<const QueryGroup&>(*node);
  std::string text = group.Operator() == kQueryAnd ? "AND(" : "OR(";
  // Children are written in order, separated by commas with no spaces, so the shape pins child
  // order too.
  for (size_t i = 0; i < group.Children().size(); ++i) {
    if (i > 0) text += ",";
    text += Shape(group.Children()[i].get());
  }
  return text + ")";
}

std::string ParseShape(const std::string& text) {
  UserQueryParser parser;
  return Shape(parser.Parse(text).get());
}

struct ShapeCase {
  const char* label;
  std::string text;
  std::string shape;
};

class QueryShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QueryShapeTest, ParsesToTheTree) {
  EXPECT_EQ(ParseShape(GetParam().text), GetParam().shape);
}

// The first connective after a word fixes the group's operator, and later connectives are dropped.
// A connective at the start, or straight after another one, stays as a word. Connectives match in
// any case, while words keep their own case. Only a space ends a word, brackets also end one, and
// even a single word is wrapped in a group.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryShapeTest,
    ::testing::Values(ShapeCase{"SingleWordIsWrapped", "cat", "AND(cat)"},
                      ShapeCase{"WordsJoinedByAnd", "cat dog", "AND(cat,dog)"},
                      ShapeCase{"Or", "cat or dog", "OR(cat,dog)"},
                      ShapeCase{"FirstConnectiveFixesTheLevel", "cat or dog and bird",
                                "OR(cat,dog,bird)"},
                      ShapeCase{"LaterOrIgnored", "cat dog or bird", "AND(cat,dog,bird)"},
                      ShapeCase{"Brackets", "(cat or dog) bird", "AND(OR(cat,dog),bird)"},
                      ShapeCase{"NestedBrackets", "a or ((b c) or d)", "OR(a,OR(AND(b,c),d))"},
                      ShapeCase{"LeadingConnectiveIsAWord", "and cat", "AND(and,cat)"},
                      ShapeCase{"SecondConnectiveInARowIsAWord", "cat or or dog", "OR(cat,or,dog)"},
                      ShapeCase{"CapitalConnective", "cat OR dog", "OR(cat,dog)"},
                      ShapeCase{"MixedCaseConnective", "cat And dog", "AND(cat,dog)"},
                      ShapeCase{"WordCaseKept", "Cat DOG", "AND(Cat,DOG)"},
                      ShapeCase{"BracketsEndWords", "cat(dog)bird", "AND(cat,AND(dog),bird)"},
                      ShapeCase{"TabIsPartOfAWord", "cat\tdog", "AND(cat\tdog)"},
                      ShapeCase{"OnlyASpaceEndsAWord", " \t cat\n", "AND(cat\n)"},
                      ShapeCase{"EmptyBracketsInsideAreSkipped", "cat () dog", "AND(cat,dog)"},
                      ShapeCase{"DanglingConnective", "cat or", "OR(cat)"},
                      ShapeCase{"EmptyBrackets", "()", "none"},
                      ShapeCase{"SpacesOnly", "   ", "none"}, ShapeCase{"Empty", "", "none"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.label; });

struct ErrorCase {
  const char* label;
  std::string text;
  std::string message;
};

class QueryErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(QueryErrorTest, RaisesTheMessage) {
  UserQueryParser parser;
  try {
    parser.Parse(GetParam().text);
    // FAIL is reached only if Parse returns instead of throwing.
    FAIL() << "no exception for " << GetParam().text;
  } catch (const UserQueryParserException& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
}

// A close bracket with no opener, or words after empty leading brackets, give "Syntax error". An
// open bracket never closed gives "Close bracket expected". Nesting 500 levels deep also gives
// "Syntax error".
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryErrorTest,
    ::testing::Values(
        ErrorCase{"CloseWithoutOpen", "cat)", "Syntax error"},
        ErrorCase{"LoneClose", ")", "Syntax error"},
        ErrorCase{"WordsAfterEmptyBrackets", "() cat", "Syntax error"},
        ErrorCase{"OpenNeverClosed", "(cat", "Close bracket expected"},
        ErrorCase{"InnerOpenNeverClosed", "cat (dog or (bird)", "Close bracket expected"},
        ErrorCase{"OpenAtTheEnd", "cat (", "Close bracket expected"},
        ErrorCase{"NestingTooDeep", std::string(500, '(') + "cat" + std::string(500, ')'),
                  "Syntax error"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.label; });

TEST(QueryParserTest, DeepButAllowedNestingParses) {
  // Each bracket pair adds one group, and the whole query is wrapped in one more. So kMaxNesting
  // pairs give depth + 1 levels: for example, "(cat)" gives AND(AND(cat)), which is two levels.
  const int depth = UserQueryParser::kMaxNesting;
  std::string text = std::string(depth, '(') + "cat" + std::string(depth, ')');
  UserQueryParser parser;
  std::unique_ptr<QueryNode> root = parser.Parse(text);
  ASSERT_NE(root, nullptr);
  int levels = 0;
  // The walk follows first children down to the leaf, counting each group it passes.
  for (const QueryNode* node = root.get(); node->IsGroup(); ++levels) {
    node = static_cast<const QueryGroup&>(*node).Children().at(0).get();
  }
  EXPECT_EQ(levels, depth + 1);
}

TEST(QueryParserTest, ParserCanBeUsedAgainAfterAnError) {
  UserQueryParser parser;
  // A failed parse leaves nothing behind that spoils the next parse on the same parser.
  EXPECT_THROW(parser.Parse("(cat"), UserQueryParserException);
  EXPECT_EQ(Shape(parser.Parse("cat dog").get()), "AND(cat,dog)");
}

TEST(QueryTextTest, GetQueryRendersEveryKind) {
  UserQueryParser parser;
  // A group renders in parentheses, joining its children with the upper-case operator, and an
  // equality term renders as field = value. A group with no children renders as empty, and kind 0
  // throws.
  EXPECT_EQ(parser.Parse("(cat or dog) bird")->getQuery(),
            "((cat = cat OR dog = dog) AND bird = bird)");
  EXPECT_EQ(QueryTerm(kQueryLessEqual, "a", {"1"}).getQuery(), "a <= 1");
  EXPECT_EQ(QueryTerm(kQueryGreaterEqual, "a", {"1"}).getQuery(), "a >= 1");
  EXPECT_EQ(QueryTerm(kQueryLike, "a", {"x%"}).getQuery(), "a LIKE x%");
  EXPECT_EQ(QueryTerm(kQueryBetween, "a", {"1", "9"}).getQuery(), "a BETWEEN 1 AND 9");
  EXPECT_EQ(QueryGroup(kQueryOr).getQuery(), "");
  try {
    QueryTerm(0, "a", {"1"}).getQuery();
    FAIL();
  } catch (const UserQueryParserException& e) {
    EXPECT_EQ(e.Message(), "Internal error in getQuery");
  }
}

TEST(QueryTextTest, FieldNameIsTheFirstTermsAndFailsOnAnEmptyGroup) {
  UserQueryParser parser;
  // A group's field name is that of the first leaf reached through first children, here "cat" two
  // levels down. An empty group throws instead.
  EXPECT_EQ(parser.Parse("((cat) or dog) bird")->fieldName(), "cat");
  try {
    QueryGroup(kQueryAnd).fieldName();
    FAIL();
  } catch (const UserQueryParserException& e) {
    EXPECT_EQ(e.Message(), "Internal error in fieldName (empty constraints list)");
  }
}

TEST(QueryExceptionTest, GetErrorMessageCutsToTheBuffer) {
  UserQueryParserException e("Close bracket expected");
  // The buffer starts with no terminator, so the check shows that one is written. Six bytes hold
  // "Close" plus the terminator, and a size of 0 returns false.
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Close");
  char whole[64];
  ASSERT_TRUE(e.GetErrorMessage(whole, sizeof whole));
  EXPECT_STREQ(whole, "Close bracket expected");
  EXPECT_FALSE(e.GetErrorMessage(whole, 0));
  EXPECT_STREQ(e.what(), "Close bracket expected");
}

// Answers from a set of words and records every word it was asked.
class WordSet : public QueryEvent {
 public:
  explicit WordSet(std::set<std::string> words) : words(std::move(words)) {}
  // The word is recorded before the answer, so tests see every word asked, even ones that did not
  // match.
  bool Matches(const std::string& word) override {
    asked.push_back(word);
    return words.count(word) > 0;
  }
  std::set<std::string> words;
  std::vector<std::string> asked;
};

TEST(QueryEvaluateTest, CombinesAnswersByTheOperators) {
  struct Case {
    std::string text;
    std::set<std::string> page;
    bool match;
  } cases[] = {
      {"cat dog", {"cat", "dog"}, true},
      {"cat dog", {"cat"}, false},
      {"cat or dog", {"dog"}, true},
      {"cat or dog", {"bird"}, false},
      {"(cat or dog) bird", {"dog", "bird"}, true},
      {"(cat or dog) bird", {"cat", "dog"}, false},
      {"cat or dog and bird", {"bird"}, true},
      {"and cat", {"cat"}, false},
      {"and cat", {"and", "cat"}, true},
      {"   ", {}, true},
      {"()", {}, true},
  };
  UserQueryParser parser;
  for (const Case& c : cases) {
    WordSet page(c.page);
    EXPECT_EQ(parser.Evaluate(c.text, &page), c.match) << c.text;
  }
}

TEST(QueryEvaluateTest, EveryChildIsAskedInOrder) {
  UserQueryParser parser;
  WordSet page({"cat"});
  // Every child is asked, even after "cat" has already made the OR true, and nested children are
  // asked in reading order.
  EXPECT_TRUE(parser.Evaluate("cat or dog or (bird fish)", &page));
  EXPECT_EQ(page.asked, (std::vector<std::string>{"cat", "dog", "bird", "fish"}));
}

TEST(QueryEvaluateTest, EmptyGroupIsFalseAndMissingEventIsAnError) {
  WordSet page({});
  // An OR with no children is false. Evaluate throws on a null event and also on unbalanced text.
  EXPECT_FALSE(QueryGroup(kQueryOr).pullQuery(&page));
  UserQueryParser parser;
  try {
    parser.Evaluate("cat", nullptr);
    FAIL();
  } catch (const UserQueryParserException& e) {
    EXPECT_EQ(e.Message(), "Internal error in pullQuery (event==null)");
  }
  EXPECT_THROW(parser.Evaluate("cat)", &page), UserQueryParserException);
}

TEST(QueryTreeTest, CloneIsDeepAndKeepsEveryField) {
  auto group = std::make_unique<QueryGroup>(kQueryOr);
  group->Append(
      std::make_unique<QueryTerm>(kQueryBetween, "size", std::vector<std::string>{"1", "9"}));
  auto inner = std::make_unique<QueryGroup>(kQueryAnd);
  inner->Append(std::make_unique<QueryTerm>(kQueryEqual, "cat", std::vector<std::string>{"cat"}));
  group->Append(std::move(inner));

  // The copied second child is a different object, and the copy still renders after the original
  // is destroyed.
  std::unique_ptr<QueryNode> copy = group->Clone();
  EXPECT_EQ(copy->getQuery(), group->getQuery());
  EXPECT_EQ(copy->getQuery(), "(size BETWEEN 1 AND 9 OR (cat = cat))");
  const auto& copied = static_cast<const QueryGroup&>(*copy);
  EXPECT_NE(copied.Children()[1].get(), group->Children()[1].get());
  group.reset();  // the copy owns its own nodes
  EXPECT_EQ(copy->getQuery(), "(size BETWEEN 1 AND 9 OR (cat = cat))");
}

// An AND holding an OR becomes an OR of ANDs. Each new AND starts with one alternative, followed
// by the other children in order: "a (b or c) d" gives AND(b,a,d) and AND(c,a,d). With two ORs,
// the result nests one OR per alternative of the first OR. A tree with no OR under an AND keeps
// its shape.
TEST(QueryTreeTest, DistributeTurnsAndOverOrIntoOrOfAnds) {
  UserQueryParser parser;
  struct Case {
    std::string text;
    std::string shape;
  } cases[] = {
      {"a (b or c) d", "OR(AND(b,a,d),AND(c,a,d))"},
      {"(a or b) (c or d)", "OR(OR(AND(c,a),AND(d,a)),OR(AND(c,b),AND(d,b)))"},
      {"a b", "AND(a,b)"},
      {"a or (b c)", "OR(a,AND(b,c))"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QueryNode> root = parser.Parse(c.text);
    root->Distribute();
    EXPECT_EQ(Shape(root.get()), c.shape) << c.text;
  }
}

}  // namespace
}  // namespace qb
