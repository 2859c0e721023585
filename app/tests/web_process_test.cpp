// When the window loads its interface again after the web process ended, and when it gives up.
#include "web_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

// One scenario: each offset in `ends` goes, in order, to a fresh `WebProcessRestarts`, and
// `reloads` holds the expected answer for the end at the same index.
struct Case {
  std::string what;
  std::vector<std::chrono::seconds> ends;  // since the window opened
  std::vector<bool> reloads;               // the answer to each end
};

TEST(WebProcessRestarts, ReloadsUntilTooManyEndsFallWithinTheSpan) {
  // Three reloads within five minutes.
  const std::vector<Case> cases = {
      {"one end", {10s}, {true}},
      {"three quick ends", {1s, 2s, 3s}, {true, true, true}},
      {"the fourth quick end gives up", {1s, 2s, 3s, 4s}, {true, true, true, false}},
      {"given up stays so, however late",
       {1s, 2s, 3s, 4s, 3600s},
       {true, true, true, false, false}},
      {"ends a span apart never add up",
       {0s, 300s, 600s, 900s, 1200s, 1500s},
       {true, true, true, true, true, true}},
      {"an end just inside the span still counts",
       {0s, 100s, 200s, 299s},
       {true, true, true, false}},
      {"an end exactly a span back no longer counts",
       {0s, 100s, 200s, 300s, 301s},
       {true, true, true, true, false}},
      {"a quiet spell forgets the earlier ends",
       {0s, 1s, 2s, 1000s, 1001s, 1002s},
       {true, true, true, true, true, true}},
  };
  // Every end is this fixed base plus its offset, so only the offsets in `ends` matter.
  const auto start = std::chrono::steady_clock::time_point{} + 24h;
  for (const Case& c : cases) {
    // A new object per case, so no end from an earlier case counts.
    WebProcessRestarts restarts;
    std::vector<bool> answers;
    // Trace of the default limit (three reloads within 300 s) for ends at 0, 100, 200, 300 and 301
    // s: at 300 the end at 0 is exactly one span back and drops out, so it reloads; at 301 the
    // ends at 100, 200 and 300 are all within the span, so it gives up.
    for (auto end : c.ends) answers.push_back(restarts.reload_after_end(start + end));
    EXPECT_EQ(answers, c.reloads) << c.what;
    // `gave_up` follows the last answer, and a refusal is never undone.
    EXPECT_EQ(restarts.gave_up(), !c.reloads.back()) << c.what;
  }
}

TEST(WebProcessRestarts, ALimitOfNoReloadsGivesUpAtOnce) {
  // With zero reloads allowed, the very first end is refused.
  WebProcessRestarts restarts({.reloads = 0, .within = 1min});
  EXPECT_FALSE(restarts.reload_after_end(std::chrono::steady_clock::now()));
  EXPECT_TRUE(restarts.gave_up());
}

TEST(WebProcessRestarts, ThePageLearnsWhyFromItsAddress) {
  // `out_of_memory` appears in the address as "memory"; the other ends keep their own names.
  EXPECT_EQ(restart_url(WebProcessEnd::crashed), "quorvane://app/index.html?restarted=crashed");
  EXPECT_EQ(restart_url(WebProcessEnd::out_of_memory),
            "quorvane://app/index.html?restarted=memory");
  EXPECT_EQ(restart_url(WebProcessEnd::ended), "quorvane://app/index.html?restarted=ended");
}

TEST(WebProcessRestarts, TheGiveUpMessageCountsTheEnds) {
  // The default limit is written as four ends, one more than the three reloads allowed.
  EXPECT_NE(gave_up_text({}).find("ended 4 times within 5 minutes"), std::string::npos)
      << gave_up_text({});
  // A 30 s span is written as "1 minute", followed by a comma.
  EXPECT_NE(gave_up_text({.reloads = 1, .within = 30s}).find("ended 2 times within 1 minute,"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane::app
