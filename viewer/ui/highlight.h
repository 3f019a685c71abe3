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

}  // namespace qb
