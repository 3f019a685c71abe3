// The reading order that follows the links, and the start values a
// documentation tree gets: which files are pages, which are searched, the
// title.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "compiler/engine/ebook_project.h"
#include "compiler/engine/entry_name.h"
#include "compiler/engine/home_page_title.h"
#include "compiler/engine/link_order.h"
#include "tests/support/sphinx_tree.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

std::vector<std::string> SequenceOf(const EBookProject& project) {
  std::vector<std::string> names;
  for (const auto& piece : project.files) {
    if (piece->inSequence != 0 && piece->included != 0) names.push_back(ShownName(piece->name));
  }
  return names;
}

std::set<std::string> SearchedIn(const EBookProject& project) {
  std::set<std::string> names;
  for (const auto& piece : project.files) {
    if (piece->searchable != 0) names.insert(ShownName(piece->name));
  }
  return names;
}

TEST(PageLinksTest, LinksInDocumentOrderAndTheDeclaredSuccessor) {
  PageLinks links = ReadPageLinks(
      "<html><head><LINK REL='prev' href=a.html><link rel=\"stylesheet next\" href=\"n.html\">"
      "<link rel=next href=later.html><style>a{} <a href=style.html></style></head>"
      "<body><!-- <a href=\"comment.html\"> --><a name=top>x</a>"
      "<A class=x HREF = \"one.html?q=1&amp;r=2#s\">1</A><area shape=rect href='two.html'>"
      "<script>var s = '<a href=\"script.html\">';</script><a href=three.html>3</a>"
      "<a rel=\"next\" href=\"anchor-next.html\">n</a><a href=\"last.html\"");
  EXPECT_EQ(links.links, (std::vector<std::string>{"one.html?q=1&r=2#s", "two.html", "three.html",
                                                   "anchor-next.html", "last.html"}));
  ASSERT_TRUE(links.next.has_value());
  EXPECT_EQ(*links.next, "n.html");  // the first successor declared
  EXPECT_FALSE(ReadPageLinks("<p>no links</p><a").next.has_value());
}

TEST(PageLinksTest, LinksResolveToEntryNames) {
  struct Case {
    const char* page;
    const char* href;
    const char* entry;  // nullptr: no entry of the book
  };
  const Case cases[] = {
      {"index.html", "guide/a.html", "guide\\a.html"},
      {"guide\\a.html", "b.html#part", "guide\\b.html"},
      {"guide\\a.html", "../api/./c.html?x=1", "api\\c.html"},
      {"guide\\a.html", "/top.html", "top.html"},
      {"guide\\a.html", "../../../top.html", "top.html"},  // a browser stays at the top
      {"index.html", " caf%C3%A9.html\n", "caf\xC3\xA9.html"},
      {"index.html", "sub/", "sub\\"},  // a folder: its default page is looked for
      {"index.html", "sub\\x.html", "sub\\x.html"},
      {"index.html", "#top", nullptr},
      {"index.html", "", nullptr},
      {"index.html", "?q", nullptr},
      {"index.html", "https://example.org/a.html", nullptr},
      {"index.html", "mailto:a@b.c", nullptr},
      {"index.html", "javascript:void(0)", nullptr},
      {"index.html", "//example.org/a.html", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> entry = ResolveLink(c.page, c.href);
    if (c.entry == nullptr) {
      EXPECT_FALSE(entry.has_value()) << c.href << " -> " << entry.value_or("");
    } else {
      EXPECT_EQ(entry.value_or("(none)"), c.entry) << c.page << " " << c.href;
    }
  }
}

class LinkOrderTest : public ::testing::Test {
 protected:
  void Scan() {
    project_.sourceFolder = dir_.path();
    project_.ScanSourceFolder(dir_.path());
  }
  void Write(const std::string& name, const std::string& body) {
    test::WriteFileText(dir_.File(name), "<html><head><title>" + name + "</title></head><body>" +
                                             body + "</body></html>");
  }

  test::TempDir dir_;
  EBookProject project_;
};

// A generated Sphinx tree through the scan's start values and Order by
// Links: only pages in the sequence, only pages and text searched, and the
// contents' chain first.
TEST_F(LinkOrderTest, SphinxTreeGetsPagesOnlyAndTheContentsOrder) {
  test::WriteSphinxTree(dir_.path());
  Scan();
  std::vector<std::string> expected = test::SphinxReadingOrder();
  std::vector<std::string> sequence = SequenceOf(project_);
  EXPECT_EQ(sequence.front(), "index.html");
  EXPECT_EQ(std::set<std::string>(sequence.begin(), sequence.end()),
            std::set<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(SearchedIn(project_), std::set<std::string>(expected.begin(), expected.end()));
  // The style sheets, scripts and pictures are in the book all the same.
  for (const std::string& resource : test::SphinxResources()) {
    auto found = std::find_if(project_.files.begin(), project_.files.end(), [&](const auto& piece) {
      return ShownName(piece->name) == resource;
    });
    ASSERT_NE(found, project_.files.end()) << resource;
    EXPECT_EQ((*found)->included, 1) << resource;
  }

  EXPECT_EQ(HomePageTitle(project_).value_or(""), test::kSphinxTitleShown);

  size_t files = project_.files.size();
  OrderByLinks(project_);
  EXPECT_EQ(SequenceOf(project_), expected);
  EXPECT_EQ(project_.files.size(), files);
  // Already in that order: nothing changes.
  EXPECT_FALSE(OrderByLinks(project_));
  EXPECT_EQ(SequenceOf(project_), expected);
}

// Without declared successors the links are followed depth first in
// document order; a declared successor comes right after its page; pages
// out of the sequence are never reached through; a folder link reaches
// the folder's default page.
TEST_F(LinkOrderTest, LinksAreFollowedDepthFirstAndChainsKeptTogether) {
  Write("index.html",
        "<a href=\"b.html\">b</a><a href=\"a.html\">a</a><a href=\"hidden.html\">h</a>"
        "<a href=\"d/\">d</a>");
  Write("a.html", "<a href=\"a2.html\">a2</a>");
  Write("a2.html", "<a href=\"index.html\">home</a>");
  Write("b.html", "<link rel=\"next\" href=\"c.html\"><a href=\"b1.html\">b1</a>");
  Write("b1.html", "");
  Write("c.html", "");
  Write("hidden.html", "<a href=\"behind.html\">x</a>");
  Write("behind.html", "");
  Write("d/index.html", "");
  Write("unreached.html", "");
  Scan();
  for (auto& piece : project_.files) {
    if (piece->name == "hidden.html") piece->inSequence = 0;
  }
  OrderByLinks(project_);
  std::vector<std::string> sequence = SequenceOf(project_);
  ASSERT_EQ(sequence.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(sequence.begin(), sequence.begin() + 7),
            (std::vector<std::string>{"index.html", "b.html", "c.html", "b1.html", "a.html",
                                      "a2.html", "d/index.html"}));
  // The unreached keep the scan's order, which is the file system's.
  EXPECT_EQ(std::set<std::string>(sequence.begin() + 7, sequence.end()),
            (std::set<std::string>{"behind.html", "unreached.html"}));
}

TEST_F(LinkOrderTest, ABookWithoutAHomePageInTheSequenceKeepsItsOrder) {
  Write("index.html", "<a href=\"a.html\">a</a>");
  Write("a.html", "");
  Scan();
  project_.files[0]->inSequence = 0;
  std::vector<std::string> before = SequenceOf(project_);
  EXPECT_FALSE(OrderByLinks(project_));
  EXPECT_EQ(SequenceOf(project_), before);
}

}  // namespace
}  // namespace qb
