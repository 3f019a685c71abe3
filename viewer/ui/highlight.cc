#include "viewer/ui/highlight.h"

namespace qb {

// Each text node is searched on its own, so a hit never spans two elements.
const char kHighlightFunction[] = R"js(
if (!text || !document.body) return 0;
const pattern = new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu');
const skipped = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'TITLE']);
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
  acceptNode(node) {
    return node.parentNode && !skipped.has(node.parentNode.nodeName)
        ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT;
  }
});
const nodes = [];
for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
let count = 0;
let first = null;
for (const node of nodes) {
  const value = node.nodeValue;
  let fragment = null;
  let last = 0;
  pattern.lastIndex = 0;
  for (let match = pattern.exec(value); match; match = pattern.exec(value)) {
    fragment = fragment || document.createDocumentFragment();
    fragment.appendChild(document.createTextNode(value.slice(last, match.index)));
    const font = document.createElement('font');
    font.setAttribute('color', 'white');
    font.setAttribute('style', 'background-color:darkblue');
    font.setAttribute('data-qb-hit', '');
    font.textContent = match[0];
    fragment.appendChild(font);
    first = first || font;
    last = match.index + match[0].length;
    ++count;
  }
  if (fragment) {
    fragment.appendChild(document.createTextNode(value.slice(last)));
    node.parentNode.replaceChild(fragment, node);
  }
}
if (first) first.scrollIntoView({block: 'center'});
return count;
)js";

}  // namespace qb

namespace qb {

// The marks are the highlight's own FONT elements, in document order.
const char kMarkHitFunction[] = R"js(
const marks = document.querySelectorAll('font[data-qb-hit]');
for (const mark of marks) {
  if (mark.hasAttribute('data-qb-current')) {
    mark.removeAttribute('data-qb-current');
    mark.setAttribute('color', 'white');
    mark.setAttribute('style', 'background-color:darkblue');
  }
}
if (marks.length == 0) {
  window.scrollTo(0, 0);
  return 0;
}
const index = index_ < 0 || index_ >= marks.length ? marks.length - 1 : index_;
const mark = marks[index];
mark.setAttribute('data-qb-current', '');
mark.setAttribute('color', 'black');
mark.setAttribute('style', 'background-color:orange;outline:2px solid orangered');
mark.scrollIntoView({block: 'center'});
return marks.length;
)js";

}  // namespace qb
