/*
 * Checks that ExitHold::RunOrWait runs an exit at once when no hold is alive, and otherwise holds
 * it until the last nested hold ends.
 */
#include "viewer/book/exit_hold.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(ExitHoldTest, AnExitWaitsForTheLastHoldAndRunsOnce) {
  int exits = 0;
  ExitHold::RunOrWait([&exits] { ++exits; });
  EXPECT_EQ(exits, 1) << "nothing held it";
  {
    ExitHold outer;
    {
      ExitHold inner;
      ExitHold::RunOrWait([&exits] { ++exits; });
      // This replaces the waiting exit, so only the += 10 runs and the count goes from 1 to 11,
      // not 12.
      ExitHold::RunOrWait([&exits] { exits += 10; });  // a second signal
    }
    EXPECT_EQ(exits, 1) << "the outer hold still holds it";
  }
  EXPECT_EQ(exits, 11) << "the latest waiting exit ran, once";
  { ExitHold again; }
  EXPECT_EQ(exits, 11);
}

}  // namespace
}  // namespace qb
