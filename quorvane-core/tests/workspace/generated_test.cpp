// A generated message's JSON form: what generation writes, the host reads back whole (the host's
// own tests cover the reading errors), and texts shared between the messages of one run.
#include "workspace/generated.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvane::workspace {
namespace {

using namespace std::chrono;
using Json = nlohmann::json;

// Every field is set, including one filled warning and one default Issue, so a round trip
// exercises each key and both kinds of issue.
Generated sample() {
  Generated g;
  g.environment = SharedText("Env");
  g.user = SharedText("User");
  g.account = SharedText("KAVRGB20XXX/12345678");
  // The largest std::uint64_t, so ids must not pass through a narrower or floating type.
  g.id = 18446744073709551615u;  // the largest id survives
  g.date = 2026y / October / 12d;
  g.mt = standard::MessageType::MT942;
  g.template_name = SharedText("Intraday");
  g.path = "Env/User/MT942_1.txt";
  g.fin = "{1:F01}\r\n:20:X\r\n-}";
  standard::Issue warning;
  warning.severity = standard::Severity::Warning;
  warning.field = 3;
  warning.tag = "61";
  warning.component = "61_Amount";
  warning.code = "C03";
  warning.message = "a warning";
  g.issues = {warning, standard::Issue{}};
  return g;
}

TEST(Generated, ValueFormRoundTripsWithEveryKey) {
  const Generated g = sample();
  // The value form is an object with one key per field, and the date is written as yyyy-mm-dd.
  const Json value = generated_to_value(g);
  for (const char* key : {"environment", "user", "account", "id", "date", "mt", "template", "path",
                          "fin", "issues"}) {
    EXPECT_TRUE(value.contains(key)) << key;
  }
  EXPECT_EQ(value.at("date"), "2026-10-12");
  EXPECT_EQ(generated_from_value(value).value(), g);

  // Id 0, year 0 and no issues must round trip too, here inside a list.
  Generated bare = sample();
  bare.id = 0;
  bare.date = 0y / January / 1d;
  bare.issues.clear();
  const std::vector<Generated> list = {g, bare};
  EXPECT_EQ(generated_list_from_value(generated_list_to_value(list)).value(), list);
}

TEST(Generated, ListStopsAtTheFirstFailingElement) {
  // Element 1 lacks path and element 2 is not a record. The error is the first one met, so only
  // element 1's missing field is reported.
  Json list = generated_list_to_value(std::vector<Generated>{sample(), sample()});
  list[1].erase("path");
  list.push_back(Json("not a record"));
  EXPECT_EQ(generated_list_from_value(list).error(), "missing field `path`");
  // An object where a list belongs fails on its type.
  EXPECT_EQ(generated_list_from_value(Json::object()).error(),
            "invalid type: map, expected a sequence");
}

TEST(Generated, SharedTextCopiesHoldOneBuffer) {
  const SharedText account("KAVRGB20XXX/12345678");
  const SharedText copy = account;
  // Copies share one buffer: the references returned by str() point to the same string. A default
  // SharedText reads as empty.
  EXPECT_EQ(&copy.str(), &account.str());
  EXPECT_TRUE(copy == "KAVRGB20XXX/12345678");
  EXPECT_EQ(SharedText().str(), "");
}

}  // namespace
}  // namespace quorvane::workspace
