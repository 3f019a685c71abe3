#include "viewer/search/page_text.h"

#include <cstring>

#include "viewer/search/html_references.h"
#include "viewer/search/matchers.h"

namespace qb {

namespace {

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentClose = "-->";

// Three names keep the plain text that the search has always given them,
// so that queries for "(TM)" or words joined by a no-break space still
// find their pages. Every other reference reads as the browser shows it.
struct PlainName {
  std::string_view name;
  std::string_view text;
};
constexpr PlainName kPlainNames[] = {{"nbsp", " "}, {"trade", "(TM)"}, {"reg", "(R)"}};

// Comments go first, before tags are looked at, so a comment inside an
// attribute value is removed too. Each comment becomes one space; the search
// for "-->" starts at the comment's "<", so "<!-->" is a whole comment. A
// comment without an end leaves the rest of the text unchanged.
//
// Replacing a comment never forms a new "<!--" before the inserted space, so
// one scan from left to right equals starting over after every comment.
std::string RemoveComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t open = FindText(text, kCommentOpen, pos);
    if (open == std::string_view::npos) break;
    size_t close = FindText(text, kCommentClose, open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    out.push_back(' ');
    pos = close + kCommentClose.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Tags are removed without a separator. A '"' toggles quoting only inside a
// tag, and a quoted ">" does not end the tag. A "<" followed by a space, or
// as the last character, is text; a second "<" inside a tag does not move
// the tag's start. A tag that never ends stays in the text, "<" included.
//
// Removing a tag from the output instead of the input gives the same text as
// deleting it in place and scanning on from the tag's start.
std::string RemoveTags(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  bool inTag = false;
  bool inQuotes = false;
  size_t tagStart = 0;
  const char* p = begin;
  while (p < end) {
    // Copy the run up to the next byte that can change the state: outside a
    // tag only "<"; inside quotes only '"'; elsewhere in a tag '"' and ">"
    // (a "<" there changes nothing).
    const char* next;
    if (!inTag || inQuotes) {
      next = static_cast<const char*>(std::memchr(p, inTag ? '"' : '<', end - p));
      if (next == nullptr) next = end;
    } else {
      next = p;
      while (next < end && *next != '"' && *next != '>') ++next;
    }
    out.append(p, next);
    if (next == end) break;
    const char c = *next;
    p = next + 1;
    if (c == '"') {
      inQuotes = !inQuotes;
      out.push_back(c);
    } else if (c == '<') {
      if (p < end && *p != ' ') {
        tagStart = out.size();
        inTag = true;
      }
      out.push_back(c);
    } else {  // ">" ending the tag
      out.resize(tagStart);
      inTag = false;
    }
  }
  return out;
}

// One pass from left to right: the text a reference gives is never read
// again, so "&amp;lt;" gives "&lt;".
std::string DecodeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) break;
    out.append(text, pos, amp - pos);
    CharacterReference reference = MatchCharacterReference(text.substr(amp));
    if (reference.length == 0) {
      out.push_back('&');
      pos = amp + 1;
      continue;
    }
    std::string_view decoded = reference.text;
    for (const PlainName& plain : kPlainNames) {
      if (reference.name == plain.name) decoded = plain.text;
    }
    out.append(decoded);
    pos = amp + reference.length;
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first place where needle (lower case ASCII) occurs in text with ASCII
// letters compared without case. Tag names are ASCII, and comparing in
// place keeps every position a position of the page itself.
size_t FindAsciiNoCase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  const size_t last = text.size() - needle.size();
  for (size_t pos = 0; pos <= last; ++pos) {
    const void* hit = std::memchr(text.data() + pos, needle[0], last - pos + 1);
    if (hit == nullptr) return std::string_view::npos;
    pos = static_cast<const char*>(hit) - text.data();
    size_t i = 1;
    while (i < needle.size() && AsciiLower(text[pos + i]) == needle[i]) ++i;
    if (i == needle.size()) return pos;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ExtractPageText(std::string_view html) {
  return DecodeReferences(RemoveTags(RemoveComments(html)));
}

std::optional<std::string> ExtractPageTitle(std::string_view html) {
  constexpr std::string_view kOpen = "<title>";
  size_t open = FindAsciiNoCase(html, kOpen);
  size_t close = FindAsciiNoCase(html, "</title>");
  if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
  size_t start = open + kOpen.size();
  if (close < start) return std::string();
  return DecodeReferences(html.substr(start, close - start));
}

}  // namespace qb
