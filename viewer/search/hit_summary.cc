#include "viewer/search/hit_summary.h"

#include <glib.h>

#include <algorithm>
#include <unordered_set>

#include "common/platform/glib_ptr.h"
#include "viewer/search/matchers.h"
#include "viewer/search/text_case.h"

namespace qb {

namespace {

// Context before the first hit, in characters, before the cut moves on to
// the next word boundary.
constexpr size_t kLeadCharacters = 30;
constexpr char kEllipsis[] = "\xE2\x80\xA6";

struct Hit {
  size_t start;
  size_t end;
};

// Hears every word of the tree: pullQuery asks about each one in turn.
class WordCollector : public QueryEvent {
 public:
  bool Matches(const std::string& word) override {
    if (seen.insert(word).second) words.push_back(word);
    return false;
  }
  std::vector<std::string> words;

 private:
  std::unordered_set<std::string> seen;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

std::vector<Hit> FindHits(std::string_view searched, const std::vector<std::string>& words,
                          bool wholeWords) {
  std::vector<Hit> hits;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    size_t pos = FindText(searched, word, 0);
    while (pos != std::string_view::npos) {
      if (!wholeWords || WholeWordAt(searched, pos, word.size())) {
        hits.push_back({pos, pos + word.size()});
        pos = FindText(searched, word, pos + word.size());
      } else {
        pos = FindText(searched, word, pos + 1);
      }
    }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return hits;
}

// From offset, count characters forward (count > 0) in text; stops at the
// end.
size_t Forward(std::string_view text, size_t offset, size_t count) {
  while (offset < text.size() && count > 0) {
    ++offset;
    while (offset < text.size() && !StartsCharacter(text[offset])) ++offset;
    --count;
  }
  return offset;
}

size_t Backward(std::string_view text, size_t offset, size_t count) {
  while (offset > 0 && count > 0) {
    --offset;
    while (offset > 0 && !StartsCharacter(text[offset])) --offset;
    --count;
  }
  return offset;
}

// The offsets of searched (ascending) as offsets of text, which searched is
// LowerText of: each to the start of the character whose lowered bytes
// hold it.
std::vector<size_t> ToOriginal(std::string_view text, const std::vector<size_t>& offsets) {
  std::vector<size_t> mapped;
  mapped.reserve(offsets.size());
  size_t pos = 0;
  size_t low = 0;
  for (size_t target : offsets) {
    while (pos < text.size()) {
      char buffer[6];
      size_t length = 0;
      size_t next = LowerCharacterAt(text, pos, buffer, &length);
      if (low + length > target) break;
      low += length;
      pos = next;
    }
    mapped.push_back(pos);
  }
  return mapped;
}

// Builds the parts: runs of white space become one space, none at either
// end of the line, and every part is valid UTF-8.
class SnippetBuilder {
 public:
  void Add(std::string_view piece, bool marked) {
    std::string collapsed;
    for (char c : piece) {
      if (IsSpace(c)) {
        pendingSpace = started;
        continue;
      }
      if (pendingSpace) {
        // A space between a plain part and a hit belongs to the plain one.
        if (marked && collapsed.empty()) {
          AppendToLast(" ");
        } else {
          collapsed.push_back(' ');
        }
        pendingSpace = false;
      }
      collapsed.push_back(c);
      started = true;
    }
    if (collapsed.empty()) return;
    GCharPtr valid(g_utf8_make_valid(collapsed.data(), static_cast<gssize>(collapsed.size())));
    if (!parts.empty() && parts.back().marked == marked) {
      parts.back().text += valid.get();
    } else {
      parts.push_back({valid.get(), marked});
    }
  }
  std::vector<SnippetPart> parts;

 private:
  void AppendToLast(const char* text) {
    if (parts.empty() || parts.back().marked) {
      parts.push_back({text, false});
    } else {
      parts.back().text += text;
    }
  }
  bool started = false;
  bool pendingSpace = false;
};

}  // namespace

std::vector<std::string> QueryWords(const QueryNode* root) {
  WordCollector collector;
  if (root != nullptr) root->pullQuery(&collector);
  return collector.words;
}

HitSummary SummariseHits(std::string_view text, std::string_view searched, bool lowered,
                         const std::vector<std::string>& words, bool wholeWords) {
  HitSummary summary;
  std::vector<Hit> hits = FindHits(searched, words, wholeWords);
  summary.hits = hits.size();

  // The window, in searched: from a little before the first hit to about
  // kSnippetCharacters on, cut where white space stands.
  size_t first = hits.empty() ? 0 : hits.front().start;
  size_t firstEnd = hits.empty() ? 0 : hits.front().end;
  size_t start = Backward(searched, first, kLeadCharacters);
  if (start > 0) {
    size_t cut = start;
    while (cut < first && !IsSpace(searched[cut])) ++cut;
    if (cut < first) start = cut;
  }
  size_t end = Forward(searched, start, kSnippetCharacters);
  if (end < firstEnd) end = firstEnd;
  if (end < searched.size()) {
    size_t cut = end;
    while (cut > firstEnd && !IsSpace(searched[cut])) --cut;
    if (cut > firstEnd) end = cut;
  }

  // The window and the hits inside it, in text.
  std::vector<Hit> inside;
  std::vector<size_t> offsets = {start, end};
  for (const Hit& hit : hits) {
    if (hit.start >= end) break;
    if (hit.end <= start) continue;
    inside.push_back({std::max(hit.start, start), std::min(hit.end, end)});
    offsets.push_back(inside.back().start);
    offsets.push_back(inside.back().end);
  }
  std::vector<size_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<size_t> mapped = lowered ? ToOriginal(text, sorted) : sorted;
  auto toText = [&](size_t offset) {
    if (!lowered) return offset;
    return mapped[std::lower_bound(sorted.begin(), sorted.end(), offset) - sorted.begin()];
  };

  SnippetBuilder builder;
  size_t textStart = toText(start);
  size_t textEnd = std::max(textStart, toText(end));
  if (textStart > 0) builder.Add(kEllipsis, false);
  size_t at = textStart;
  for (const Hit& hit : inside) {
    size_t hitStart = std::max(at, toText(hit.start));
    size_t hitEnd = std::max(hitStart, toText(hit.end));
    builder.Add(text.substr(at, hitStart - at), false);
    builder.Add(text.substr(hitStart, hitEnd - hitStart), true);
    at = hitEnd;
  }
  builder.Add(text.substr(at, textEnd - at), false);
  if (textEnd < text.size()) {
    builder.Add(" ", false);
    builder.Add(kEllipsis, false);
  }
  summary.snippet = std::move(builder.parts);
  return summary;
}

std::string SnippetWithBrackets(const std::vector<SnippetPart>& snippet) {
  std::string line;
  for (const SnippetPart& part : snippet) {
    line += part.marked ? "[" + part.text + "]" : part.text;
  }
  return line;
}

}  // namespace qb
