// Page text for the full-text search: the plain text of an HTML page and its
// title, as pure functions over the page's bytes. They know comments, tags,
// double-quoted attribute values and seven entities, and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The page with comments and tags removed and the entities &lt; &gt; &nbsp;
// &trade; &reg; &quot; &amp; replaced, each once and in that order (so
// "&amp;lt;" gives "&lt;"). A comment becomes one space, a tag nothing; a "<"
// followed by a space or at the very end is text, and a tag that is never
// closed keeps the rest of the page. Whitespace is kept as it is. Never fails.
std::string ExtractPageText(std::string_view html);

// The text between the first "<title>" and the first "</title>" (tag names
// in any case), kept as written: not trimmed, entities not decoded. Empty
// when "</title>" comes before the end of "<title>"; nullopt when either is
// missing.
std::optional<std::string> ExtractPageTitle(std::string_view html);

}  // namespace qb
