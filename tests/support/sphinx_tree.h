// A small documentation tree as Sphinx writes one: a home page whose
// contents list links the chapters, chapters that link their sections,
// every page of the contents declaring its successor with
// <link rel="next">, an index and a search page, the pages' sources as
// text under _sources/, style sheets and scripts under _static/, pictures
// under _images/, and two pages outside the contents: an appendix chain
// linked from the last page, and a page nothing links. The word "asyncio"
// is on one page (guide/config.html) and in every style sheet and script.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace qb::test {

// The home page's title as written, and as a reader sees it.
inline constexpr char kSphinxTitleWritten[] = "Pyrite &amp; Friends 2.1\n    documentation";
inline constexpr char kSphinxTitleShown[] = "Pyrite & Friends 2.1 documentation";

// The pages of the contents, in the contents' order ("/" between folders).
inline const std::vector<std::string>& SphinxContents() {
  static const std::vector<std::string> contents = {
      "index.html",        "start.html",     "guide/index.html", "guide/config.html",
      "guide/deploy.html", "api/index.html", "api/core.html"};
  return contents;
}

// Every page a reader reads (HTML and text), in the order the links give:
// the contents' chain first, then what the links of its pages reach, depth
// first in document order, then the page nothing links.
inline std::vector<std::string> SphinxReadingOrder() {
  std::vector<std::string> order = SphinxContents();
  for (const char* name :
       {"genindex.html", "search.html", "_sources/index.rst.txt", "_sources/start.rst.txt",
        "_sources/guide/index.rst.txt", "_sources/guide/config.rst.txt",
        "_sources/guide/deploy.rst.txt", "_sources/api/index.rst.txt", "appendix/a.html",
        "appendix/b.html", "_sources/api/core.rst.txt", "orphan.html"}) {
    order.push_back(name);
  }
  return order;
}

// Files that are no pages: style sheets, scripts, pictures, the search
// index and the inventory.
inline const std::vector<std::string>& SphinxResources() {
  static const std::vector<std::string> resources = {"_static/basic.css", "_static/searchtools.js",
                                                     "_static/jquery.js", "_images/diagram.png",
                                                     "searchindex.js",    "objects.inv"};
  return resources;
}

// Writes the tree into root.
inline void WriteSphinxTree(const std::string& root) {
  const std::vector<std::string>& contents = SphinxContents();
  auto up = [](const std::string& name) {
    return name.find('/') == std::string::npos ? std::string() : std::string("../");
  };
  auto page = [&](const std::string& name, const std::string& title, const std::string& head,
                  const std::string& body) {
    std::string r = up(name);
    WriteFileText(root + "/" + name,
                  "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + title +
                      "</title>\n<link rel=\"stylesheet\" href=\"" + r +
                      "_static/basic.css\" type=\"text/css\" />\n<script src=\"" + r +
                      "_static/jquery.js\"></script><script src=\"" + r +
                      "_static/searchtools.js\"></script>\n<link rel=\"index\" title=\"Index\" "
                      "href=\"" +
                      r + "genindex.html\" />\n<link rel=\"search\" href=\"" + r +
                      "search.html\" />\n" + head +
                      "</head><body>\n<div class=\"related\"><a href=\"" + r +
                      "genindex.html\" title=\"General Index\">index</a></div>\n" + body +
                      "\n</body></html>\n");
  };
  auto chain_links = [&](size_t i) {
    std::string r = up(contents[i]);
    std::string head;
    if (i + 1 < contents.size()) {
      head += "<link rel=\"next\" title=\"Next\" href=\"" + r + contents[i + 1] + "\" />\n";
    }
    if (i > 0)
      head += "<link rel=\"prev\" title=\"Previous\" href=\"" + r + contents[i - 1] + "\" />\n";
    return head;
  };
  auto show_source = [&](const std::string& name) {
    std::string source = name.substr(0, name.size() - 5) + ".rst.txt";
    WriteFileText(root + "/_sources/" + source, "Page source of " + name + "\n");
    return "<a href=\"" + up(name) + "_sources/" + source + "\" rel=\"nofollow\">Show Source</a>";
  };

  page("index.html", kSphinxTitleWritten, chain_links(0),
       "<h1>Pyrite</h1><!-- <a href=\"orphan.html\">not a link</a> -->\n"
       "<div class=\"toctree-wrapper\"><ul>\n"
       "<li><a class=\"reference internal\" href=\"start.html\">Getting started</a></li>\n"
       "<li><a class=\"reference internal\" href=\"guide/index.html\">Guide</a><ul>\n"
       "<li><a href=\"guide/config.html\">Configuration</a></li>\n"
       "<li><a href=\"guide/deploy.html#top\">Deployment</a></li></ul></li>\n"
       "<li><a class=\"reference internal\" href=\"api/index.html\">API</a><ul>\n"
       "<li><a href=\"./api/core.html\">Core</a></li></ul></li>\n"
       "</ul></div><img src=\"_images/diagram.png\" alt=\"\">\n"
       "<a href=\"https://example.org/pyrite\">Web site</a> <a href=\"mailto:a@b.c\">Mail</a>\n" +
           show_source("index.html"));
  page("start.html", "Getting started", chain_links(1),
       "<p>Install it.</p><a href=\"#install\">Install</a>" + show_source("start.html"));
  page("guide/index.html", "Guide", chain_links(2),
       "<ul><li><a href=\"config.html\">Configuration</a></li>"
       "<li><a href=\"deploy.html\">Deployment</a></li></ul>" +
           show_source("guide/index.html"));
  page("guide/config.html", "Configuration", chain_links(3),
       "<p>Settings for asyncio loops.</p>" + show_source("guide/config.html"));
  page("guide/deploy.html", "Deployment", chain_links(4),
       "<p>Servers.</p>" + show_source("guide/deploy.html"));
  page("api/index.html", "API", chain_links(5),
       "<ul><li><a href=\"core.html\">Core</a></li></ul>" + show_source("api/index.html"));
  page("api/core.html", "Core", chain_links(6),
       "<p>See also <a href=\"../appendix/a.html\">the appendix</a>.</p>" +
           show_source("api/core.html"));
  page("appendix/a.html", "Appendix A", "<link rel=\"next\" href=\"b.html\" />\n",
       "<p>Tables.</p>");
  page("appendix/b.html", "Appendix B", "", "<p>More tables.</p>");
  page("genindex.html", "Index", "",
       "<a href=\"index.html\">Pyrite</a> <a href=\"search.html\">Search</a> "
       "<a href=\"api/core.html#pyrite.core\">pyrite.core</a>");
  page("search.html", "Search", "",
       "<script>document.write('<a href=\"orphan.html\">x</a>');</script>"
       "<a href=\"index.html\">Pyrite</a>");
  page("orphan.html", "Orphan", "", "<p>Nothing links here.</p>");
  for (const std::string& name : SphinxResources()) {
    WriteFileText(root + "/" + name, "/* " + name + " asyncio */\n");
  }
}

}  // namespace qb::test
