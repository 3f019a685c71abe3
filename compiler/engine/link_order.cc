/*
 * Works out the order a reader meets the book's pages by following its links from the home page,
 * and moves the page entries into that order. ReadPageLinks runs a small tag scanner over a page's
 * HTML and collects its anchor targets and declared successor. ResolveLink turns each target into
 * an entry name relative to the linking page. OrderByLinks reads each page at most once, caching
 * its resolved targets by file index. It then walks from entry 0 depth first, placing each
 * successor chain before following the links of that chain's pages. Only at the end is
 * project.files rebuilt, so indices and name keys stay valid throughout.
 */
#include "compiler/engine/link_order.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/platform/file.h"
#include "common/platform/lower_name.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/entry_name.h"
#include "viewer/search/html_references.h"

namespace qb {

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// prefix must already be lower case, since only the text side is lowered: "SCRIPT" matches
// "script". The caller must keep at within text.size(), because the size check subtracts at from
// it.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The position of the first "</name" (any case) at or after from, or the
// end of text.
size_t FindEndTag(std::string_view text, size_t from, std::string_view name) {
  for (size_t at = text.find("</", from); at != std::string_view::npos;
       at = text.find("</", at + 2)) {
    if (StartsWithNoCase(text, at + 2, name)) return at;
  }
  return text.size();
}

// An "&" that MatchCharacterReference does not recognise (length 0) is copied as it stands, so
// "a&b" stays "a&b".
std::string DecodeReferences(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      CharacterReference reference = MatchCharacterReference(value.substr(i));
      if (reference.length > 0) {
        out += reference.text;
        i += reference.length;
        continue;
      }
    }
    out += value[i++];
  }
  return out;
}

// Splits rel on ASCII blanks and looks for a token that is exactly "next" in any case: "prev Next"
// gives true, "nextpage" gives false.
bool HasNextToken(const std::string& rel) {
  size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && IsAsciiSpace(rel[i])) ++i;
    size_t start = i;
    while (i < rel.size() && !IsAsciiSpace(rel[i])) ++i;
    if (i - start == 4 && StartsWithNoCase(rel, start, "next")) return true;
  }
  return false;
}

// Filled by ReadTag; hasHref tells an empty href="" apart from a tag with no href at all.
struct Tag {
  std::string name;  // lower case
  std::string href;
  std::string rel;
  bool hasHref = false;
};

// Reads the tag whose name starts at text[at]; returns the position after
// its ">" (or the end of text).
size_t ReadTag(std::string_view text, size_t at, Tag* tag) {
  size_t i = at;
  while (i < text.size() && !IsAsciiSpace(text[i]) && text[i] != '>' && text[i] != '/') {
    tag->name += AsciiLower(text[i++]);
  }
  while (i < text.size() && text[i] != '>') {
    if (IsAsciiSpace(text[i]) || text[i] == '/') {
      ++i;
      continue;
    }
    std::string name;
    while (i < text.size() && !IsAsciiSpace(text[i]) && text[i] != '=' && text[i] != '>' &&
           text[i] != '/') {
      name += AsciiLower(text[i++]);
    }
    if (name.empty()) {
      ++i;  // a stray "=" or quote
      continue;
    }
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    std::string_view value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsAsciiSpace(text[i])) ++i;
      // A quoted value runs to the matching quote and may hold ">" or blanks. An unclosed quote
      // takes the rest of the text.
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        char quote = text[i++];
        size_t end = text.find(quote, i);
        if (end == std::string_view::npos) end = text.size();
        value = text.substr(i, end - i);
        i = end < text.size() ? end + 1 : end;
      } else {
        size_t start = i;
        while (i < text.size() && !IsAsciiSpace(text[i]) && text[i] != '>') ++i;
        value = text.substr(start, i - start);
      }
    }
    // The first of two attributes of one name counts, as in a browser.
    if (name == "href" && !tag->hasHref) {
      tag->href = DecodeReferences(value);
      tag->hasHref = true;
    } else if (name == "rel" && tag->rel.empty()) {
      tag->rel = DecodeReferences(value);
    }
  }
  return i < text.size() ? i + 1 : i;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%41" becomes "A". A "%" not followed by two hex digits, as in "%4G", is copied as written.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsHtmlPageName(const std::string& name) {
  std::string extension = LowerName(FileExtension(LeafName(name)));
  return extension == "htm" || extension == "html" || extension == "xhtml" || extension == "shtml";
}

}  // namespace

// A "<" not followed by a letter is stepped over one character at a time; this covers "</a>",
// "<!DOCTYPE" and a lone "<". An unclosed comment ends the scan.
PageLinks ReadPageLinks(std::string_view html) {
  PageLinks found;
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 >= html.size() || !IsAsciiLetter(html[i + 1])) {
      ++i;
      continue;
    }
    Tag tag;
    i = ReadTag(html, i + 1, &tag);
    if (tag.name == "script" || tag.name == "style") {
      // Jumps to the matching end tag, so markup inside scripts and styles is never read. That end
      // tag is then skipped because "/" is not a letter.
      i = FindEndTag(html, i, tag.name);
      continue;
    }
    bool anchor = tag.name == "a" || tag.name == "area";
    if (!anchor && tag.name != "link") continue;
    if (!tag.hasHref) continue;
    // The first rel="next" wins, whether it sits on an a, area or link tag. Only a and area add to
    // links, so <link rel="next"> supplies a successor and nothing else.
    if (!found.next && HasNextToken(tag.rel)) found.next = tag.href;
    if (anchor) found.links.push_back(std::move(tag.href));
  }
  return found;
}

std::optional<std::string> ResolveLink(const std::string& page_name, std::string_view href) {
  // Browsers drop the blanks around a link and the tabs and line breaks in it.
  std::string text;
  for (char c : href) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  // Leading and trailing spaces and form feeds are trimmed after tabs and line breaks are removed.
  // An all-blank href leads nowhere.
  size_t first = text.find_first_not_of(" \f");
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \f") - first + 1);
  // "#top" and "?q=1" leave nothing behind, so they resolve to no target.
  size_t cut = text.find_first_of("?#");
  if (cut != std::string::npos) text.resize(cut);
  if (text.empty()) return std::nullopt;
  // A scheme ("http:", "mailto:", "javascript:") leads out of the book.
  size_t colon = text.find(':');
  // A scheme is a colon that comes before any slash, in text starting with a letter. "mailto:x"
  // leads out, while "a/b:c" and "1:x" are kept.
  if (colon != std::string::npos && IsAsciiLetter(text[0]) && text.find_first_of("/\\") > colon) {
    return std::nullopt;
  }
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  if (text.compare(0, 2, "//") == 0) return std::nullopt;

  std::vector<std::string> segments;
  // A relative link starts from the linking page's folders, that is, every part before its last
  // "\": "guide\intro.htm" gives ["guide"]. A link starting with "/" starts from the book's top.
  if (text[0] != '/') {
    size_t start = 0;
    for (size_t sep = page_name.find('\\'); sep != std::string::npos;
         sep = page_name.find('\\', start)) {
      segments.push_back(page_name.substr(start, sep - start));
      start = sep + 1;
    }
  }
  // Decoding happens before the split, so "%2F" separates segments just as "/" does.
  std::string decoded = PercentDecoded(text);
  size_t start = decoded[0] == '/' ? 1 : 0;
  while (true) {
    size_t sep = decoded.find('/', start);
    std::string segment =
        decoded.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    bool last = sep == std::string::npos;
    // Trace for page "guide\a.htm" and href "../b.htm": ["guide"], then [], then ["b.htm"], giving
    // "b.htm". A final ".." or "." pushes an empty segment, so "sub/.." yields "\", a folder name.
    if (segment == "..") {
      // Above the top folder a browser stays at the top.
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      // Empty segments from "a//b", or from a trailing "/", are kept, so "dir/" resolves to
      // "dir\".
      segments.push_back(segment);
    }
    if (last) break;
    start = sep + 1;
  }
  std::string name;
  for (size_t s = 0; s < segments.size(); ++s) {
    if (s > 0) name += '\\';
    name += segments[s];
  }
  return name;
}

bool OrderByLinks(EBookProject& project) {
  PieceList& files = project.files;
  auto is_page = [](const CPieceElem& piece) {
    return piece.included != 0 && piece.inSequence != 0;
  };
  // With no files, or with an entry 0 that is not a page, there is no start to walk from and
  // nothing is moved.
  if (files.empty() || !is_page(*files[0])) return false;

  // The keys are views into files[i]->name. They stay valid because files is untouched until the
  // reorder at the end. Of two equal names, emplace keeps the first index.
  std::unordered_map<std::string_view, size_t, NameHash, SameName> by_name;
  for (size_t i = 0; i < files.size(); ++i) {
    if (is_page(*files[i])) by_name.emplace(files[i]->name, i);
  }
  // A link to a folder ("guide/", "guide/.", "") leads to its default page.
  auto find_page = [&](const std::string& name) -> std::optional<size_t> {
    if (name.empty() || name.back() == '\\') {
      // Default names are tried in the order kDefaultPageNames lists them, and the first one
      // present wins.
      for (const char* page_name : kDefaultPageNames) {
        auto hit = by_name.find(name + page_name);
        if (hit != by_name.end()) return hit->second;
      }
      return std::nullopt;
    }
    auto hit = by_name.find(name);
    if (hit == by_name.end()) return std::nullopt;
    return hit->second;
  };

  // One cache slot per file index. The read flag keeps a page from being opened twice, even when
  // it has no links.
  struct Resolved {
    bool read = false;
    std::optional<size_t> next;
    std::vector<size_t> links;
  };
  std::vector<Resolved> resolved(files.size());
  auto read = [&](size_t page) -> const Resolved& {
    Resolved& entry = resolved[page];
    if (entry.read) return entry;
    entry.read = true;
    const std::string& name = files[page]->name;
    // Entries that are not HTML by extension are marked read but keep no successor and no links.
    if (!IsHtmlPageName(name)) return entry;
    std::string path = project.sourceFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    PageLinks page_links = ReadPageLinks(ReadFileStart(path + ShownName(name), kMaxLinkPageBytes));
    auto target = [&](const std::string& href) -> std::optional<size_t> {
      std::optional<std::string> target_name = ResolveLink(name, href);
      if (!target_name) return std::nullopt;
      std::optional<size_t> hit = find_page(*target_name);
      // A link back to the page itself is dropped, so it never counts as a successor or a link.
      if (hit && *hit == page) return std::nullopt;
      return hit;
    };
    if (page_links.next) entry.next = target(*page_links.next);
    for (const std::string& href : page_links.links) {
      if (std::optional<size_t> hit = target(href)) entry.links.push_back(*hit);
    }
    return entry;
  };

  std::vector<bool> placed(files.size(), false);
  std::vector<size_t> order;
  // A page reached for the first time brings the chain of successors it
  // starts; the links of each page of the chain are followed afterwards.
  struct Visit {
    std::vector<size_t> chain;
    size_t chainPos = 0;
    size_t linkPos = 0;
  };
  // Places page and then follows declared successors until there are none or a placed page is
  // reached. With a→b→c→a, order gains a, b, c and stops at a.
  auto start_chain = [&](size_t page) {
    Visit visit;
    for (std::optional<size_t> at = page; at && !placed[*at]; at = read(*at).next) {
      placed[*at] = true;
      order.push_back(*at);
      visit.chain.push_back(*at);
    }
    return visit;
  };
  // An explicit stack: a book may link thousands of pages deep.
  std::vector<Visit> stack;
  stack.push_back(start_chain(0));
  while (!stack.empty()) {
    Visit& visit = stack.back();
    if (visit.chainPos == visit.chain.size()) {
      stack.pop_back();
      continue;
    }
    // The reference stays valid while the stack grows, because resolved is never resized.
    const std::vector<size_t>& links = read(visit.chain[visit.chainPos]).links;
    if (visit.linkPos == links.size()) {
      ++visit.chainPos;
      visit.linkPos = 0;
      continue;
    }
    size_t target = links[visit.linkPos++];
    if (!placed[target]) stack.push_back(start_chain(target));  // visit is not used after this
  }

  for (size_t i = 0; i < files.size(); ++i) {
    // Entries never reached, including those outside the page sequence, keep their relative order
    // after the reached ones.
    if (!placed[i]) order.push_back(i);
  }
  bool changed = false;
  PieceList reordered;
  reordered.reserve(files.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // True as soon as any entry lands somewhere other than its old index.
    changed = changed || order[k] != k;
    reordered.push_back(std::move(files[order[k]]));
  }
  files = std::move(reordered);
  return changed;
}

}  // namespace qb
