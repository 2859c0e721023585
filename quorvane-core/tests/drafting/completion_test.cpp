// The values that follow from balances and statement lines, written through a sink that keeps
// what it is given, so each case shows exactly which keys a writer sets and which it fails.
#include "drafting/completion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using support::Decimal;

// Collects every set and fail call in two maps keyed by field key, so a test can compare a
// writer's whole output at once. std::map::emplace keeps the first entry for a key, so a key set
// twice would show only its first text.
class Recorded final : public ValueSink {
 public:
  void set(std::string key, std::string text) override { values.emplace(std::move(key), std::move(text)); }
  void fail(const std::string& key, std::string_view reason) override { errors.emplace(key, reason); }
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> errors;
};

// Unwraps the parse with value(), so every literal handed to dec or decs must be a valid decimal.
Decimal dec(const char* text) { return Decimal::parse(text).value(); }

// Keeps the literals in their given order, which matters where a result depends on which of two
// equal amounts comes first.
std::vector<Decimal> decs(std::initializer_list<const char*> texts) {
  std::vector<Decimal> out;
  for (const char* text : texts) out.push_back(dec(text));
  return out;
}

// Far from the decimal range's end, but two of them no longer fit.
constexpr const char* kHuge = "70000000000000000000000000000";

TEST(Completion, BalanceComponentsTakeTheMarkAfterRounding) {
  struct Case {
    const char* amount;
    const char* currency;
    const char* mark;
    const char* shown;
  };
  // With no minor units for JPY, the shown amount ends in a bare comma. -0.4 rounds to 0 and so
  // takes C, while -0.5 rounds away from zero to 1 and keeps D.
  const Case cases[] = {
      {"-12.5", "GBP", "D", "12,50"},
      {"12.5", "GBP", "C", "12,50"},
      // Rounded to the currency's minor units first: nothing is left to be a debit.
      {"-0.004", "GBP", "C", "0,00"},
      {"-0.4", "JPY", "C", "0,"},
      {"-0.5", "JPY", "D", "1,"},
  };
  for (const Case& c : cases) {
    Recorded sink;
    // Index 2 adds "#2" to every key; index 0 would give bare keys, as the forward-date test
    // shows.
    write_balance_components(sink, c.currency, standard::Tag::T62F, 2, dec(c.amount));
    EXPECT_EQ(sink.values, (std::map<std::string, std::string>{{"62F_Component1#2", c.mark},
                                                               {"62F_Component3#2", c.currency},
                                                               {"62F_Component4#2", c.shown}}))
        << c.amount << " " << c.currency;
    EXPECT_TRUE(sink.errors.empty());
  }
}

TEST(Completion, ForwardDatesFollowTheBaseAndFailPastTheCalendar) {
  Recorded sink;
  // Index n writes the base date plus n+1 days as YYMMDD. For 30 December 2026, index 0 gives
  // 261231 and index 1 rolls into the next year as 270101, and only index 1 and up add a "#n"
  // suffix.
  write_forward_date(sink, 2026y / December / 30d, 0);
  write_forward_date(sink, 2026y / December / 30d, 1);
  EXPECT_EQ(sink.values, (std::map<std::string, std::string>{{"65_Component2", "261231"},
                                                             {"65_Component2#1", "270101"}}));
  // Index 3 asks for four days after the last date the calendar holds. The writer calls fail for
  // that key and sets no value for it, while the two values written before stay in the same sink.
  write_forward_date(sink, 9999y / December / 31d, 3);
  EXPECT_EQ(sink.errors, (std::map<std::string, std::string>{{"65_Component2#3", "date out of range"}}));
  EXPECT_FALSE(sink.values.contains("65_Component2#3"));
}

TEST(Completion, TotalsCountAndSumAndFailBeyondTheRange) {
  Recorded sink;
  // The zero is still counted, so three amounts give count 3 and sum 1.25 + 2.5 + 0 = 3.75, shown
  // with a comma. An empty list still writes every key, with count 0 and amount 0,00.
  write_total(sink, standard::Tag::T90D, "EUR", decs({"1.25", "2.5", "0"}));
  write_total(sink, standard::Tag::T90C, "EUR", {});
  EXPECT_EQ(sink.values, (std::map<std::string, std::string>{{"90D_Component1", "3"},
                                                             {"90D_Component2", "EUR"},
                                                             {"90D_Component3", "3,75"},
                                                             {"90C_Component1", "0"},
                                                             {"90C_Component2", "EUR"},
                                                             {"90C_Component3", "0,00"}}));
  Recorded over;
  write_total(over, standard::Tag::T90C, "EUR", decs({kHuge, kHuge}));
  // The count and the other keys are still set when the sum overflows; only the amount key goes to
  // errors.
  EXPECT_EQ(over.values.at("90C_Component1"), "2");
  EXPECT_FALSE(over.values.contains("90C_Component3"));
  EXPECT_EQ(over.errors, (std::map<std::string, std::string>{{"90C_Component3", "amount out of range"}}));
}

TEST(Completion, FloorLimitsSplitByMarkOnlyWhenThereAreTwo) {
  const auto debits = decs({"40", "7.5", "9"});
  const auto credits = decs({"3", "12"});
  Recorded two;
  // With exactly two occurrences, the first takes D and the smallest debit (7.5 of 40, 7.5 and 9).
  // The second takes C, the smallest credit (3 of 3 and 12), and the "#1" suffix.
  write_floor_limits(two, "GBP", 2, debits, credits);
  EXPECT_EQ(two.values, (std::map<std::string, std::string>{{"34F_Component1", "GBP"},
                                                            {"34F_Component2", "D"},
                                                            {"34F_Component3", "7,50"},
                                                            {"34F_Component1#1", "GBP"},
                                                            {"34F_Component2#1", "C"},
                                                            {"34F_Component3#1", "3,00"}}));
  // One limit (or three): the smallest of all amounts, unmarked, in every occurrence.
  Recorded one;
  // Asked for one occurrence, it writes only bare keys, and the smallest over debits and credits
  // together is 3.
  write_floor_limits(one, "GBP", 1, debits, credits);
  EXPECT_EQ(one.values, (std::map<std::string, std::string>{{"34F_Component1", "GBP"},
                                                            {"34F_Component2", ""},
                                                            {"34F_Component3", "3,00"}}));
  // No lines at all: zero.
  Recorded none;
  // With no amounts, both occurrences still get their keys, each amount being zero at the
  // currency's two minor units.
  write_floor_limits(none, "GBP", 2, {}, {});
  EXPECT_EQ(none.values.at("34F_Component3"), "0,00");
  EXPECT_EQ(none.values.at("34F_Component3#1"), "0,00");
}

TEST(Completion, SmallestAndSum) {
  // -2 and -2.00 compare equal, and the earlier one is returned, which the differing text makes
  // visible.
  EXPECT_EQ(smallest_amount(decs({"5", "-2", "-2.00", "3"})).to_string(), "-2");  // the first of equals
  EXPECT_TRUE(smallest_amount({}).is_zero());
  // The sum keeps the larger scale of its terms, so 0.1 + 0.20 prints as 0.30. An overflowing sum
  // gives an empty result instead of a value.
  EXPECT_EQ(checked_sum(decs({"0.1", "0.20"}))->to_string(), "0.30");
  EXPECT_FALSE(checked_sum(decs({kHuge, kHuge})).has_value());
}

}  // namespace
}  // namespace quorvane::drafting
