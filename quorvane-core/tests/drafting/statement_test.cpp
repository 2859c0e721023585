/*
 * Tests compute_statement, which walks a dated history of debits (MT900), credits (MT910),
 * statements (MT940, MT950) and interim reports (MT942) and returns one row per entry. Each row
 * carries the booked amount, opening, closing and latest balances, statement and sequence numbers,
 * forward balances and any problems. Helpers build transactions and days, and compute() supplies a
 * fixed template list whose tags drive the statement numbering. Each test builds a small history
 * and checks the rows through their decimal text, so the expected scale and sign are part of what
 * is checked.
 */
#include "drafting/statement.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/wire.hpp"

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using standard::MessageType;
using standard::Tag;
using support::Decimal;
using workspace::HistoryDay;
using workspace::MessageTemplate;
using workspace::Transaction;

// Parses a literal through Decimal::parse and takes value(), so a malformed literal cannot pass
// silently as some default amount.
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

std::vector<Decimal> decs(std::initializer_list<std::string_view> texts) {
  std::vector<Decimal> out;
  for (auto text : texts) out.push_back(dec(text));
  return out;
}

// The amount is passed unsigned. The rounding tests show that a debit's row amount is always
// negative and a credit's always positive, whatever sign is given here.
Transaction debit(std::uint64_t id, std::string_view amount, std::string name = "Debit") {
  Transaction t;
  t.id = id;
  t.mt = MessageType::MT900;
  t.template_name = std::move(name);
  t.amount = dec(amount);
  return t;
}

// Builds a debit and changes only the message type, so both helpers share the same id, template
// and amount setup.
Transaction credit(std::uint64_t id, std::string_view amount, std::string name = "Credit") {
  Transaction t = debit(id, amount, std::move(name));
  t.mt = MessageType::MT910;
  return t;
}

// items holds the ids of the entries this statement or interim report lists. Ids that are missing,
// repeated or of the wrong type are kept as given so the tests can check how they are handled.
Transaction statement(std::uint64_t id, MessageType mt, std::vector<std::uint64_t> items,
                      std::string name = "") {
  Transaction t;
  t.id = id;
  t.mt = mt;
  // With no name given, the default matches the template of the same type in templates(), so a
  // default statement draws no template problem.
  t.template_name = name.empty() ? (mt == MessageType::MT942   ? "Interim"
                                    : mt == MessageType::MT950 ? "Statement950"
                                                               : "Statement")
                                 : std::move(name);
  t.items = std::move(items);
  return t;
}

// Every day falls in 2025, in March unless another month is given; the dates matter only for
// ordering and for the opening dates.
HistoryDay day(int d, std::vector<Transaction> entries, int month = 3) {
  return HistoryDay{year{2025} / month / d, std::move(entries)};
}

// Only the tag lists matter to the numbering. "Continued" carries 62M in place of 62F, which keeps
// a statement open, while the other statement templates close it.
std::vector<MessageTemplate> templates() {
  return {
      {"Debit", MessageType::MT900, "", {Tag::T20, Tag::T25, Tag::T32A}},
      {"Credit", MessageType::MT910, "", {Tag::T20, Tag::T25, Tag::T32A}},
      {"Statement", MessageType::MT940, "", {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T62F}},
      {"Continued", MessageType::MT940, "", {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T62M}},
      {"Interim", MessageType::MT942, "", {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F}},
      {"Statement950", MessageType::MT950, "", {Tag::T20, Tag::T25, Tag::T28C, Tag::T62F}},
  };
}

// GBP rounds amounts to two places, and a start of 1 makes the first statement number 1.
std::vector<StatementRow> compute(const std::vector<HistoryDay>& days,
                                  std::string_view currency = "GBP",
                                  std::uint32_t statement_start = 1) {
  return compute_statement(days, templates(), statement_start, currency);
}

// The example history: two entries booked by a statement that also adjusts the ledger, an
// interim report, and a second statement that leaves one debit unreported.
std::vector<HistoryDay> example_history() {
  // Entries 1 and 2 sum to 1000 - 200 = 800. The adjustment of 10 gives a closing ledger of 810,
  // and the 50 uncleared leaves 760 available. The forward offsets give 810 + 5 = 815 and 810 -
  // 7.56 = 802.44.
  Transaction first = statement(3, MessageType::MT940, {1, 2});
  first.ledger_adjustment = dec("10");
  first.uncleared = dec("50");
  first.forward = decs({"5", "-7.555"});
  // Lists only credit 4, so debit 6 stays pending. Its latest ledger is therefore 1110 - 40 =
  // 1070, below the closing ledger of 1110.
  Transaction second = statement(7, MessageType::MT940, {4});
  second.uncleared = dec("1");
  return {
      day(1, {credit(1, "1000"), debit(2, "200")}),
      day(2, {first}),
      day(3, {credit(4, "300"), statement(5, MessageType::MT942, {4}), debit(6, "40")}),
      day(4, {second}),
  };
}

// Holds the expected values of one row as text, so a wrong scale (for example "810.00" against
// "810") fails the check. opening_day is only compared from the fourth row on.
struct ExpectedRow {
  std::uint64_t id;
  MessageType mt;
  std::string amount, opening, closing, closing_available, latest, latest_available, uncleared;
  std::uint32_t statement_number, sequence_number;
  int opening_day;
  std::vector<std::string> forward;
  bool unreported;
};

// Turns decimals into their text so the forward balances compare with their scale.
std::vector<std::string> texts(const std::vector<Decimal>& values) {
  std::vector<std::string> out;
  for (const Decimal& value : values) out.push_back(value.to_string());
  return out;
}

TEST(ComputeStatement, ExampleHistory) {
  const std::vector<HistoryDay> days = example_history();
  const std::vector<StatementRow> rows = compute(days);
  // After statement 3, each row opens at 810 from day 2. Rows 4 to 6 add their amounts to the
  // latest ledger and keep the 50 uncleared, so 1110 - 50 = 1060. The interim report 5 moves
  // nothing. Row 6 is unreported because statement 7 lists only entry 4.
  const ExpectedRow expected[] = {
      {1, MessageType::MT910, "1000", "0", "0", "0", "1000", "1000", "0", 1, 1, 1, {}, false},
      {2, MessageType::MT900, "-200", "0", "0", "0", "800", "800", "0", 1, 1, 1, {}, false},
      {3, MessageType::MT940, "800", "0", "810", "760", "810", "760", "50", 1, 1, 2,
       {"815", "802.44"}, false},
      {4, MessageType::MT910, "300", "810", "810", "760", "1110", "1060", "50", 2, 1, 2, {}, false},
      {5, MessageType::MT942, "300", "810", "810", "760", "1110", "1060", "50", 2, 1, 2, {}, false},
      {6, MessageType::MT900, "-40", "810", "810", "760", "1070", "1020", "50", 2, 1, 2, {}, true},
      {7, MessageType::MT940, "300", "810", "1110", "1109", "1070", "1069", "1", 2, 1, 2, {}, false},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  // The booking day of each expected row, in the order the rows come back.
  const int row_day[] = {1, 1, 2, 3, 3, 3, 4};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(expected[i].id));
    const StatementRow& row = rows[i];
    const ExpectedRow& want = expected[i];
    EXPECT_EQ(row.id, want.id);
    EXPECT_EQ(row.mt, want.mt);
    EXPECT_EQ(row.date, year{2025} / 3 / row_day[i]);
    EXPECT_EQ(row.amount.to_string(), want.amount);
    EXPECT_EQ(row.opening_ledger.to_string(), want.opening);
    EXPECT_EQ(row.closing_ledger.to_string(), want.closing);
    EXPECT_EQ(row.closing_available.to_string(), want.closing_available);
    EXPECT_EQ(row.latest_ledger.to_string(), want.latest);
    EXPECT_EQ(row.latest_available.to_string(), want.latest_available);
    EXPECT_EQ(row.uncleared.to_string(), want.uncleared);
    EXPECT_EQ(row.statement_number, want.statement_number);
    EXPECT_EQ(row.sequence_number, want.sequence_number);
    // Rows before the first statement open on their own date.
    EXPECT_EQ(row.opening_date, year{2025} / 3 / (i < 3 ? row_day[i] : want.opening_day));
    EXPECT_EQ(texts(row.forward), want.forward);
    EXPECT_EQ(row.unreported, want.unreported);
    EXPECT_TRUE(row.problems.empty());
  }
  // items is copied from the transaction unchanged, for statements and interim reports alike.
  EXPECT_EQ(rows[2].items, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(rows[4].items, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(rows[6].items, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(rows[2].template_name, "Statement");
}

// A row as the balances answer carries it.
nlohmann::json row_value(const StatementRow& row) {
  // Builds the same JSON value that the balances answer uses for one row.
  api::ValueWriter out;
  api::write_statement_row(out, row);
  return out.take();
}

TEST(ComputeStatement, RowJsonForm) {
  const std::vector<StatementRow> rows = compute(example_history());
  const nlohmann::json value = row_value(rows[2]);
  // Keys come out in alphabetical order, decimals are written as strings that keep their scale,
  // and dates use year-month-day. A row with no problems has no "problems" key at all.
  EXPECT_EQ(value.dump(),
            R"({"amount":"800","closingAvailable":"760","closingLedger":"810","date":"2025-03-02",)"
            R"("forward":["815","802.44"],"id":3,"initial":false,"items":[1,2],"latestAvailable":"760",)"
            R"("latestLedger":"810","mt":"MT940","openingDate":"2025-03-02","openingLedger":"0",)"
            R"("sequenceNumber":1,"statementNumber":1,"template":"Statement","uncleared":"50",)"
            R"("unreported":false})");

  // A copy of the first row, changed by hand, checks that the problems list and a negative amount
  // with trailing zeros are written as given.
  StatementRow with_problem = rows[0];
  with_problem.problems = {"template \"X\" does not exist"};
  with_problem.amount = dec("-1.50");
  const nlohmann::json other = row_value(with_problem);
  EXPECT_EQ(other["problems"], nlohmann::json::array({"template \"X\" does not exist"}));
  EXPECT_EQ(other["amount"], "-1.50");
}

// Days with no entries add no rows.
TEST(ComputeStatement, EmptyHistories) {
  EXPECT_TRUE(compute({}).empty());
  EXPECT_TRUE(compute({day(1, {}), day(2, {})}).empty());
}

// Days are sorted by date and days with the same date keep their order, as do the entries within a
// day. This gives day 1, then day 2, then the two day-5 days in input order.
TEST(ComputeStatement, BookingOrderSortsDaysStably) {
  const std::vector<HistoryDay> days = {
      day(5, {credit(1, "1")}),
      day(2, {credit(2, "1"), credit(3, "1")}),
      day(5, {credit(4, "1")}),
      day(1, {credit(5, "1")}),
  };
  std::vector<std::uint64_t> ids;
  for (const StatementRow& row : compute(days)) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{5, 2, 3, 1, 4}));
}

// Only exact upper-case GBP, JPY and KWD are shown choosing the places. Lower case, empty and
// unknown codes all round to two places.
TEST(ComputeStatement, AmountsRoundToTheCurrency) {
  struct Case {
    Transaction entry;
    std::string currency;
    std::string amount;
  };
  // Halves round away from zero, so 12.345 gives 12.35 and 0.125 gives 0.13. Rounding lowers the
  // scale but never raises it: "10" stays "-10". A debit of 0.004 becomes "0.00" with no sign.
  const Case cases[] = {
      {debit(1, "12.345"), "GBP", "-12.35"}, {debit(1, "12.345"), "JPY", "-12"},
      {debit(1, "12.345"), "KWD", "-12.345"}, {debit(1, "12.345"), "jpy", "-12.35"},
      {debit(1, "12.345"), "", "-12.35"},     {debit(1, "12.345"), "JPYX", "-12.35"},
      {debit(1, "-12.345"), "GBP", "-12.35"}, {credit(1, "-5"), "GBP", "5"},
      {debit(1, "0"), "GBP", "0"},            {debit(1, "0.00"), "GBP", "0.00"},
      {credit(1, "0.125"), "GBP", "0.13"},    {debit(1, "10"), "GBP", "-10"},
      {debit(1, "0.004"), "GBP", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.amount.to_string() + " " + c.currency);
    const auto rows = compute({day(1, {c.entry})}, c.currency);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amount.to_string(), c.amount);
    EXPECT_EQ(rows[0].latest_ledger.to_string(), c.amount);
  }
}

// Negative zeros in the inputs must come out unsigned, keeping the scale the arithmetic produced.
TEST(ComputeStatement, ZeroResultsCarryNoSign) {
  Transaction adjust = statement(3, MessageType::MT940, {1, 2});
  adjust.ledger_adjustment = dec("-0.00");
  adjust.uncleared = dec("-0");
  adjust.forward = decs({"-0.001"});
  // -5 + 5 makes the statement amount 0. Adding the -0.00 adjustment gives a closing of "0.00",
  // and the forward offset -0.001 rounds to zero, giving "0.00".
  const auto rows = compute({day(1, {debit(1, "5"), credit(2, "5")}), day(2, {adjust})});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].latest_ledger.to_string(), "0");
  EXPECT_EQ(rows[2].amount.to_string(), "0");
  EXPECT_EQ(rows[2].closing_ledger.to_string(), "0.00");
  EXPECT_EQ(rows[2].uncleared.to_string(), "0");
  EXPECT_EQ(rows[2].closing_available.to_string(), "0.00");
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "0.00");
  EXPECT_EQ(texts(rows[2].forward), (std::vector<std::string>{"0.00"}));
  // Checks every balance field on every row for a negative zero.
  for (const StatementRow& row : rows) {
    for (const Decimal* value :
         {&row.amount, &row.opening_ledger, &row.closing_ledger, &row.closing_available,
          &row.latest_ledger, &row.latest_available, &row.uncleared}) {
      if (value->is_zero()) {
        EXPECT_FALSE(value->is_sign_negative()) << value->to_string();
      }
    }
  }
}

// Each offset is rounded to the currency before it is added to the closing ledger.
TEST(ComputeStatement, ForwardBalancesRoundTheOffsetFirst) {
  Transaction s940 = statement(2, MessageType::MT940, {1});
  // On a closing of 1000.13, -7.565 rounds to -7.57, giving 992.56, and -0.005 rounds to -0.01,
  // giving 1000.12.
  s940.forward = decs({"-7.565", "-0.005"});
  Transaction s950 = statement(3, MessageType::MT950, {});
  s950.forward = decs({"1"});
  Transaction s942 = statement(4, MessageType::MT942, {});
  s942.forward = decs({"1"});
  Transaction confirmation = credit(5, "1");
  confirmation.forward = decs({"1"});
  const auto rows = compute({day(1, {credit(1, "1000.13")}), day(2, {s940, s950, s942}),
                             day(3, {confirmation})});
  // The MT950 with no items keeps the closing of 1000.13, so its offset of 1 gives 1001.13.
  EXPECT_EQ(texts(rows[1].forward), (std::vector<std::string>{"992.56", "1000.12"}));
  EXPECT_EQ(texts(rows[2].forward), (std::vector<std::string>{"1001.13"}));
  // Interim reports and confirmations get no forward balances, even when the transaction has
  // offsets.
  EXPECT_TRUE(rows[3].forward.empty());
  EXPECT_TRUE(rows[4].forward.empty());
}

// Each statement is shown as "number/sequence".
TEST(ComputeStatement, StatementNumbering) {
  const auto numbers = [](const std::vector<StatementRow>& rows) {
    std::vector<std::string> out;
    for (const StatementRow& row : rows) {
      out.push_back(std::to_string(row.statement_number) + "/" +
                    std::to_string(row.sequence_number));
    }
    return out;
  };
  const std::vector<HistoryDay> one = {day(1, {statement(1, MessageType::MT940, {})})};
  // A start of 0 is treated as 1.
  EXPECT_EQ(numbers(compute(one, "GBP", 0)), (std::vector<std::string>{"1/1"}));
  EXPECT_EQ(numbers(compute(one, "GBP", 1)), (std::vector<std::string>{"1/1"}));
  EXPECT_EQ(numbers(compute(one, "GBP", 7)), (std::vector<std::string>{"7/1"}));

  // 62M continues the statement; a missing template or one without 62M, whatever its type,
  // closes it. MT942 and confirmations show the numbers the next statement will bear.
  const std::vector<HistoryDay> days = {day(1, {
      statement(1, MessageType::MT940, {}, "Continued"),
      statement(2, MessageType::MT950, {}, "Continued"),
      statement(3, MessageType::MT940, {}, "Statement"),
      statement(4, MessageType::MT940, {}, "Interim"),
      credit(5, "1"),
      statement(6, MessageType::MT942, {}, "Continued"),
      statement(7, MessageType::MT950, {}, "Missing"),
      statement(8, MessageType::MT940, {}, "Continued"),
      statement(9, MessageType::MT940, {}, "Continued"),
  })};
  // Two "Continued" rows give 7/1 and 7/2, and "Statement" closes at 7/3. The "Interim" template
  // has no 62M, so it closes 8/1. The credit, the MT942 and the missing template all show 9/1, and
  // the missing template then closes 9. The last two rows continue as 10/1 and 10/2.
  EXPECT_EQ(numbers(compute(days, "GBP", 7)),
            (std::vector<std::string>{"7/1", "7/2", "7/3", "8/1", "9/1", "9/1", "9/1", "10/1",
                                      "10/2"}));
}

// The statement number saturates at the largest 32-bit value instead of wrapping to 0.
TEST(ComputeStatement, NumbersStopAtTheLargestValue) {
  const std::vector<HistoryDay> days = {day(1, {
      statement(1, MessageType::MT940, {}), statement(2, MessageType::MT940, {})})};
  const auto rows = compute(days, "GBP", 4294967295u);
  EXPECT_EQ(rows[0].statement_number, 4294967295u);
  EXPECT_EQ(rows[1].statement_number, 4294967295u);
}

// An MT942 lists entries without booking them or marking them reported, so closing balances and
// statement numbers stay unchanged.
TEST(ComputeStatement, InterimReportBooksNothing) {
  const auto rows = compute({
      day(1, {credit(1, "100")}),
      day(2, {statement(2, MessageType::MT942, {1})}),
      day(3, {debit(3, "10")}),
  });
  // The interim report's amount still sums the entries it lists (100), but its closing ledger
  // stays 0.
  EXPECT_EQ(rows[1].amount.to_string(), "100");
  EXPECT_EQ(rows[1].closing_ledger.to_string(), "0");
  EXPECT_EQ(rows[1].opening_date, year{2025} / 3 / 2);
  EXPECT_EQ(rows[2].opening_date, year{2025} / 3 / 3);
  EXPECT_EQ(rows[2].statement_number, 1u);
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "90");
  // Listed only by an MT942, the credit counts as unreported.
  EXPECT_TRUE(rows[0].unreported);
}

// Listing an entry before its booking day books it on the statement's date.
TEST(ComputeStatement, StatementListingALaterEntry) {
  const auto rows = compute({
      day(1, {credit(1, "100")}),
      day(2, {statement(2, MessageType::MT940, {1, 3})}),
      day(3, {debit(3, "30")}),
  });
  // 100 - 30 = 70, taken from both entries at the statement.
  EXPECT_EQ(rows[1].amount.to_string(), "70");
  EXPECT_EQ(rows[1].closing_ledger.to_string(), "70");
  EXPECT_EQ(rows[1].latest_ledger.to_string(), "70");
  // The later debit was booked ahead of its date: its own row does not move the balance again.
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "70");
  EXPECT_FALSE(rows[2].unreported);
  EXPECT_EQ(rows[2].opening_date, year{2025} / 3 / 2);
}

// Shows how a repeated id and a second statement affect the amounts.
TEST(ComputeStatement, EntryListedByTwoStatements) {
  const auto rows = compute({
      day(1, {credit(1, "100"), credit(2, "5")}),
      day(2, {statement(3, MessageType::MT940, {1})}),
      day(3, {statement(4, MessageType::MT950, {1, 1})}),
  });
  // Credit 2 is still pending, so the latest ledger is 100 + 5 = 105.
  EXPECT_EQ(rows[2].closing_ledger.to_string(), "100");
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "105");
  // Listed twice, it counts twice in the sum; the pending total still drops only once.
  EXPECT_EQ(rows[3].amount.to_string(), "200");
  // The closing is 100 + 200 = 300, and adding the 5 still pending gives a latest of 305.
  EXPECT_EQ(rows[3].closing_ledger.to_string(), "300");
  EXPECT_EQ(rows[3].latest_ledger.to_string(), "305");
}

// Listed ids that are unknown or not a debit or credit each add a problem in listing order and are
// left out of the sum. Interim reports check their items in the same way.
TEST(ComputeStatement, BadItemsBecomeProblems) {
  const auto rows = compute({
      day(1, {credit(1, "100"), statement(2, MessageType::MT942, {})}),
      day(2, {statement(3, MessageType::MT940, {9, 1, 2})}),
      day(3, {statement(4, MessageType::MT942, {3, 1})}),
  });
  // Of 9, 1 and 2, only credit 1 is summed, so the amount is 100.
  EXPECT_EQ(rows[2].problems,
            (std::vector<std::string>{
                "reported entry 9 is not in the history",
                "entry 2 is an MT942, a statement can only report MT900 / MT910"}));
  EXPECT_EQ(rows[2].amount.to_string(), "100");
  EXPECT_EQ(rows[2].closing_ledger.to_string(), "100");
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "100");
  EXPECT_EQ(rows[3].problems,
            (std::vector<std::string>{
                "entry 3 is an MT940, a statement can only report MT900 / MT910"}));
  EXPECT_EQ(rows[3].amount.to_string(), "100");
  EXPECT_TRUE(rows[0].problems.empty());
}

TEST(ComputeStatement, TemplateProblems) {
  std::vector<MessageTemplate> list = templates();
  list.push_back({"Debit", MessageType::MT910, "", {}});  // a later namesake is never used
  list.push_back({"", MessageType::MT910, "", {}});
  // Given an empty template name, this credit gets no problem, even with an unnamed MT910 template
  // in the list.
  Transaction unnamed = credit(3, "1", "");
  Transaction wrong = statement(4, MessageType::MT940, {9}, "Debit");
  const auto rows = compute_statement(
      std::vector<HistoryDay>{day(1, {debit(1, "1", "Nope"), credit(2, "1", "Debit"), unnamed,
                                      wrong})},
      list, 1, "GBP");
  // A name with no template and a template of the wrong type each give a single message that names
  // the template.
  EXPECT_EQ(rows[0].problems, (std::vector<std::string>{"template \"Nope\" does not exist"}));
  EXPECT_EQ(rows[1].problems,
            (std::vector<std::string>{"template \"Debit\" is an MT900, not an MT910"}));
  EXPECT_TRUE(rows[2].problems.empty());
  // The template problem comes first, then the item problems.
  EXPECT_EQ(rows[3].problems,
            (std::vector<std::string>{"template \"Debit\" is an MT900, not an MT940",
                                      "reported entry 9 is not in the history"}));
  // A problem does not stop the arithmetic.
  EXPECT_EQ(rows[0].amount.to_string(), "-1");
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "1");
}

// Every entry sharing an id gets the same problem, while the other rows stay clean.
TEST(ComputeStatement, DuplicateIdsAreProblemsOfEveryNamesake) {
  const auto rows = compute({
      day(1, {credit(1, "100"), credit(2, "7")}),
      day(2, {debit(1, "30"), statement(3, MessageType::MT940, {1})}),
  });
  const std::vector<std::string> duplicate = {"entry 1 appears more than once in the history"};
  EXPECT_EQ(rows[0].problems, duplicate);
  EXPECT_EQ(rows[2].problems, duplicate);
  EXPECT_TRUE(rows[1].problems.empty());
  EXPECT_TRUE(rows[3].problems.empty());
  // The statement resolves the id to the later entry, the debit.
  EXPECT_EQ(rows[3].amount.to_string(), "-30");
  EXPECT_EQ(rows[3].closing_ledger.to_string(), "-30");
}

// Overflow in a sum is recorded as a row problem and the balance it would have replaced is kept,
// so the computation goes on.
TEST(ComputeStatement, SumsOutOfRangeAreProblemsNotAborts) {
  // The largest value Decimal accepts here, as the tests below show: adding anything positive to
  // it is out of range.
  const std::string max = "79228162514264337593543950335";
  Transaction huge_statement = statement(4, MessageType::MT940, {1, 2});
  const auto rows = compute({
      day(1, {credit(1, max), credit(2, max), debit(3, "5")}),
      day(2, {huge_statement}),
      day(3, {credit(5, "1")}),
  });
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].problems.empty());
  // The first credit fits exactly and draws no problem.
  EXPECT_EQ(rows[0].latest_ledger.to_string(), max);
  // The pending total cannot take the second amount: it stays, and the row says why.
  EXPECT_EQ(rows[1].problems, (std::vector<std::string>{"amount out of range"}));
  EXPECT_EQ(rows[1].latest_ledger.to_string(), max);
  EXPECT_TRUE(rows[2].problems.empty());
  // The debit of 5 is applied to the kept maximum, giving 79228162514264337593543950335 - 5.
  EXPECT_EQ(rows[2].latest_ledger.to_string(), "79228162514264337593543950330");
  EXPECT_EQ(rows[3].problems, (std::vector<std::string>{"amount out of range"}));
  // Later entries are computed from balances that stayed in range.
  EXPECT_TRUE(rows[4].problems.empty());

  // A negative extreme fails the same way through a difference.
  Transaction adjusted = statement(2, MessageType::MT940, {1});
  // The debit sets the closing ledger to -max. Taking away the max uncleared amount for the
  // available balance then falls below the range.
  adjusted.uncleared = dec(max);
  const auto negative = compute({day(1, {debit(1, max)}), day(2, {adjusted})});
  EXPECT_EQ(negative[1].problems, (std::vector<std::string>{"amount out of range"}));
  // The closing ledger is kept even though the available balance failed.
  EXPECT_EQ(negative[1].closing_ledger.to_string(), "-" + max);
}

}  // namespace
}  // namespace quorvane::drafting
