// The reading order that follows the book's links: the order in which a
// reader meets the pages, starting at the home page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class EBookProject;

// What a page says about the pages after it: the targets of its links
// (<a href> and <area href>) in document order, and the successor it
// declares (<link rel="next"> or <a rel="next">), all as written (character
// references decoded). Comments and the contents of <script> and <style>
// are skipped.
struct PageLinks {
  std::vector<std::string> links;
  std::optional<std::string> next;
};
PageLinks ReadPageLinks(std::string_view html);

// The entry name (folders joined by "\") that href leads to from the page
// named page_name, or nothing for a link out of the book (a scheme such as
// http: or mailto:, a network path) or to the page itself ("#part", "").
// The query and fragment are dropped, percent escapes decoded, "." and ".."
// resolved (".." at the top stays at the top, as in a browser). A link to a
// folder gives its name followed by "\".
std::optional<std::string> ResolveLink(const std::string& page_name, std::string_view href);

// Puts the page-sequence entries of files (included, in the page sequence)
// in the order a reader meets them from the home page (entry 0): a page is
// followed by the chain of successors its pages declare; then the links of
// the pages of that chain are followed in document order, depth first, each
// reaching its own chain. Each page comes once; a link to a folder leads to
// its default page. Pages nothing reaches, and the entries outside the page
// sequence, follow in their present order. Only HTML pages (by extension)
// are read for links. Returns whether the order changed.
bool OrderByLinks(EBookProject& project);

// The largest page read for links; the rest of a larger page is not looked
// at.
constexpr size_t kMaxLinkPageBytes = 16 * 1024 * 1024;

}  // namespace qb
