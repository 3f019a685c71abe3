// The search text parser, and the tree it builds evaluated by both matchers.
// The input is the query, then a zero byte, then the text it is matched
// against.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "viewer/search/matchers.h"
#include "viewer/search/user_query_parser.h"

namespace {

// Answers as the substring matcher must, so that every answer is checked.
class CheckedMatcher : public qb::QueryEvent {
 public:
  explicit CheckedMatcher(std::string_view text) : text_(text), substring_(text), whole_(text) {}
  bool Matches(const std::string& word) override {
    bool found = substring_.Matches(word);
    bool whole = whole_.Matches(word);
    if (found != (text_.find(word) != std::string_view::npos)) __builtin_trap();
    if (whole && !found) __builtin_trap();  // a whole word is also a substring
    return found;
  }

 private:
  std::string_view text_;
  qb::SubstringMatcher substring_;
  qb::WholeWordMatcher whole_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* chars = reinterpret_cast<const char*>(data);
  const void* split = std::memchr(data, 0, size);
  size_t query_size = split ? static_cast<const uint8_t*>(split) - data : size;
  std::string query(chars, query_size);
  std::string_view text =
      split ? std::string_view(chars + query_size + 1, size - query_size - 1) : std::string_view();
  qb::UserQueryParser parser;
  try {
    std::unique_ptr<qb::QueryNode> tree = parser.Parse(query);
    if (!tree) return 0;
    std::unique_ptr<qb::QueryNode> copy = tree->Clone();
    if (copy->getQuery() != tree->getQuery()) __builtin_trap();
    CheckedMatcher matcher(text);
    bool first = tree->pullQuery(&matcher);
    if (copy->pullQuery(&matcher) != first) __builtin_trap();
    if (parser.Evaluate(query, &matcher) != first) __builtin_trap();
  } catch (const qb::UserQueryParserException& e) {
    char buffer[16];
    e.GetErrorMessage(buffer, sizeof buffer);
    if (e.Message().empty()) __builtin_trap();
  }
  return 0;
}
