// The reload budget: a page that stops now and then is always loaded again; one that keeps
// stopping is loaded a few times and then left.
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using std::chrono::seconds;

TEST(ReloadBudget, ReloadsAFewTimesInAMinuteThenStops) {
  struct Case {
    const char* name;
    std::vector<int> stops_at;  // seconds from the start
    std::vector<bool> reloaded;
  } cases[] = {
      {"one stop", {0}, {true}},
      {"three in a row", {0, 1, 2}, {true, true, true}},
      {"the fourth within a minute", {0, 1, 2, 3}, {true, true, true, false}},
      {"and every one after it, while it keeps stopping",
       {0, 1, 2, 3, 30},
       {true, true, true, false, false}},
      {"spread over minutes", {0, 40, 80, 120, 160, 200}, {true, true, true, true, true, true}},
      // A minute after the first stop it no longer counts.
      {"the oldest ages out", {0, 1, 2, 60}, {true, true, true, true}},
      {"but not a moment sooner", {0, 1, 2, 59}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    ReloadBudget budget;
    const auto start = ReloadBudget::Clock::time_point() + seconds(1000);
    std::vector<bool> reloaded;
    for (int s : c.stops_at) reloaded.push_back(budget.take(start + seconds(s)));
    EXPECT_EQ(reloaded, c.reloaded) << c.name;
  }
}

}  // namespace
}  // namespace qv
