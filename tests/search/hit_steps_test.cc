#include "viewer/search/hit_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

// Plays keys against pages of known hit counts: each step that opens a
// page is followed by that page's marks being counted, as the viewer does.
std::vector<std::string> Play(const std::vector<int>& marks, const std::string& keys) {
  HitSteps steps;
  steps.Reset(marks.size());
  std::vector<std::string> seen;
  for (char key : keys) {
    HitSteps::Step step = key == 'n' ? steps.Next() : steps.Previous();
    if (step.openPage) steps.Marked(marks[step.row]);
    seen.push_back(std::to_string(steps.Row()) + ":" + std::to_string(steps.Hit()) +
                   (step.openPage ? "*" : ""));
  }
  return seen;
}

TEST(HitStepsTest, StepsThroughHitsAcrossPagesInListOrderAroundTheEnds) {
  using Seen = std::vector<std::string>;
  // Forward: every hit, the next page opened (*) after a page's last hit,
  // the first page again after the last one.
  EXPECT_EQ(Play({2, 1, 3}, "nnnnnnnn"),
            (Seen{"0:0*", "0:1", "1:0*", "2:0*", "2:1", "2:2", "0:0*", "0:1"}));
  // Back from the start: the last hit of the last page, then backwards.
  EXPECT_EQ(Play({2, 1, 3}, "pppp"), (Seen{"2:2*", "2:1", "2:0", "1:0*"}));
  EXPECT_EQ(Play({2, 1, 3}, "nnpp"), (Seen{"0:0*", "0:1", "0:0", "2:2*"}));
  // A page without marks is one stop; one page alone is never reopened.
  EXPECT_EQ(Play({0, 2}, "nnnn"), (Seen{"0:0*", "1:0*", "1:1", "0:0*"}));
  EXPECT_EQ(Play({2}, "nnnp"), (Seen{"0:0*", "0:1", "0:0", "0:1"}));
  EXPECT_TRUE(Play({}, "np").size() == 2);
}

TEST(HitStepsTest, OpeningAResultOrLeavingThePageMovesThePosition) {
  HitSteps steps;
  steps.Reset(3);
  EXPECT_FALSE(steps.HasCurrent());
  steps.Opened(1);
  steps.Marked(4);
  HitSteps::Step step = steps.Next();
  EXPECT_FALSE(step.openPage);
  EXPECT_EQ(step.hit, 1);
  // The reader went to another page: the next step opens the next result.
  steps.LeftPage();
  step = steps.Next();
  EXPECT_TRUE(step.openPage);
  EXPECT_EQ(step.row, 2u);
  steps.Reset(3);
  EXPECT_FALSE(steps.HasCurrent());
}

}  // namespace
}  // namespace qb
