/*
 * Tests the CSV readers and writers for accounts, for datasets of environments and for account
 * histories. It also covers reading header names from a file and the three helpers that sort
 * history days by date. Each reader is checked for what it keeps, for how it numbers lines in its
 * errors, and for leaving its target unchanged when any row fails. Each writer is checked against
 * exact text and by reading its output back. Row errors count only rows actually read, skipping
 * blank ones. CSV syntax errors come through with record, line, field and byte positions.
 */
#include "workspace/csvio.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "standard/defaults.hpp"
#include "temp_folder.hpp"

namespace quorvane::workspace {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;

// Unwraps with value(), so a malformed literal in a test throws instead of yielding a wrong
// decimal.
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

// Arguments follow the Account field order. used defaults to empty, which is what every imported
// account carries.
Account account(std::string bic, std::string number, std::string currency, std::string history,
                std::vector<std::uint64_t> used = {}) {
  return Account{std::move(bic), std::move(number), std::move(currency), std::move(history),
                 std::move(used)};
}

// ---- accounts ------------------------------------------------------------------------------

TEST(AccountsCsv, ReadsRowsUpperCasingBicAndCurrency) {
  // Empty text gives an empty list rather than an error. bic and currency are upper-cased while
  // number and history keep their case. Fields are trimmed of spaces and tabs, and a fifth field
  // is dropped.
  EXPECT_THAT(import_accounts_csv("").value(), ElementsAre());
  EXPECT_THAT(import_accounts_csv("bic,number,currency,history\r\n").value(),
              ElementsAre(account("BIC", "number", "CURRENCY", "history")));
  EXPECT_THAT(import_accounts_csv(" gb1x , 123 ,\teur , h1 ,extra\n").value(),
              ElementsAre(account("GB1X", "123", "EUR", "h1")));
}

TEST(AccountsCsv, ErrorsNameTheRowAmongRowsRead) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"a,b,c", "line 1: expected 4 fields, found 3"},
      // the row of commas and the row of spaces are not counted
      {"a,b,c,d\n,,,\n   \nx,y\n", "line 2: expected 4 fields, found 2"},
      // a quoted line break keeps the row one row
      {"\"a\nb\",b,c,d\nx\n", "line 2: expected 4 fields, found 1"},
      {"a,b,c,d\nok,\xFF,c,d\n",
       "CSV parse error: record 1 (line 2, field: 1, byte: 8): invalid utf-8: invalid UTF-8 in "
       "field 1 near byte index 0"},
  };
  // Streaming c.text names the failing input when an expectation fails.
  for (const Case& c : cases) EXPECT_EQ(import_accounts_csv(c.text).error(), c.error) << c.text;
}

// The first account needs quoting for its comma and its quotes, and the second for its embedded
// CRLF. The used ids on the first account test that export drops them.
TEST(AccountsCsv, ExportThenImportRoundTrips) {
  std::vector<Account> accounts = {account("KAVRGB20XXX", "12,34", "GBP", "say \"hi\"", {1, 2}),
                                   account("QRVNGB20XXX", "100\r\n200", "TND", "0001_BasicDay")};
  // An empty list writes no header, just empty text.
  EXPECT_EQ(export_accounts_csv({}), "");
  std::string text = export_accounts_csv(accounts);
  // Quotes inside a quoted field are doubled, and every row, the last included, ends in CRLF.
  EXPECT_EQ(text,
            "KAVRGB20XXX,\"12,34\",GBP,\"say \"\"hi\"\"\"\r\nQRVNGB20XXX,\"100\r\n200\",TND,"
            "0001_BasicDay\r\n");
  // Account equality compares used too, so the ids dropped by export must be cleared before
  // comparing.
  accounts[0].used.clear();  // used ids are not exported
  EXPECT_EQ(import_accounts_csv(text).value(), accounts);
}

// ---- datasets ------------------------------------------------------------------------------

TEST(DatasetCsv, MergesRowsIntoEnvironments) {
  // One environment with a receiver_bic and one user holding two accounts. The first account has
  // used ids {4, 2}, so the test can show which data a replacing row keeps.
  std::vector<Environment> environments = {
      Environment{"Env",
                  "CRPTGB20XXX",
                  {User{"ann",
                        {account("AAAAGB20XXX", "1", "GBP", "h", {4, 2}),
                         account("BBBBGB20XXX", "2", "EUR", "h")}}}}};
  // Row 1 matches Env/ann and its bic once upper-cased, so it replaces that account's currency and
  // history. Row 2 names "env", which differs only in case and therefore makes a new environment.
  // Rows 3 and 4 share a key, so the later one wins.
  auto added = import_dataset_csv(environments,
                                  "Env,ann,aaaagb20xxx,1,usd,h2\n"  // replaces the first account
                                  "env,bob,CCCCGB20XXX,3,gbp,h\n"   // another environment
                                  "Env,cy,DDDDGB20XXX,4,chf,h\n"
                                  "Env,cy,DDDDGB20XXX,4,jpy,h3\n");  // same key twice
  ASSERT_TRUE(added.has_value()) << added.error();
  // The count is the number of rows applied (4), not the number of new accounts (2).
  EXPECT_EQ(*added, 4u);
  ASSERT_EQ(environments.size(), 2u);
  // Import never touches receiver_bic.
  EXPECT_EQ(environments[0].receiver_bic, "CRPTGB20XXX");
  ASSERT_EQ(environments[0].users.size(), 2u);
  // The replaced account keeps its place and its used ids {4, 2}. Only currency and history
  // change.
  EXPECT_THAT(environments[0].users[0].accounts,
              ElementsAre(account("AAAAGB20XXX", "1", "USD", "h2", {4, 2}),
                          account("BBBBGB20XXX", "2", "EUR", "h")));
  EXPECT_THAT(environments[0].users[1].accounts,
              ElementsAre(account("DDDDGB20XXX", "4", "JPY", "h3")));
  // An environment created by import starts with an empty receiver_bic.
  EXPECT_EQ(environments[1],
            (Environment{"env", "", {User{"bob", {account("CCCCGB20XXX", "3", "GBP", "h")}}}}));
}

// The first row would add user "u". The second text row is blank and the third is short, so the
// whole import must be undone.
TEST(DatasetCsv, FailingRowLeavesEnvironmentsAsTheyWere) {
  std::vector<Environment> environments = {Environment{"Env", "", {}}};
  const auto before = environments;
  EXPECT_EQ(import_dataset_csv(environments, "Env,u,B,1,GBP,h\n\nNew,u,B,2,GBP\n").error(),
            "line 2: expected 6 fields, found 5");
  EXPECT_EQ(environments, before);
  // Empty text adds nothing and still succeeds.
  EXPECT_EQ(import_dataset_csv(environments, "").value(), 0u);
  EXPECT_EQ(environments, before);
}

// User "nobody" and environment "empty" have no accounts. They write no rows and so are gone after
// reading back, as are receiver_bic and the used ids.
TEST(DatasetCsv, ExportThenImportRoundTrips) {
  std::vector<Environment> environments = {
      Environment{"01, SIT",
                  "CRPTGB20XXX",
                  {User{"a@example.org",
                        {account("KAVRGB20XXX", "1", "GBP", "h1", {3}),
                         account("KAVRGB20XXX", "2", "GBP", "h2")}},
                   User{"nobody", {}}}},
      Environment{"empty", "", {}},
      Environment{"02", "", {User{"b@example.org", {account("X", "9", "JPY", "h")}}}}};
  std::string text = export_dataset_csv(environments);
  // The environment name "01, SIT" is quoted for its comma. Rows follow environment, then user,
  // then account order.
  EXPECT_EQ(text,
            "\"01, SIT\",a@example.org,KAVRGB20XXX,1,GBP,h1\r\n"
            "\"01, SIT\",a@example.org,KAVRGB20XXX,2,GBP,h2\r\n"
            "02,b@example.org,X,9,JPY,h\r\n");
  std::vector<Environment> read;
  // Reading into an empty list builds environments in order of first appearance.
  EXPECT_EQ(import_dataset_csv(read, text).value(), 3u);
  // Two accounts with the same bic but different numbers stay distinct, so the key includes the
  // number.
  EXPECT_EQ(read,
            (std::vector<Environment>{
                Environment{"01, SIT",
                            "",
                            {User{"a@example.org",
                                  {account("KAVRGB20XXX", "1", "GBP", "h1"),
                                   account("KAVRGB20XXX", "2", "GBP", "h2")}}}},
                Environment{"02", "", {User{"b@example.org", {account("X", "9", "JPY", "h")}}}}}));
}

// ---- column names --------------------------------------------------------------------------

class CsvColumns : public ::testing::Test {
 protected:
  // Writes the text into the temporary folder under the given name and returns the full path.
  std::string write(const std::string& name, const std::string& text) {
    return folder_.write(name, text).string();
  }
  // folder_ must be declared before dir_, because members are initialised in declaration order and
  // dir_ reads folder_.
  test_support::TempFolder folder_{"quorvane-columns"};
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(CsvColumns, FirstRowUntrimmed) {
  // Leading blank lines are skipped. Names of the first row keep their spaces, but quotes are
  // removed.
  EXPECT_THAT(csv_columns(write("a.csv", "\n\na, b ,\"c\"\r\n1,2,3\n")).value(),
              ElementsAre("a", " b ", "c"));
  // A leading byte-order mark is not part of the first name.
  EXPECT_THAT(csv_columns(write("bom.csv", "\xEF\xBB\xBFid,amount\n")).value(),
              ElementsAre("id", "amount"));
  // An empty file has no names, and that is not an error.
  EXPECT_THAT(csv_columns(write("empty.csv", "")).value(), ElementsAre());
}

TEST_F(CsvColumns, OnlyRegularFiles) {
  std::string missing = (dir_ / "missing.csv").string();
  // The system's own error text follows the path.
  EXPECT_EQ(csv_columns(missing).error(), "cannot read " + missing + ": No such file or directory");
  std::string fifo = (dir_ / "fifo").string();
  // A FIFO is refused by type before any read, so the call cannot block waiting for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(csv_columns(fifo).error(), "cannot read " + fifo + ": not a regular file");
  EXPECT_EQ(csv_columns(write("bad.csv", "a,\xC3(\n")).error(),
            "CSV parse error: record 0 (line 1, field: 1, byte: 0): invalid utf-8: invalid UTF-8 "
            "in field 1 near byte index 0");
}

// ---- every reader ----------------------------------------------------------------------------

TEST_F(CsvColumns, AQuoteLeftOpenFailsEveryReaderAndChangesNothing) {
  // The closing quote of the first row's last field is missing, so the field would run on over
  // every later row.
  const std::string accounts = "KAVRGB20,1,GBP,\"H1\nKAVRGB20,2,GBP,H2\n";
  const std::string dataset =
      "Env,ann,KAVRGB20,1,GBP,h\nEnv,ann,KAVRGB20,2,GBP,\"h2\nEnv,bo,X,3,GBP,h\n";
  const std::string history_text =
      "1,01/02/2025,MT900,t,false,1\n"
      "2,01/02/2025,MT910,\"t,false,2\n"
      "3,02/02/2025,MT900,t,false,3\n";
  // Mapping success to a marker string makes an unexpected success fail EXPECT_EQ readably,
  // instead of throwing from error().
  const auto error_of = [](const auto& result) {
    return result.has_value() ? std::string("<no error>") : result.error();
  };
  // Builds the expected message from the position of the record that fails and the line on which
  // the open quote starts.
  const auto unclosed = [](std::string_view at, std::size_t quote_line) {
    return std::string("CSV parse error: ") + std::string(at) +
           ": unclosed quote: the quoted field that opens on line " + std::to_string(quote_line) +
           " is not closed before the end of the text";
  };

  // The quote opens in field 3 (counted from 0) of record 0, which starts at byte 0.
  EXPECT_EQ(error_of(import_accounts_csv(accounts)),
            unclosed("record 0 (line 1, field: 3, byte: 0)", 1));

  std::vector<Environment> environments = {Environment{"Env", "", {User{"ann", {}}}}};
  const auto environments_before = environments;
  // The record with the open quote starts at byte 25, the length of "Env,ann,KAVRGB20,1,GBP,h\n"
  // (4+4+9+2+4+2). Its field 5 holds the quote.
  EXPECT_EQ(error_of(import_dataset_csv(environments, dataset)),
            unclosed("record 1 (line 2, field: 5, byte: 25)", 2));
  EXPECT_EQ(environments, environments_before);

  // A first import seeds one entry, so any change from the failing import would be visible.
  AccountHistory history{"h", "", {}};
  ASSERT_TRUE(import_history_csv(history, "9,01/01/2025,MT900,t,false,1\n").has_value());
  const AccountHistory history_before = history;
  // The first row "1,01/02/2025,MT900,t,false,1\n" is 2+11+6+2+6+2 = 29 bytes, so record 1 starts
  // at byte 29. The quote opens in field 3.
  EXPECT_EQ(error_of(import_history_csv(history, history_text)),
            unclosed("record 1 (line 2, field: 3, byte: 29)", 2));
  EXPECT_EQ(history, history_before);

  // A quote left open in the header fails the read of the names.
  EXPECT_EQ(error_of(csv_columns(write("open.csv", "id,\"amount\n1,2\n"))),
            unclosed("record 0 (line 1, field: 1, byte: 0)", 1));
  // Only the header is read for the names, so an open quote further down is not met.
  EXPECT_THAT(csv_columns(write("later.csv", "id,amount\n1,\"2\n")).value(),
              ElementsAre("id", "amount"));
}

// ---- account histories ---------------------------------------------------------------------

TEST(HistoryCsv, RowErrorsInOrderOfTheChecks) {
  // Suffix shared by every error for a value that the workspace's decimal cannot hold exactly.
  const std::string kInexact =
      " has more digits than the workspace keeps exactly: at most 28 decimals, and its digits "
      "without the point at most 79228162514264337593543950335";
  struct Case {
    std::string text;
    std::string error;
  };
  // Each case trips one check, and the cases run in the order the checks are made. These cover the
  // field count, the id (a sign, a fraction, and one past the largest std::uint64_t), a real
  // dd/mm/yyyy date with a year of at most four digits and nothing after it, and the type text.
  // Then come the amount and balance columns, the exactness bounds, the '|' list of entry ids (not
  // trimmed, so " x" fails), and duplicates.
  const Case cases[] = {
      {"1,01/02/2025,MT900,t", "line 1: expected at least 5 fields, found 4"},
      {"1,01/02/2025,MT900,t,false,1\n,,\n-7,01/02/2025,MT900,t,false,1",
       "line 2: id \"-7\" is not a number"},
      {"7.0,01/02/2025,MT900,t,false,1", "line 1: id \"7.0\" is not a number"},
      {"18446744073709551616,01/02/2025,MT900,t,false,1",
       "line 1: id \"18446744073709551616\" is not a number"},
      {"1,31/02/2025,MT900,t,false,1", "line 1: date \"31/02/2025\" is not dd/mm/yyyy"},
      {"1,2025-02-01,MT900,t,false,1", "line 1: date \"2025-02-01\" is not dd/mm/yyyy"},
      {"1,1/2/20251,MT900,t,false,1", "line 1: date \"1/2/20251\" is not dd/mm/yyyy"},
      {"1,01/02/2025x,MT900,t,false,1", "line 1: date \"01/02/2025x\" is not dd/mm/yyyy"},
      {"1,01/02/2025,mt940,t,false", "line 1: message type \"mt940\" is not supported"},
      {"1,01/02/2025,MT 940,t,false", "line 1: message type \"MT 940\" is not supported"},
      {"1,01/02/2025,MT900,t,false", "line 1: MT900 needs an amount"},
      {"1,01/02/2025,MT910,t,false,", "line 1: amount \"\" is not a number"},
      {"1,01/02/2025,MT910,t,false,1 000,00", "line 1: amount \"1 000\" is not a number"},
      {"1,01/02/2025,MT940,t,false,1,2,3,4,5", "line 1: MT940 needs 11 fields, found 10"},
      {"1,01/02/2025,MT950,t,false,x,2,3,4,5,", "line 1: closing ledger \"x\" is not a number"},
      {"1,01/02/2025,MT950,t,false,1,y,3,4,5,", "line 1: closing available \"y\" is not a number"},
      {"1,01/02/2025,MT940,t,false,1,2,3,z,5,", "line 1: forward balance \"z\" is not a number"},
      {"1,01/02/2025,MT910,t,false,0.00000000000000000000000000001",
       "line 1: amount \"0.00000000000000000000000000001\"" + kInexact},
      {"1,01/02/2025,MT900,t,false,-1.000000000000000000000000000001",
       "line 1: amount \"-1.000000000000000000000000000001\"" + kInexact},
      {"1,01/02/2025,MT910,t,false,\"79228162514264337593543950335,4\"",
       "line 1: amount \"79228162514264337593543950335,4\"" + kInexact},
      {"1,01/02/2025,MT950,t,false,1,9.9999999999999999999999999999,3,4,5,",
       "line 1: closing available \"9.9999999999999999999999999999\"" + kInexact},
      {"1,01/02/2025,MT940,t,false,1,2,3,4,0.10000000000000000000000000001,",
       "line 1: forward balance \"0.10000000000000000000000000001\"" + kInexact},
      {"1,01/02/2025,MT942,t,false,1,2,3,4,5,3|x", "line 1: statement entry \"x\" is not an id"},
      {"1,01/02/2025,MT942,t,false,1,2,a,b,c,\"3| x\"",
       "line 1: statement entry \" x\" is not an id"},
      {"1,01/02/2025,MT900,t,false,1\n1,1/2/2025,MT910,t,false,2",
       "line 2: entry 1 already exists on 01/02/2025"},
  };
  // A fresh history for each case, and days left empty, show that no row before the failing one is
  // kept.
  for (const Case& c : cases) {
    AccountHistory history{"h", "", {}};
    EXPECT_EQ(import_history_csv(history, c.text).error(), c.error) << c.text;
    EXPECT_TRUE(history.days.empty()) << c.text;
  }
}

// Each row shows a lenient form. "+7" is read as id 7, "1/2/2025" as a date, "900" as MT900, and
// "t900 " is trimmed. TRUE, yes, True and 1 all mean initial. "12,5" is a quoted decimal comma,
// and columns past those the type uses are dropped. The MT942 row shows that forward and items are
// not read for it.
TEST(HistoryCsv, ReadsColumnsOfEachType) {
  AccountHistory history{"h", "", {}};
  auto added = import_history_csv(history,
                                  "+7,1/2/2025,900,t900 ,TRUE,-100.50\n"
                                  "8,01/02/2025,MT910,t910,yes,\"12,5\",ignored\n"
                                  "9,01/02/2025,MT940,t940,True,15,-3,1,-2,0.5,3| 4 ||5\n"
                                  "10,01/02/2025,MT942,t942,1,0,0,text,text,text,\n"
                                  "7,2/2/2025,MT950,t950,false,1,2.50,,,,7|,extra\n");
  ASSERT_TRUE(added.has_value()) << added.error();
  // All five rows are counted, though they fall on two dates.
  EXPECT_EQ(*added, 5u);
  ASSERT_EQ(history.days.size(), 2u);
  EXPECT_EQ(history.days[0].date, year{2025} / 2 / 1);
  const auto& entries = history.days[0].transactions;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].id, 7u);
  EXPECT_EQ(entries[0].mt, MessageType::MT900);
  EXPECT_EQ(entries[0].template_name, "t900");
  EXPECT_TRUE(entries[0].initial);
  // The MT900 amount is kept without the sign its column has: "-100.50" is read as 100.50.
  EXPECT_TRUE(entries[0].amount.identical(dec("100.50")));
  // Import fills fields with the defaults for the message type.
  EXPECT_EQ(entries[0].fields, standard::default_fields(MessageType::MT900));
  EXPECT_FALSE(entries[1].initial);
  EXPECT_TRUE(entries[1].amount.identical(dec("12.5")));
  EXPECT_TRUE(entries[2].initial);
  EXPECT_TRUE(entries[2].ledger_adjustment.identical(dec("15")));
  // Uncleared is kept with the opposite sign to its column: MT940's -3 becomes 3 and, below,
  // MT950's 2.50 becomes -2.50.
  EXPECT_TRUE(entries[2].uncleared.identical(dec("3")));
  EXPECT_EQ(entries[2].forward, (std::vector<Decimal>{dec("1"), dec("-2"), dec("0.5")}));
  // Items "3| 4 ||5" are split on '|', spaces around ids are dropped and the empty piece is
  // skipped.
  EXPECT_EQ(entries[2].items, (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_FALSE(entries[3].initial);
  EXPECT_TRUE(entries[3].forward.empty());
  EXPECT_TRUE(entries[3].items.empty());
  // The same id on another day is another entry.
  const Transaction& other_day = history.days[1].transactions.at(0);
  EXPECT_EQ(other_day.id, 7u);
  EXPECT_TRUE(other_day.uncleared.identical(dec("-2.50")));
  // "7|" gives one item. The trailing bar adds none.
  EXPECT_EQ(other_day.items, (std::vector<std::uint64_t>{7}));
}

TEST(HistoryCsv, ImportsAmountsAtTheEdgesOfWhatTheWorkspaceKeeps) {
  struct Case {
    std::string field;
    std::string kept;
  };
  // Each case pairs an amount column with the text of the decimal it is kept as. The cases cover
  // the smallest value with 28 decimals, the widest digit count, "-0.00" losing its sign, zeros
  // beyond 28 decimals or after the largest integer dropped, and a quoted decimal comma with
  // leading zeros.
  const Case cases[] = {
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
      {"-0.00", "0.00"},
      // Zeros past what a decimal keeps change no value: the amount is read with fewer of them.
      {"1.000000000000000000000000000000000", "1.0000000000000000000000000000"},
      {"79228162514264337593543950335.000", "79228162514264337593543950335"},
      {"\"0007,50\"", "7.50"},
  };
  for (const Case& c : cases) {
    AccountHistory history{"h", "", {}};
    // Each field is placed as the amount of a single MT910 row.
    auto added = import_history_csv(history, "1,01/02/2025,MT910,t,false," + c.field);
    ASSERT_TRUE(added.has_value()) << c.field << ": " << added.error();
    // to_string shows the scale kept, so "0007,50" must come back as 7.50 with its two decimals.
    EXPECT_EQ(history.days.at(0).transactions.at(0).amount.to_string(), c.kept) << c.field;
  }
}

TEST(HistoryCsv, AddsToExistingDaysAndSortsDays) {
  // A minimal MT910 entry with only an id set.
  auto entry = [](std::uint64_t id) {
    return Transaction{.id = id, .mt = MessageType::MT910, .template_name = "t"};
  };
  // Days start unsorted, and two of them share one date so that the ordering rule for equal dates
  // shows.
  AccountHistory history{
      "h",
      "",
      {HistoryDay{year{2025} / 3 / 5, {entry(1)}}, HistoryDay{year{2025} / 3 / 1, {entry(2)}},
       HistoryDay{year{2025} / 3 / 5, {entry(3)}}}};
  EXPECT_EQ(import_history_csv(history,
                               "4,05/03/2025,MT910,t,false,1\n"
                               "5,02/03/2025,MT910,t,false,1\n"
                               "6,05/03/2025,MT910,t,false,1\n")
                .value(),
            3u);
  std::vector<std::pair<unsigned, std::vector<std::uint64_t>>> seen;
  for (const HistoryDay& day : history.days) {
    std::vector<std::uint64_t> ids;
    for (const Transaction& t : day.transactions) ids.push_back(t.id);
    seen.emplace_back(static_cast<unsigned>(day.date.day()), ids);
  }
  // Rows join the first day of their date after its entries; equal dates keep their order.
  using Seen = decltype(seen);
  // Worked through: 1 March holds {2}. 2 March is new and holds {5}. The first 5 March day gets
  // rows 4 and 6 after its 1. The second 5 March day keeps {3} untouched, and the sort is stable.
  EXPECT_EQ(seen, (Seen{{1, {2}}, {2, {5}}, {5, {1, 4, 6}}, {5, {3}}}));

  // An id of the first day's entries, even one only on the second day of that date, is free.
  EXPECT_EQ(import_history_csv(history, "3,05/03/2025,MT910,t,false,1").value(), 1u);
  EXPECT_EQ(import_history_csv(history, "1,05/03/2025,MT910,t,false,1").error(),
            "line 1: entry 1 already exists on 05/03/2025");

  AccountHistory unsorted{
      "u", "", {HistoryDay{year{2025} / 3 / 5, {}}, HistoryDay{year{2025} / 3 / 1, {}}}};
  // Even an import of no rows sorts the days.
  EXPECT_EQ(import_history_csv(unsorted, "").value(), 0u);
  EXPECT_EQ(unsorted.days[0].date, year{2025} / 3 / 1);
}

TEST(HistoryCsv, ExportWritesRowsInDateOrder) {
  AccountHistory history{
      "h",
      "",
      {HistoryDay{
           year{2024} / 3 / 5,
           {Transaction{.id = 3,
                        .mt = MessageType::MT940,
                        .template_name = "s",
                        .items = {1, 2},
                        .ledger_adjustment = dec("-7.25"),
                        .uncleared = dec("120.00"),
                        .forward = {dec("50.00")}},
            Transaction{.id = 4, .mt = MessageType::MT950, .template_name = "s2", .items = {7}}}},
       HistoryDay{
           year{2024} / 3 / 1,
           {Transaction{.id = 1,
                        .mt = MessageType::MT900,
                        .template_name = "d",
                        .initial = true,
                        .amount = dec("100.50")},
            Transaction{
                .id = 2, .mt = MessageType::MT910, .template_name = "c, q", .amount = dec("-100")},
            Transaction{
                .id = 5, .mt = MessageType::MT900, .template_name = "z", .amount = dec("0.00")}}}}};
  // Days are written in date order. MT900 amounts are written with a minus sign even for 0.00,
  // MT910 amounts without their sign, and uncleared negated (120.00 as -120.00, 0 as -0).
  // MT940/MT950 rows fill forward to three values with 0 and end the items list with '|'. Other
  // types stop at the sixth field.
  EXPECT_EQ(export_history_csv(history),
            "1,01/03/2024,MT900,d,true,-100.50\r\n"
            "2,01/03/2024,MT910,\"c, q\",false,100\r\n"
            "5,01/03/2024,MT900,z,false,-0.00\r\n"
            "3,05/03/2024,MT940,s,false,-7.25,-120.00,50.00,0,0,1|2|\r\n"
            "4,05/03/2024,MT950,s2,false,0,-0,0,0,0,7|\r\n");
  // A day with no transactions writes no row.
  EXPECT_EQ(export_history_csv(AccountHistory{"e", "", {HistoryDay{year{2024} / 1 / 1, {}}}}), "");
}

TEST(HistoryCsv, ExportThenImportRoundTrips) {
  AccountHistory history{
      "h",
      "",
      {HistoryDay{
           year{2026} / 10 / 13,
           {Transaction{
                .id = 4, .mt = MessageType::MT900, .template_name = "900", .amount = dec("300.00")},
            Transaction{.id = 6,
                        .mt = MessageType::MT940,
                        .template_name = "940",
                        .items = {4},
                        .uncleared = dec("120.00"),
                        .forward = {dec("50.00"), dec("-20.00"), dec("0"), dec("9")}}}},
       HistoryDay{year{24} / 2 / 1,
                  {Transaction{.id = 0,
                               .mt = MessageType::MT910,
                               .template_name = "910",
                               .initial = true,
                               .amount = dec("2500.00")},
                   Transaction{.id = 1,
                               .mt = MessageType::MT942,
                               .template_name = "942",
                               .items = {0},
                               .ledger_adjustment = dec("-1"),
                               .forward = {dec("5")}}}}}};
  AccountHistory read{"h", "", {}};
  ASSERT_EQ(import_history_csv(read, export_history_csv(history)).value(), 4u);

  // Days come back in date order; forward keeps three values on MT940 and none elsewhere.
  AccountHistory expected = history;
  std::swap(expected.days[0], expected.days[1]);
  expected.days[1].transactions[1].forward.pop_back();
  expected.days[0].transactions[1].forward.clear();
  for (HistoryDay& day : expected.days) {
    for (Transaction& t : day.transactions) t.fields = standard::default_fields(t.mt);
  }
  EXPECT_EQ(read, expected);
  // identical() also compares scale, which equality on Decimal may not, so 300.00 is checked to
  // keep its two decimals.
  EXPECT_TRUE(read.days[1].transactions[0].amount.identical(dec("300.00")));
  EXPECT_TRUE(read.days[1].transactions[1].uncleared.identical(dec("120.00")));
  EXPECT_EQ(export_history_csv(read), export_history_csv(expected));
}

TEST(SortDays, StableByDateOverDaysAndReferences) {
  // Two days share the 1 January date. Only their transaction ids tell them apart, which shows
  // whether a sort keeps them in order.
  std::vector<HistoryDay> days = {
      HistoryDay{year{2025} / 1 / 3, {}}, HistoryDay{year{2025} / 1 / 1, {Transaction{.id = 1}}},
      HistoryDay{year{2025} / 1 / 2, {}}, HistoryDay{year{2025} / 1 / 1, {Transaction{.id = 2}}}};
  std::vector<const HistoryDay*> refs;
  for (const HistoryDay& day : days) refs.push_back(&day);
  // The two 1 January days stay in their original order, followed by 2 and 3 January.
  const std::vector<const HistoryDay*> expected = {&days[1], &days[3], &days[2], &days[0]};
  auto by_sort = refs;
  sort_days_by_date(by_sort);
  EXPECT_EQ(by_sort, expected);
  auto by_statement = refs;
  sort_days_by_date_for_statement(by_statement);
  EXPECT_EQ(by_statement, expected);
  auto by_insertion = refs;
  insertion_sort_days_by_date(by_insertion);
  EXPECT_EQ(by_insertion, expected);

  // Sorting the values themselves must move whole days. The ids 1 then 2 confirm that it is
  // stable.
  sort_days_by_date(days);
  EXPECT_EQ(days[0].transactions.at(0).id, 1u);
  EXPECT_EQ(days[1].transactions.at(0).id, 2u);
  EXPECT_EQ(days[3].date, year{2025} / 1 / 3);
}

}  // namespace
}  // namespace quorvane::workspace
