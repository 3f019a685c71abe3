// The reader's search text as a small boolean query: words, "and", "or" and
// parentheses. UserQueryParser builds a tree of query nodes, and pullQuery
// evaluates it by handing each word to a matcher (the "event").
//
// Grammar, as the parser reads it: a level is a list of terms, where a term
// is a word or a bracketed level. The first "and" or "or" (any case) after
// the first term fixes the operator of the whole level; later connectives
// are consumed and ignored, and terms without one are joined by AND. A
// connective in term position is an ordinary word. Even one word is wrapped
// in a group.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace qb {

// Every failure of parsing and of the nodes' operations.
class UserQueryParserException : public std::exception {
 public:
  explicit UserQueryParserException(std::string message) : message(std::move(message)) {}

  const char* what() const noexcept override { return message.c_str(); }
  const std::string& Message() const { return message; }
  // Copies the message into buffer (size bytes, terminating zero included),
  // cut short to fit. Returns false when there is no room at all.
  bool GetErrorMessage(char* buffer, size_t size) const;

 private:
  std::string message;
};

inline constexpr char kQuerySyntaxError[] = "Syntax error";
inline constexpr char kQueryOpenBracketExpected[] = "Open bracket expected";
inline constexpr char kQueryCloseBracketExpected[] = "Close bracket expected";
inline constexpr char kQueryInternalGetQuery[] = "Internal error in getQuery";
inline constexpr char kQueryInternalPullQuery[] = "Internal error in pullQuery (event==null)";
inline constexpr char kQueryInternalFieldName[] =
    "Internal error in fieldName (empty constraints list)";

// The matcher: answers whether the page under test holds one query word.
class QueryEvent {
 public:
  virtual ~QueryEvent() = default;
  virtual bool Matches(const std::string& word) = 0;
};

// Comparison kinds of a term and operators of a group. The parser makes only
// kEqual terms.
enum QueryKind {
  kQueryEqual = 1,
  kQueryLessEqual = 2,
  kQueryGreaterEqual = 3,
  kQueryLike = 4,
  kQueryBetween = 5
};
enum QueryOperator { kQueryAnd = 6, kQueryOr = 7 };

class QueryNode {
 public:
  virtual ~QueryNode() = default;

  virtual std::string fieldName() const = 0;
  // A deep copy.
  virtual std::unique_ptr<QueryNode> Clone() const = 0;
  virtual bool IsGroup() const = 0;
  // The node as an SQL-like condition, e.g. "((cat = cat OR dog = dog) AND bird = bird)".
  virtual std::string getQuery() const = 0;
  // Turns an AND over an OR into an OR of ANDs (groups only).
  virtual void Distribute() = 0;
  // Evaluates the node; every word goes to event.
  virtual bool pullQuery(QueryEvent* event) const = 0;
};

// A comparison constraint: field name, kind and one value (two for BETWEEN).
class QueryTerm : public QueryNode {
 public:
  QueryTerm(int kind, std::string fieldName, std::vector<std::string> values);

  int Kind() const { return kind; }
  const std::vector<std::string>& Values() const { return values; }

  std::string fieldName() const override { return name; }
  std::unique_ptr<QueryNode> Clone() const override;
  bool IsGroup() const override { return false; }
  std::string getQuery() const override;
  void Distribute() override {}
  // The event's verdict on value 1; kind and field name play no part.
  bool pullQuery(QueryEvent* event) const override;

 private:
  // value 1 or value 2, empty when the term has none.
  const std::string& Value(size_t index) const;

  int kind;
  std::string name;
  std::vector<std::string> values;
};

// A list of constraints joined by AND or OR; owns its children.
class QueryGroup : public QueryNode {
 public:
  explicit QueryGroup(int op) : op(op) {}

  int Operator() const { return op; }
  const std::vector<std::unique_ptr<QueryNode>>& Children() const { return children; }
  void Append(std::unique_ptr<QueryNode> child) { children.push_back(std::move(child)); }

  std::string fieldName() const override;
  std::unique_ptr<QueryNode> Clone() const override;
  bool IsGroup() const override { return true; }
  std::string getQuery() const override;
  void Distribute() override;
  // False with no children; otherwise every child is evaluated, in order and
  // without short-circuit, and the answers combined by the operator.
  bool pullQuery(QueryEvent* event) const override;

 private:
  int op;
  std::vector<std::unique_ptr<QueryNode>> children;
};

class UserQueryParser {
 public:
  // Brackets deeper than this are a syntax error: the tree and the parser
  // recurse once per level, and a typed text must never exhaust the stack.
  static constexpr int kMaxNesting = 200;

  // The tree for text, or null when it holds no word (spaces only, "()").
  // Throws UserQueryParserException; no node outlives a failed parse.
  std::unique_ptr<QueryNode> Parse(const std::string& text);
  // True when text holds no word, else the tree's verdict. Exceptions pass.
  bool Evaluate(const std::string& text, QueryEvent* event);

 private:
  static constexpr char kEnd = '\0';

  char NextChar();
  void StepBack(std::ptrdiff_t count) { position -= count; }
  void SkipSpaces();
  std::string ReadWord();
  bool ExpectBracket(bool open, bool optional);
  std::unique_ptr<QueryNode> ParseTerm(int depth);
  std::unique_ptr<QueryNode> ParseExpression(int depth);

  std::string query;
  std::ptrdiff_t position = 0;
};

}  // namespace qb
