// Page text for the full-text search: the plain text of an HTML page and its
// title, as pure functions over the page's bytes. They know comments, tags,
// double-quoted attribute values and character references, and nothing
// else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The page with comments and tags removed and its character references
// decoded to UTF-8 as a browser shows them (html_references.h), in one pass
// (so "&amp;lt;" gives "&lt;"); &nbsp; gives a space, &trade; "(TM)" and
// &reg; "(R)". A comment becomes one space, a tag nothing; a "<" followed by
// a space or at the very end is text, and a tag that is never closed keeps
// the rest of the page. Whitespace is kept as it is. Never fails.
std::string ExtractPageText(std::string_view html);

// The text between the first "<title>" and the first "</title>" (tag names
// in any case), not trimmed, its character references decoded as in the
// page text. Empty when "</title>" comes before the end of "<title>";
// nullopt when either is missing.
std::optional<std::string> ExtractPageTitle(std::string_view html);

}  // namespace qb
