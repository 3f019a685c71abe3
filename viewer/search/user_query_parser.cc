/*
 * Parses the reader's search text into a tree of QueryGroup and QueryTerm nodes and evaluates it.
 * UserQueryParser reads query through a cursor, position, that NextChar advances and StepBack
 * moves back, so a word read to test it as a connective can be given back and read again as a
 * term. ParseExpression and ParseTerm recurse once per bracket level with the depth capped, and
 * Parse requires the whole text to be used up. Evaluate then asks the tree's pullQuery, which
 * hands each term's word to the QueryEvent. Clone, Distribute and getQuery rework or print a tree
 * without the parser.
 */
#include "viewer/search/user_query_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qb {

namespace {

// Lowers byte by byte, so the result is as long as the word read; ParseExpression relies on this
// when it steps back by the size of the lowered word.
std::string LowerAscii(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

bool UserQueryParserException::GetErrorMessage(char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return false;
  // With size 5 and "Syntax error", the first 4 characters are copied and the fifth byte is the
  // terminating zero.
  size_t length = std::min(message.size(), size - 1);
  std::memcpy(buffer, message.data(), length);
  buffer[length] = '\0';
  return true;
}

// Term.

QueryTerm::QueryTerm(int kind, std::string fieldName, std::vector<std::string> values)
    : kind(kind), name(std::move(fieldName)), values(std::move(values)) {}

const std::string& QueryTerm::Value(size_t index) const {
  // A missing value reads as an empty string, so a term with too few values still prints and
  // evaluates.
  static const std::string kNone;
  return index < values.size() ? values[index] : kNone;
}

std::unique_ptr<QueryNode> QueryTerm::Clone() const {
  return std::make_unique<QueryTerm>(kind, name, values);
}

std::string QueryTerm::getQuery() const {
  switch (kind) {
    case kQueryEqual:
      return name + " = " + Value(0);
    case kQueryLessEqual:
      return name + " <= " + Value(0);
    case kQueryGreaterEqual:
      return name + " >= " + Value(0);
    case kQueryLike:
      return name + " LIKE " + Value(0);
    case kQueryBetween:
      return name + " BETWEEN " + Value(0) + " AND " + Value(1);
    default:
      throw UserQueryParserException(kQueryInternalGetQuery);
  }
}

bool QueryTerm::pullQuery(QueryEvent* event) const {
  if (event == nullptr) throw UserQueryParserException(kQueryInternalPullQuery);
  return event->Matches(Value(0));
}

// Group.

std::string QueryGroup::fieldName() const {
  // A group's field name is that of its first child, found by descending through first children
  // down to a term.
  if (children.empty()) throw UserQueryParserException(kQueryInternalFieldName);
  return children.front()->fieldName();
}

std::unique_ptr<QueryNode> QueryGroup::Clone() const {
  auto copy = std::make_unique<QueryGroup>(op);
  for (const auto& child : children) copy->Append(child->Clone());
  return copy;
}

std::string QueryGroup::getQuery() const {
  const char* separator = op == kQueryAnd ? " AND " : " OR ";
  std::string text;
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0) text += separator;
    text += children[i]->getQuery();
  }
  // An empty group prints as an empty string, and any other group prints in brackets: OR over cat
  // and dog gives "(cat = cat OR dog = dog)".
  return text.empty() ? text : "(" + text + ")";
}

// Only the first OR child is expanded here: AND(a, OR(b, c), d) becomes OR(AND(b, a, d), AND(c, a,
// d)), with the alternative first and the other children in their order. The recursion at the end
// then expands any further OR child inside each new AND. An OR group returns at once and leaves
// its children as they are.
void QueryGroup::Distribute() {
  if (op != kQueryAnd) return;
  size_t orIndex = 0;
  while (orIndex < children.size() &&
         !(children[orIndex]->IsGroup() &&
           static_cast<const QueryGroup&>(*children[orIndex]).Operator() == kQueryOr)) {
    ++orIndex;
  }
  if (orIndex == children.size()) return;

  // Build the whole new list before touching the old one, so that a failed
  // allocation leaves this group as it was.
  const auto& alternatives = static_cast<const QueryGroup&>(*children[orIndex]).Children();
  std::vector<std::unique_ptr<QueryNode>> distributed;
  for (const auto& alternative : alternatives) {
    auto conjunction = std::make_unique<QueryGroup>(kQueryAnd);
    conjunction->Append(alternative->Clone());
    for (size_t i = 0; i < children.size(); ++i) {
      if (i != orIndex) conjunction->Append(children[i]->Clone());
    }
    distributed.push_back(std::move(conjunction));
  }
  // The old children, including the OR group whose alternatives were read, are released only now.
  // An OR child with no alternatives leaves this group empty, and an empty group evaluates to
  // false.
  children = std::move(distributed);
  op = kQueryOr;
  for (auto& child : children) child->Distribute();
}

bool QueryGroup::pullQuery(QueryEvent* event) const {
  if (children.empty()) return false;
  bool result = children.front()->pullQuery(event);
  for (size_t i = 1; i < children.size(); ++i) {
    bool answer = children[i]->pullQuery(event);
    result = op == kQueryAnd ? (result && answer) : (result || answer);
  }
  return result;
}

// Parser.

char UserQueryParser::NextChar() {
  const auto length = static_cast<std::ptrdiff_t>(query.size());
  // At the end, kEnd is returned and position still advances by one, so the StepBack(1) that
  // follows a read puts position back at the end.
  if (position == length) {
    ++position;
    return kEnd;
  }
  if (position > length) return kEnd;
  return query[position++];
}

void UserQueryParser::SkipSpaces() {
  char c;
  do {
    c = NextChar();
  } while (c != kEnd && std::isspace(static_cast<unsigned char>(c)));
  StepBack(1);
}

std::string UserQueryParser::ReadWord() {
  SkipSpaces();
  std::string word;
  // Only a plain space or a bracket ends a word; other white space is skipped before a word but
  // kept inside one.
  for (char c = NextChar(); c != kEnd && c != ' ' && c != '(' && c != ')'; c = NextChar()) {
    word.push_back(c);
  }
  // Gives back the character that ended the word, so a bracket is still there to be read.
  StepBack(1);
  return word;
}

bool UserQueryParser::ExpectBracket(bool open, bool optional) {
  SkipSpaces();
  if (NextChar() == (open ? '(' : ')')) return true;
  if (optional) {
    StepBack(1);
    return false;
  }
  throw UserQueryParserException(open ? kQueryOpenBracketExpected : kQueryCloseBracketExpected);
}

std::unique_ptr<QueryNode> UserQueryParser::ParseTerm(int depth) {
  if (ExpectBracket(true, true)) {
    // 200 nested brackets parse; the 201st, met at depth 200, is a syntax error before any deeper
    // call is made.
    if (depth >= kMaxNesting) throw UserQueryParserException(kQuerySyntaxError);
    // The sub-expression is released by its owner if the bracket is missing.
    std::unique_ptr<QueryNode> inner = ParseExpression(depth + 1);
    ExpectBracket(false, false);
    return inner;
  }
  std::string word = ReadWord();
  // With no word here (end of text, or a ")"), there is no term, and the loop in ParseExpression
  // then ends the level.
  if (word.empty()) return nullptr;
  return std::make_unique<QueryTerm>(kQueryEqual, word, std::vector<std::string>{word});
}

std::unique_ptr<QueryNode> UserQueryParser::ParseExpression(int depth) {
  std::unique_ptr<QueryNode> first = ParseTerm(depth);
  if (!first) return nullptr;

  std::string word = LowerAscii(ReadWord());
  int op = kQueryAnd;
  if (word == "or") {
    op = kQueryOr;
  } else if (word != "and") {
    // The word is not a connective, so it is given back to be read as the next term. ReadWord left
    // position just after the word, so stepping back by its length lands on its first character.
    StepBack(static_cast<std::ptrdiff_t>(word.size()));
  }
  auto group = std::make_unique<QueryGroup>(op);
  group->Append(std::move(first));

  for (;;) {
    // "cat or dog and bird" takes OR from the first connective, then this loop consumes and
    // ignores "and", giving OR(cat, dog, bird).
    if (std::unique_ptr<QueryNode> term = ParseTerm(depth)) group->Append(std::move(term));
    word = ReadWord();
    if (word.empty()) break;
    word = LowerAscii(std::move(word));
    if (word != "and" && word != "or") StepBack(static_cast<std::ptrdiff_t>(word.size()));
  }
  return group;
}

std::unique_ptr<QueryNode> UserQueryParser::Parse(const std::string& text) {
  query = text;
  position = 0;
  std::unique_ptr<QueryNode> root = ParseExpression(0);
  SkipSpaces();
  // Text left over, such as the ")" in "cat)", is a syntax error, and the tree built so far is
  // released with root.
  if (NextChar() != kEnd) throw UserQueryParserException(kQuerySyntaxError);
  return root;
}

bool UserQueryParser::Evaluate(const std::string& text, QueryEvent* event) {
  std::unique_ptr<QueryNode> root = Parse(text);
  // Text without any word matches every page.
  if (!root) return true;
  return root->pullQuery(event);
}

}  // namespace qb
