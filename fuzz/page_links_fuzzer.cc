// The links of a page and where they lead, over any bytes, as Order by
// Links reads the author's pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/engine/link_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  qb::PageLinks links = qb::ReadPageLinks(html);
  if (links.next) links.links.push_back(*links.next);
  for (const std::string& href : links.links) {
    for (const char* page : {"index.html", "guide\\deep\\page.html"}) {
      std::optional<std::string> name = qb::ResolveLink(page, href);
      if (!name) continue;
      // An entry name: "\" between folders, never "/", and no "." or ".."
      // segment left to resolve.
      if (name->find('/') != std::string::npos) __builtin_trap();
      std::string wrapped = "\\" + *name + "\\";
      if (wrapped.find("\\.\\") != std::string::npos ||
          wrapped.find("\\..\\") != std::string::npos) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
