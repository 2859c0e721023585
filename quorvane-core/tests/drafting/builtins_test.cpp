/*
 * Tests the thirteen built-in values a render gives to expressions. entry_variables builds them
 * from an account context, two dates, a message type and a transaction id; draft_variables builds
 * them from an editor context. The tests check the date formats and the next day across month and
 * year ends, and logical terminals built from BICs. They also check that expressions reach
 * built-ins ahead of a parameter of the same name, and that builtin_value_specs lists the same
 * names.
 */
#include "drafting/builtins.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using standard::MessageType;

// The history is fixed at "Main"; the BIC, number and currency are kept exactly as given, so tests
// can show they are passed through unchanged.
workspace::Account account(std::string bic, std::string number = "12345678",
                           std::string currency = "EUR") {
  workspace::Account out;
  out.bic = std::move(bic);
  out.number = std::move(number);
  out.currency = std::move(currency);
  out.history = "Main";
  return out;
}

TEST(BuiltinValues, EntryValues) {
  // Lowercase BIC and currency and a spaced number show that stored values are passed through
  // unchanged.
  const workspace::Account acct = account("kavrgb20", "GB00 1234", "gbp");
  const AccountContext context{.environment = "Test env",
                               .user = "alice",
                               .receiver_bic = " crptgb20 ",
                               .account = acct};
  // Only the logical terminals are uppercased and padded: "kavrgb20" becomes "KAVRGB20AXXX", and "
  // crptgb20 " is trimmed to "CRPTGB20AXXX". The date 2025-12-31 gives NextDate 260101 across the
  // year end, and OpeningDate comes from the second date.
  const CurrentValues values = entry_variables(context, MessageType::MT942, year{2025} / 12 / 31,
                                               year{2025} / 12 / 24, 120);
  const CurrentValues expected = {
      {"AccountNumber", "GB00 1234"}, {"BIC", "kavrgb20"},
      {"Currency", "gbp"},            {"Date", "251231"},
      {"EntryDate", "1231"},          {"Environment", "Test env"},
      {"MessageType", "942"},         {"NextDate", "260101"},
      {"OpeningDate", "251224"},      {"ReceiverLT", "CRPTGB20AXXX"},
      {"SenderLT", "KAVRGB20AXXX"},   {"TransactionId", "120"},
      {"User", "alice"},
  };
  EXPECT_EQ(values, expected);
}

TEST(BuiltinValues, DraftValues) {
  // Fields in order: date, account number, BIC, receiver BIC, currency. 2026 is not a leap year,
  // so 28 February is followed by 260301.
  const EditorContext context{year{2026} / 2 / 28, "12345678", "KAVRGB20XXX", "", "EUR"};
  const CurrentValues values = draft_variables(context, MessageType::MT940);
  EXPECT_EQ(values.size(), 13u);
  EXPECT_EQ(values.at("Date"), "260228");
  // With no opening date of its own, a draft uses the message date, and the empty receiver makes
  // ReceiverLT the sender's.
  EXPECT_EQ(values.at("OpeningDate"), "260228");
  EXPECT_EQ(values.at("NextDate"), "260301");
  EXPECT_EQ(values.at("EntryDate"), "0228");
  EXPECT_EQ(values.at("SenderLT"), "KAVRGB20AXXX");
  EXPECT_EQ(values.at("ReceiverLT"), "KAVRGB20AXXX");
  EXPECT_EQ(values.at("MessageType"), "940");
  EXPECT_EQ(values.at("TransactionId"), "0");
  EXPECT_EQ(values.at("Environment"), "");
  EXPECT_EQ(values.at("User"), "");
  EXPECT_EQ(values.at("AccountNumber"), "12345678");
  EXPECT_EQ(values.at("Currency"), "EUR");
}

TEST(BuiltinValues, ExpressionsReachThemBeforeParameters) {
  // A parameter called Date exists, yet "<!Param:date>" answers 260228. The lowercase name still
  // reaches the built-in Date, and the built-in wins over the parameter.
  ParameterSet parameters =
      parameter_set_new({{"Date", workspace::NumberParameter{1, 1, 0}}});
  EvalContext context = eval_context_with_seed(&parameters, 1);
  eval_context_set_values(
      context, draft_variables({year{2026} / 2 / 28, "12345678", "KAVRGB20XXX", "", "EUR"},
                               MessageType::MT940));
  const auto value = evaluate_expression(context, "<!Param:SenderLT>/<!Param:date>");
  ASSERT_TRUE(value) << eval_error_display(value.error());
  EXPECT_EQ(*value, "KAVRGB20AXXX/260228");
}

TEST(BuiltinValues, LogicalTerminals) {
  struct Case {
    std::string bic, receiver, sender_lt, receiver_lt;
  };
  // An 8-character BIC gets "AXXX" appended after uppercasing. An 11-character BIC gets "A"
  // inserted after its eighth character, so CRPTGB20XYZ becomes CRPTGB20AXYZ. Other lengths are
  // only uppercased, and an empty BIC stays empty.
  const Case cases[] = {
      {"KAVRGB20XXX", "", "KAVRGB20AXXX", "KAVRGB20AXXX"},
      {"kavrgb20", "   ", "KAVRGB20AXXX", "KAVRGB20AXXX"},  // blank receiver: the account's BIC
      {"KAVRGB20", " crptgb20 ", "KAVRGB20AXXX", "CRPTGB20AXXX"},
      {"KAVRGB20", "CRPTGB20XYZ", "KAVRGB20AXXX", "CRPTGB20AXYZ"},
      {"kavrgb20xx", "", "KAVRGB20XX", "KAVRGB20XX"},  // 10 characters: not padded
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bic + "|" + c.receiver);
    const workspace::Account acct = account(c.bic);
    const CurrentValues values = entry_variables(
        {.environment = "", .user = "", .receiver_bic = c.receiver, .account = acct},
        MessageType::MT900, year{2025} / 3 / 1, year{2025} / 3 / 1, 1);
    EXPECT_EQ(values.at("SenderLT"), c.sender_lt);
    EXPECT_EQ(values.at("ReceiverLT"), c.receiver_lt);
    EXPECT_EQ(values.at("BIC"), c.bic);  // stored form, never normalised
  }
}

TEST(BuiltinValues, NextDateAtTheEndOfTheWrittenYears) {
  // The day after 9999-12-31 is written with year "00", so NextDate comes out as 000101.
  const EditorContext context{year{9999} / 12 / 31, "1", "KAVRGB20", "", "GBP"};
  EXPECT_EQ(draft_variables(context, MessageType::MT900).at("NextDate"), "000101");
}

TEST(BuiltinValues, SpecsListTheThirteenNamesInTableOrder) {
  std::vector<std::string> names;
  for (const BuiltinValueSpec& spec : builtin_value_specs()) {
    names.emplace_back(spec.name);
    EXPECT_FALSE(spec.description.empty());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Date", "NextDate", "EntryDate", "OpeningDate",
                                             "AccountNumber", "BIC", "SenderLT", "ReceiverLT",
                                             "Currency", "Environment", "User", "MessageType",
                                             "TransactionId"}));
  // The EntryDate description is matched exactly, and every description must be non-empty.
  EXPECT_EQ(builtin_value_specs()[2].description, "the message date, MMdd (61 entry date)");
  // Every listed name is one that a render answers.
  const workspace::Account acct = account("KAVRGB20");
  // A context holding only an account is enough for every listed name to appear.
  const CurrentValues values = entry_variables({.account = acct}, MessageType::MT910,
                                               year{2025} / 1 / 1, year{2025} / 1 / 1, 0);
  for (const std::string& name : names) EXPECT_TRUE(values.contains(name)) << name;
}

TEST(BuiltinValues, EveryMessageTypeNumber) {
  const workspace::Account acct = account("KAVRGB20");
  const std::pair<MessageType, std::string> cases[] = {
      {MessageType::MT900, "900"}, {MessageType::MT910, "910"}, {MessageType::MT940, "940"},
      {MessageType::MT942, "942"}, {MessageType::MT950, "950"}};
  for (const auto& [mt, number] : cases) {
    // The largest uint64 transaction id is used throughout, so it cannot affect the message type
    // number.
    EXPECT_EQ(entry_variables({.account = acct}, mt, year{2025} / 1 / 1, year{2025} / 1 / 1,
                              18446744073709551615u)
                  .at("MessageType"),
              number);
  }
  // The id is printed in full as an unsigned decimal, with no sign and no truncation.
  EXPECT_EQ(entry_variables({.account = acct}, MessageType::MT900, year{2025} / 1 / 1,
                            year{2025} / 1 / 1, 18446744073709551615u)
                .at("TransactionId"),
            "18446744073709551615");
}

}  // namespace
}  // namespace quorvane::drafting
