// Search-hit highlighting in a loaded page. The search (viewer/search) sets
// the request; the page view applies it after every page load until the
// next search starts.
#pragma once

#include <string>

namespace qb {

struct HighlightRequest {
  bool active = false;
  std::string text;
};

// The body of the function that the page view runs in the page (with the
// argument `text`): wraps every occurrence of text, compared without regard
// to case, in <FONT COLOR=white STYLE="background-color:darkblue">, scrolls
// the first into view and returns how many it marked. Script and style
// elements are left alone.
extern const char kHighlightFunction[];

// The body of the function (argument `index_`) that marks the hit with
// that index (0-based, in document order; past the end or negative: the
// last) apart from the others: black on orange with an outline, the others
// back to white on dark blue. It scrolls that hit into view (the top of the
// page when there is none) and returns how many hits the page has.
extern const char kMarkHitFunction[];

}  // namespace qb
