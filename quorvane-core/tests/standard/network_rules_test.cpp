// The network rules and statement checks, through validation: each case lists what validation
// reports from them, in its sorted order (errors first, then positionless findings first, the
// rest by position; equal findings in the order the rules append them). Validation gathers the
// components the rules read as it splits each field, so a component a rule reads but the
// gathering leaves out silences the rule and its case fails.
#include "standard/network_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "standard/message_types.hpp"
#include "standard/validate.hpp"
#include "validate_fixtures.hpp"

namespace quorvane::standard {
namespace {

using fixtures::err;
using fixtures::warn;

// The findings of the rules among everything validation finds: the rule errors name their rule,
// and the statement checks warn about a block-4 field as a whole, never at a position (the
// other checks' warnings are about the header or sit at a field's position).
bool from_the_rules(const Issue& issue) {
  // Errors are kept on their message prefix alone. A rule error at a field position, such as the
  // C24 placement errors, therefore still passes the filter.
  if (issue.severity == Severity::Error) return issue.message.starts_with("network rule ");
  // tag_from_name is the lenient lookup, so a warning whose tag text names no known tag is
  // dropped.
  return !issue.field && issue.component.empty() && tag_from_name(issue.tag).has_value();
}

std::vector<Issue> rule_issues(MessageType type, const std::vector<FinField>& fields) {
  // The whole message is validated with its type given as the bare number. The rule findings are
  // copied out in validation's sorted order, so every expected list below must follow that order.
  const std::vector<Issue> all =
      validate_message(fixtures::output_message(std::string(message_type_number(type)), fields));
  std::vector<Issue> issues;
  std::copy_if(all.begin(), all.end(), std::back_inserter(issues), from_the_rules);
  return issues;
}

// name becomes the test name. fields is a factory called once per run, so each run edits a fresh
// list. expected must equal the filtered findings exactly, count and order included.
struct Case {
  std::string name;
  MessageType type;
  std::function<std::vector<FinField>()> fields;
  std::vector<Issue> expected;
};

// gtest finds this PrintTo through argument-dependent lookup, so it prints the case name instead
// of the raw bytes of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class NetworkRuleCase : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkRuleCase, FindsExactlyThese) {
  EXPECT_EQ(rule_issues(GetParam().type, GetParam().fields()), GetParam().expected);
}

// gtest requires each generated name to be unique within its suite and made only of letters,
// digits and underscores, so every Case name keeps to that.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

using Edit = std::function<void(std::vector<FinField>&)>;

// base and edit are captured by value, so the returned factory outlives this call and applies edit
// to a new list each time it runs.
std::function<std::vector<FinField>()> with(std::function<std::vector<FinField>()> base,
                                            Edit edit) {
  return [=] {
    std::vector<FinField> fields = base();
    edit(fields);
    return fields;
  };
}

// MT940 fields 20, 25, 28C, 60F, then the given statement lines (each a 61 value), 62F.
std::function<std::vector<FinField>()> statement(std::string opening,
                                                 std::vector<std::string> lines,
                                                 std::string closing) {
  return [=] {
    // Fields 0 to 3 are fixed, so the first statement line sits at index 4 and the closing balance
    // is always last. The placement cases insert at 5 and 6 relying on this.
    std::vector<FinField> fields = {
        {"20", "STMT"}, {"25", "12345678"}, {"28C", "1/1"}, {"60F", opening}};
    for (const std::string& line : lines) fields.push_back({"61", line});
    fields.push_back({"62F", closing});
    return fields;
  };
}

// MT942 fields with the given floor limits, statement lines and totals (empty: left out).
std::function<std::vector<FinField>()> interim(std::vector<std::string> limits,
                                               std::vector<std::string> lines, std::string debits,
                                               std::string credits) {
  return [=] {
    // The floor limits follow 28C at index 3, so 13D lands at 3 plus the number of limits, and
    // every later index shifts by that count.
    std::vector<FinField> fields = {{"20", "INTERIM"}, {"25", "12345678"}, {"28C", "1/1"}};
    for (const std::string& limit : limits) fields.push_back({"34F", limit});
    fields.push_back({"13D", "2503141200+0100"});
    for (const std::string& line : lines) fields.push_back({"61", line});
    if (!debits.empty()) fields.push_back({"90D", debits});
    if (!credits.empty()) fields.push_back({"90C", credits});
    return fields;
  };
}

Edit set(std::size_t position, std::string value) {
  // at() throws on a position outside the list, and gtest reports that as a failure of the case.
  return [=](std::vector<FinField>& fields) { fields.at(position).value = value; };
}

// As the cases use them, mt940 holds 60F at index 3, 62F at 8 and 64 at 9. mt942 holds 90D at 10
// and an 86 at 12, and the MT950 fixture holds 62M at 6. The MT900 fixture holds 32A at 4, and the
// MT910 fixture holds 32A at 3 and its ordering party at 4.
const auto mt940 = fixtures::mt940_fields;
const auto mt942 = fixtures::mt942_fields;

// Each balance or total is compared with the first readable currency: 60F in MT940, 60M in MT950,
// 34F in MT942. The cited rule number depends on the type, C2 for MT940 and C1 for MT942 and
// MT950. The expectations accept EUX against EUR.
INSTANTIATE_TEST_SUITE_P(
    Currencies, NetworkRuleCase,
    ::testing::Values(Case{"SameCountryLettersPass",
                           MessageType::MT940,
                           with(mt940, set(8, "C250314EUX800,00")),
                           {}},
                      Case{"EachLaterFieldAgainstTheFirst",
                           MessageType::MT940,
                           with(mt940,
                                [](auto& f) {
                                  // Both fields change, yet each is reported against 60F and the
                                  // two are never compared with each other. Both findings carry
                                  // code C27 and no position.
                                  f[8].value = "C250314USD800,00";
                                  f[9].value = "C250314USD800,00";
                                }),
                           {err(-1, "62F", "", "C27",
                                "network rule C2: currency USD in 62F differs from EUR in 60F"),
                            err(-1, "64", "", "C27",
                                "network rule C2: currency USD in 64 differs from EUR in 60F")}},
                      Case{"TotalsAgainstFloorLimitInMT942",
                           MessageType::MT942,
                           with(mt942, set(10, "1USD250,00")),
                           {err(-1, "90D", "", "C27",
                                "network rule C1: currency USD in 90D differs from EUR in 34F")}},
                      Case{"ForwardBalanceInMT940",
                           MessageType::MT940,
                           with(mt940,
                                [](auto& f) {
                                  // A 65 appended after the fixture's last field is still checked
                                  // against 60F.
                                  f.push_back({"65", "C250315CHF800,00"});
                                }),
                           {err(-1, "65", "", "C27",
                                "network rule C2: currency CHF in 65 differs from EUR in 60F")}},
                      Case{"ClosingBalanceInMT950",
                           MessageType::MT950,
                           with(fixtures::mt950_fields, set(6, "C250314USD100,00")),
                           {err(-1, "62M", "", "C27",
                                "network rule C1: currency USD in 62M differs from GBP in 60M")}},
                      // The opening balance does not split, so the closing balance becomes the
                      // reference and the balance rules have nothing to compare.
                      Case{"UnreadableCurrencyTakesNoPart",
                           MessageType::MT940,
                           with(mt940,
                                [](auto& f) {
                                  f[3].value = "C250313EU1000,00";
                                  f[9].value = "C250314EUR800,00";
                                }),
                           {}}),
    case_name);

// Field 86 is accepted right after a 61, or as the last field whatever tag that field has. The
// error sits at the 86's own position and cites C1 in MT940 and C3 in MT942.
INSTANTIATE_TEST_SUITE_P(
    Placement, NetworkRuleCase,
    ::testing::Values(
        Case{"SecondInformationFieldAfterALine",
             MessageType::MT940,
             with(statement("C250313EUR1000,00", {"2503140314D250,00NTRFREF1"}, "C250314EUR750,00"),
                  [](auto& f) {
                    // Index 4 holds the only 61, so FIRST at 5 follows it. SECOND at 6 follows
                    // FIRST and has 62F after it, so only SECOND is reported, at position 6.
                    f.insert(f.begin() + 5, {"86", "FIRST"});
                    f.insert(f.begin() + 6, {"86", "SECOND"});
                  }),
             {err(6, "86", "", "C24",
                  "network rule C1: field 86 must follow a 61, or be the last field of the "
                  "message")}},
        Case{"InformationFieldAtTheEnd",
             MessageType::MT940,
             with(statement("C250313EUR1000,00", {"2503140314D250,00NTRFREF1"}, "C250314EUR750,00"),
                  [](auto& f) {
                    f.insert(f.begin() + 5, {"86", "FIRST"});
                    // Appended after 62F, SECOND is the last field and passes.
                    f.push_back({"86", "SECOND"});
                  }),
             {}},
        Case{"UnknownLastFieldStillCountsAsLast",
             MessageType::MT942,
             with(mt942,
                  [](auto& f) {
                    // Field 99 names no tag, yet once it follows the fixture's 86 at index 12,
                    // that 86 is no longer last, and it does not follow a 61.
                    f.push_back({"99", "X"});
                  }),
             {err(12, "86", "", "C24",
                  "network rule C3: field 86 must follow a 61, or be the last field of the "
                  "message")}},
        Case{"NoFields", MessageType::MT940, [] { return std::vector<FinField>{}; }, {}}),
    case_name);

// One 34F must carry no D/C mark, and two must be marked D then C. Each breach gives one
// positionless C23 error on 34F under rule C2.
INSTANTIATE_TEST_SUITE_P(
    FloorLimitMarks, NetworkRuleCase,
    ::testing::Values(
        Case{"OneFloorLimitWithAMark",
             MessageType::MT942,
             interim({"EURD100,00"}, {"2503140314D250,00NTRFREF1"}, "1EUR250,00", ""),
             {err(-1, "34F", "", "C23",
                  "network rule C2: with one field 34F the D/C mark must not be used")}},
        Case{"TwoFloorLimitsCreditFirst",
             MessageType::MT942,
             interim({"EURC200,00", "EURD100,00"}, {"2503140314D250,00NTRFREF1"}, "1EUR250,00", ""),
             {err(-1, "34F", "", "C23",
                  "network rule C2: with two fields 34F the first must be D and the second C")}},
        Case{"OneFloorLimitWithoutMark",
             MessageType::MT942,
             interim({"EUR100,00"}, {"2503140314D250,00NTRFREF1"}, "1EUR250,00", ""),
             {}}),
    case_name);

// D250,00 counts -250.00 and the reversed debit RD50,00 counts +50.00, so 1000.00 - 200.00 =
// 800.00 matches the closing balance. RC counts as a debit, and a D-marked closing balance is
// negative. A D-marked zero equals a computed 0 but prints as -0.00. An unreadable line amount is
// left out of the sum. The closing date may equal the opening date but not precede it. A sum
// outside the decimal range skips the check.
INSTANTIATE_TEST_SUITE_P(
    Balances, NetworkRuleCase,
    ::testing::Values(
        Case{"LinesAddUpToTheClosingBalance",
             MessageType::MT940,
             statement("C250313EUR1000,00",
                       {"2503140314D250,00NTRFREF1", "2503140314RD50,00NTRFREF2"},
                       "C250314EUR800,00"),
             {}},
        Case{
            "ClosingWithBareDecimalComma",
            MessageType::MT940,
            statement("C250313EUR1000,00",
                      {"2503140314D250,00NTRFREF1", "2503140314RD50,00NTRFREF2"}, "C250314EUR800,"),
            {}},
        Case{"ClosingMarkedDebit",
             MessageType::MT940,
             statement("C250313EUR1000,00",
                       {"2503140314D250,00NTRFREF1", "2503140314RD50,00NTRFREF2"},
                       "D250314EUR800,00"),
             {warn(-1, "62F", "", "",
                   "opening balance 1000.00 plus the statement lines (-200.00) is 800.00, but the "
                   "closing balance is -800.00")}},
        Case{"ReversedCreditIsADebit",
             MessageType::MT940,
             statement("C250313EUR1000,00", {"2503140314RC100,00NTRFREF1"}, "C250314EUR1100,00"),
             {warn(-1, "62F", "", "",
                   "opening balance 1000.00 plus the statement lines (-100.00) is 900.00, but the "
                   "closing balance is 1100.00")}},
        Case{"ZeroMarkedDebitEqualsZero",
             MessageType::MT940,
             statement("C250313EUR10,00", {"2503140314D10,00NTRFREF1"}, "D250314EUR0,00"),
             {}},
        Case{"ZeroMarkedDebitKeepsItsSign",
             MessageType::MT940,
             statement("C250313EUR10,00", {}, "D250314EUR0,00"),
             {warn(-1, "62F", "", "",
                   "opening balance 10.00 plus the statement lines (0) is 10.00, but the closing "
                   "balance is -0.00")}},
        Case{"UnreadableLineIsLeftOut",
             MessageType::MT940,
             statement("C250313EUR1000,00",
                       {"2503140314D250,00NTRFREF1", "2503140314D1,2,3NTRFREF2"},
                       "C250314EUR750,00"),
             {}},
        Case{"IntermediateClosingBalanceInMT950",
             MessageType::MT950,
             with(fixtures::mt950_fields, set(6, "C250314GBP99,00")),
             {warn(-1, "62M", "", "",
                   "opening balance -10.00 plus the statement lines (110.00) is 100.00, but the "
                   "closing balance is 99.00")}},
        Case{"ClosingDatedBeforeOpening",
             MessageType::MT940,
             statement("C250313EUR1000,00", {}, "C250312EUR1000,00"),
             {warn(-1, "62F", "", "", "the closing balance is dated before the opening balance")}},
        Case{"ClosingDatedOnOpeningDate",
             MessageType::MT940,
             statement("C250313EUR1000,00", {}, "C250313EUR1000,00"),
             {}},
        Case{"ForwardBalancesOnAndAfterTheClosingDate",
             MessageType::MT940,
             with(mt940,
                  [](auto& f) {
                    // The fixture's closing balance is dated 250314, so only 250315 is strictly
                    // later. The entries dated on it and before it each warn once.
                    f.push_back({"65", "C250314EUR800,00"});
                    f.push_back({"65", "C250315EUR800,00"});
                    f.push_back({"65", "C250301EUR800,00"});
                  }),
             {warn(-1, "65", "", "",
                   "a forward available balance should be dated after the closing balance"),
              warn(-1, "65", "", "",
                   "a forward available balance should be dated after the closing balance")}},
        Case{"UnreadableClosingDateSilencesDateRules",
             MessageType::MT940,
             with(mt940,
                  [](auto& f) {
                    // February has no 30th, so the closing date does not read. Both date rules
                    // then stay silent, even with an opening date after it and a forward balance
                    // before it.
                    f[8].value = "C250230EUR800,00";
                    f[3].value = "C250331EUR1000,00";
                    f.push_back({"65", "C250101EUR800,00"});
                  }),
             {}},
        // 7e28 + 7e28 leaves the decimal range: the equation is not judged at all.
        Case{"SumOutOfRangeIsSilent",
             MessageType::MT940,
             statement("C250313EUR70000000000000000000000000000,",
                       {"2503140314C70000000000000000000000000000,NTRFREF1"}, "C250314EUR1,00"),
             {}}),
    case_name);

// Each total is a count, a currency and an amount, compared with the count and sum of matching
// lines. D and RC lines are debits for 90D, and C and RD lines are credits for 90C. In
// DeclaredTotalsDiffer, D100,00 and RC50,00 make 2 debits totalling 150.00, and RD7,00 one credit
// of 7.00. Leading zeros in a count read as its number. An unreadable total warns with empty
// places, and a zero debit line still counts as an entry.
INSTANTIATE_TEST_SUITE_P(
    Totals, NetworkRuleCase,
    ::testing::Values(
        Case{"NoDebitsDeclaredAsZero",
             MessageType::MT942,
             interim({"EUR1,00"}, {"2503140314C300,00NTRFREF1"}, "0EUR0,", "1EUR300,00"),
             {}},
        Case{"LeadingZerosAndBareComma",
             MessageType::MT942,
             interim({"EUR1,00"}, {"2503140314D100,00NTRFREF1", "2503140314D50,00NTRFREF2"},
                     "00002EUR150,", ""),
             {}},
        Case{"DeclaredTotalsDiffer",
             MessageType::MT942,
             interim({"EUR1,00"},
                     {"2503140314D100,00NTRFREF1", "2503140314RC50,00NTRFREF2",
                      "2503140314RD7,00NTRFREF3"},
                     "1EUR100,00", "1EUR6,00"),
             {warn(-1, "90D", "", "",
                   "90D reports 1 entries totalling 100.00, the statement lines have 2 totalling "
                   "150.00"),
              warn(-1, "90C", "", "",
                   "90C reports 1 entries totalling 6.00, the statement lines have 1 totalling "
                   "7.00")}},
        Case{
            "UnreadableTotalsLeaveTheirPlacesEmpty",
            MessageType::MT942,
            interim({"EUR1,00"}, {"2503140314C300,00NTRFREF1"}, "", "X"),
            {warn(-1, "90C", "", "",
                  "90C reports  entries totalling , the statement lines have 1 totalling 300.00")}},
        Case{
            "DebitOfZeroCountsAsDebit",
            MessageType::MT942,
            interim({"EUR0,"}, {"2503140314D0,00NTRFREF1"}, "0EUR0,", ""),
            {warn(-1, "90D", "", "",
                  "90D reports 0 entries totalling 0, the statement lines have 1 totalling 0.00")}},
        Case{"TotalOutOfRangeIsSilent",
             MessageType::MT942,
             interim({"EUR1,00"},
                     {"2503140314C50000000000000000000000000000,NTRFREF1",
                      "2503140314C50000000000000000000000000000,NTRFREF2"},
                     "", "2EUR1,"),
             {}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    FloorLimits, NetworkRuleCase,
    ::testing::Values(
        Case{"DebitAndCreditLimits",
             MessageType::MT942,
             interim({"EURD100,00", "EURC200,00"},
                     {"2503140314D50,00NTRFREF1", "2503140314C200,00NTRFREF2",
                      "2503140314C199,99NTRFREF3", "2503140314RC99,NTRFREF4"},
                     "", ""),
             {warn(-1, "61", "", "",
                   "statement line 1 (50.00) is below the floor limit 100.00 in 34F"),
              warn(-1, "61", "", "",
                   "statement line 3 (199.99) is below the floor limit 200.00 in 34F"),
              warn(-1, "61", "", "",
                   "statement line 4 (99) is below the floor limit 100.00 in 34F")}},
        Case{"OnlyADebitLimit",
             MessageType::MT942,
             interim({"EURD100,00"}, {"2503140314C1,00NTRFREF1"}, "", ""),
             {err(-1, "34F", "", "C23",
                  "network rule C2: with one field 34F the D/C mark must not be used")}},
        Case{"LimitWithoutMarkAppliesToBoth",
             MessageType::MT942,
             interim({"EUR100,00"}, {"2503140314C1,00NTRFREF1", "2503140314D2,00NTRFREF2"}, "", ""),
             {warn(-1, "61", "", "",
                   "statement line 1 (1.00) is below the floor limit 100.00 in 34F"),
              warn(-1, "61", "", "",
                   "statement line 2 (2.00) is below the floor limit 100.00 in 34F")}},
        Case{"ZeroLimitIsNeverUndercut",
             MessageType::MT942,
             interim({"EUR0,"}, {"2503140314C0,00NTRFREF1"}, "", ""),
             {}}),
    case_name);

// An MT910 with neither 50a nor 52a gets one positionless C06 error, even with no fields at all. A
// zero 32A amount warns in MT900 and MT910, bare "0," included. An unreadable amount leaves the
// zero check silent.
INSTANTIATE_TEST_SUITE_P(
    Confirmations, NetworkRuleCase,
    ::testing::Values(
        Case{"OrderingPartyMissing",
             MessageType::MT910,
             with(fixtures::mt910_fields, [](auto& f) { f.erase(f.begin() + 4); }),
             {err(-1, "50a", "", "C06",
                  "network rule C1: an MT910 must have field 50a (ordering customer) or field 52a "
                  "(ordering institution)")}},
        Case{"MT910WithoutFields",
             MessageType::MT910,
             [] { return std::vector<FinField>{}; },
             {err(-1, "50a", "", "C06",
                  "network rule C1: an MT910 must have field 50a (ordering customer) or field 52a "
                  "(ordering institution)")}},
        Case{"ZeroAmountInMT900",
             MessageType::MT900,
             with(fixtures::mt900_fields, set(4, "250314EUR0,00")),
             {warn(-1, "32A", "", "", "the amount is zero")}},
        Case{"ZeroAmountWithBareComma",
             MessageType::MT910,
             with(fixtures::mt910_fields, set(3, "250314JPY0,")),
             {warn(-1, "32A", "", "", "the amount is zero")}},
        Case{"UnreadableAmount",
             MessageType::MT900,
             with(fixtures::mt900_fields, set(4, "250314EUR0,0,0")),
             {}}),
    case_name);

TEST(NetworkRules, OrderingInstitutionInsteadOfCustomer) {
  std::vector<FinField> fields = fixtures::mt910_fields();
  // 52D is an ordering institution and satisfies the MT910 rule.
  fields[4] = {"52D", "BANK OF NOWHERE"};
  EXPECT_EQ(rule_issues(MessageType::MT910, fields), std::vector<Issue>{});
  // 56A is not an ordering party, so the single rule C1 error comes back.
  fields[4] = {"56A", "BANKGB2L"};
  EXPECT_EQ(rule_issues(MessageType::MT910, fields).size(), 1u);
}

// The rules append in their fixed order (currencies, placement of 86, 34F marks, totals, floor
// limits), which sorting keeps among findings of the same severity and position.
TEST(NetworkRules, ReportInRuleOrder) {
  // The case has one credit-marked limit, one credit line and a 90C in USD. The 86 inserted at
  // index 4 lands between 34F and 13D, after no 61.
  std::vector<FinField> fields =
      interim({"EURC1,00"}, {"2503140314C0,50NTRFREF1"}, "", "1USD9,00")();
  fields.insert(fields.begin() + 4, {"86", "MISPLACED"});
  // Sorting puts errors first and, among them, positionless ones before the 86 error at position
  // 4, so the 34F mark error comes before it. The currency mismatch does not stop the totals
  // check. The flagged mark still makes the limit apply to the C0,50 line.
  EXPECT_EQ(
      rule_issues(MessageType::MT942, fields),
      (std::vector<Issue>{
          err(-1, "90C", "", "C27", "network rule C1: currency USD in 90C differs from EUR in 34F"),
          err(-1, "34F", "", "C23",
              "network rule C2: with one field 34F the D/C mark must not be used"),
          err(4, "86", "", "C24",
              "network rule C3: field 86 must follow a 61, or be the last field of the message"),
          warn(-1, "90C", "", "",
               "90C reports 1 entries totalling 9.00, the statement lines have 1 totalling 0.50"),
          warn(-1, "61", "", "", "statement line 1 (0.50) is below the floor limit 1.00 in 34F")}));
}

TEST(NetworkRules, MT940WithoutFieldsHasNoFinding) {
  // None of these four types yields a rule finding with no fields. MT910 is not among them because
  // its ordering-party rule fires on an empty message.
  EXPECT_EQ(rule_issues(MessageType::MT940, {}), std::vector<Issue>{});
  EXPECT_EQ(rule_issues(MessageType::MT950, {}), std::vector<Issue>{});
  EXPECT_EQ(rule_issues(MessageType::MT942, {}), std::vector<Issue>{});
  EXPECT_EQ(rule_issues(MessageType::MT900, {}), std::vector<Issue>{});
}

}  // namespace
}  // namespace quorvane::standard
