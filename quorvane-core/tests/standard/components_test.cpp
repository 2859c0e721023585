// Splitting field values into components and composing them back: the exact components of the
// awkward values, the round trip over drawn components for every tag, the raw fallback and the
// occurrence keys.
#include "standard/components.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/text.hpp"

namespace quorvane::standard {
namespace {

// ---- Splitting: exact components -------------------------------------------------------------

struct SplitCase {
  // The tag whose splitting rule is applied, and whose name prefixes every expected key.
  Tag tag;
  // The value as typed. CR LF and LF are both accepted, and the stored components hold LF:
  // "ACC\r\nX" for 25 is stored as "ACC\nX".
  std::string value;
  // Occurrence 0 gives bare keys. From 1 on, "#n" is appended to every key, raw included: 62M at 2
  // stores "62M_Raw#2".
  unsigned occurrence;
  // The answer split_components must give. Every false case also expects a Raw key, or only a Raw
  // key, in the map.
  bool composes_back;
  FieldValues expected;  // the whole map after splitting into an empty one
};

// gtest finds this overload through argument-dependent lookup in the same namespace. A failing
// parameter is then named by tag, occurrence and value, such as 65 #1 "C250314EUR1234,56", instead
// of a byte dump.
void PrintTo(const SplitCase& c, std::ostream* out) {
  *out << tag_name(c.tag) << " #" << c.occurrence << " \"" << c.value << "\"";
}

// A parameterised fixture. Each INSTANTIATE_TEST_SUITE_P group below feeds its own list of
// SplitCase values through the one test.
class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, StoresExactlyTheseComponents) {
  const SplitCase& c = GetParam();
  // The split starts from an empty map, so comparing whole maps also catches any extra key, such
  // as an unexpected Raw.
  FieldValues values;
  EXPECT_EQ(split_components(c.tag, c.value, c.occurrence, values), c.composes_back);
  EXPECT_EQ(values, c.expected);
}

// The Arabic-Indic digits 2 5 0 3 1 4: a decimal digit to the splitting expressions.
const std::string kArabicDate = "\u0662\u0665\u0660\u0663\u0661\u0664";

// Single-line tags keep their text whole. A line end in 20 or 25 still fills Component1 (with LF)
// but answers false and adds Raw. 28C splits at the first slash only, so "1/2/3" gives "1" and
// "2/3". "123/" fails because an empty sequence composes without its slash, back to "123".
INSTANTIATE_TEST_SUITE_P(
    SingleLineAndNumbers, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T20, "REF1", 0, true, {{"20_Component1", "REF1"}}},
        SplitCase{Tag::T20, "", 0, true, {{"20_Component1", ""}}},
        SplitCase{
            Tag::T20, "REF1\nX", 0, false, {{"20_Component1", "REF1\nX"}, {"20_Raw", "REF1\nX"}}},
        SplitCase{
            Tag::T25, "ACC\r\nX", 0, false, {{"25_Component1", "ACC\nX"}, {"25_Raw", "ACC\nX"}}},
        SplitCase{
            Tag::T28C, "123/1", 0, true, {{"28C_Component1", "123"}, {"28C_Component2", "1"}}},
        SplitCase{Tag::T28C, "123", 0, true, {{"28C_Component1", "123"}, {"28C_Component2", ""}}},
        SplitCase{Tag::T28C,
                  "123/",
                  0,
                  false,
                  {{"28C_Component1", "123"}, {"28C_Component2", ""}, {"28C_Raw", "123/"}}},
        SplitCase{
            Tag::T28C, "1/2/3", 0, true, {{"28C_Component1", "1"}, {"28C_Component2", "2/3"}}}));

// When a value does not fit the tag's shape, only Raw is stored. Examples: 32A "250314EUR" lacks
// an amount, 13D has "*" where a sign belongs, and 90D "123456" has six digits where the 90D
// expression allows one to five. Arabic-Indic digits pass as a date. A missing 34F mark becomes
// "".
INSTANTIATE_TEST_SUITE_P(
    Expressions, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T32A,
                  "250314EUR1000,00",
                  0,
                  true,
                  {{"32A_Component1", "250314"},
                   {"32A_Component2", "EUR"},
                   {"32A_Component3", "1000,00"}}},
        SplitCase{Tag::T32A, "250314EUR", 0, false, {{"32A_Raw", "250314EUR"}}},
        SplitCase{
            Tag::T32A,
            kArabicDate + "EUR1,",
            0,
            true,
            {{"32A_Component1", kArabicDate}, {"32A_Component2", "EUR"}, {"32A_Component3", "1,"}}},
        SplitCase{
            Tag::T34F,
            "EURD1000,",
            0,
            true,
            {{"34F_Component1", "EUR"}, {"34F_Component2", "D"}, {"34F_Component3", "1000,"}}},
        SplitCase{Tag::T34F,
                  "EUR1000,",
                  0,
                  true,
                  {{"34F_Component1", "EUR"}, {"34F_Component2", ""}, {"34F_Component3", "1000,"}}},
        SplitCase{Tag::T13D,
                  "2503141530+0100",
                  0,
                  true,
                  {{"13D_Component1", "250314"},
                   {"13D_Component2", "1530"},
                   {"13D_Component3", "+"},
                   {"13D_Component4", "0100"}}},
        SplitCase{Tag::T13D, "2503141530*0100", 0, false, {{"13D_Raw", "2503141530*0100"}}},
        SplitCase{
            Tag::T90C,
            "12345EUR10,5",
            0,
            true,
            {{"90C_Component1", "12345"}, {"90C_Component2", "EUR"}, {"90C_Component3", "10,5"}}},
        SplitCase{Tag::T90D, "123456EUR10,5", 0, false, {{"90D_Raw", "123456EUR10,5"}}},
        SplitCase{Tag::T60F,
                  "C250314EUR1234,56",
                  0,
                  true,
                  {{"60F_Component1", "C"},
                   {"60F_Component2", "250314"},
                   {"60F_Component3", "EUR"},
                   {"60F_Component4", "1234,56"}}},
        SplitCase{Tag::T65,
                  "C250314EUR1234,56",
                  1,
                  true,
                  {{"65_Component1#1", "C"},
                   {"65_Component2#1", "250314"},
                   {"65_Component3#1", "EUR"},
                   {"65_Component4#1", "1234,56"}}},
        SplitCase{Tag::T62M, "X250314EUR1,", 2, false, {{"62M_Raw#2", "X250314EUR1,"}}}));

// Builds the expected 61 map, one key per part in the order of the 61 expression's groups. parts
// must hold at least nine entries, since it is indexed without a check.
FieldValues statement_line(std::vector<std::string> parts) {
  static const std::vector<std::string> keys = {
      "61_ValueDate", "61_EntryDate", "61_CreditIndicator",
      "61_FundsCode", "61_Amount",    "61_TransactionType",
      "61_OwnersRef", "61_BanksRef",  "61_SupplementaryDetails"};
  FieldValues values;
  for (std::size_t i = 0; i < keys.size(); ++i) values[keys[i]] = parts[i];
  return values;
}

// Returns a copy of values with key set or replaced. The cases use it to add the Raw key that a
// failed split keeps beside its components.
FieldValues with(FieldValues values, std::string key, std::string value) {
  values[std::move(key)] = std::move(value);
  return values;
}

// "CR5," reads as mark C and funds code R, because RC needs R first. An empty owner's reference,
// or details over more than one line, still store the parts but answer false and add Raw. A bad
// mark "X" stores only Raw.
INSTANTIATE_TEST_SUITE_P(
    StatementLine, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T61, "2503140314RC100,00NTRFREF1//BANK1\nDETAILS", 0, true,
                  statement_line({"250314", "0314", "RC", "", "100,00", "NTRF", "REF1", "BANK1",
                                  "DETAILS"})},
        SplitCase{Tag::T61, "2503140314RC100,00NTRFREF1//BANK1\r\nDETAILS", 0, true,
                  statement_line({"250314", "0314", "RC", "", "100,00", "NTRF", "REF1", "BANK1",
                                  "DETAILS"})},
        SplitCase{Tag::T61, "250314CR5,NMSCREF//A//B", 0, true,
                  statement_line({"250314", "", "C", "R", "5,", "NMSC", "REF", "A//B", ""})},
        SplitCase{Tag::T61, "250314C5,NMSC", 0, false,
                  with(statement_line({"250314", "", "C", "", "5,", "NMSC", "", "", ""}), "61_Raw",
                       "250314C5,NMSC")},
        SplitCase{
            Tag::T61, "250314C5,NMSCREF\nDETAILS\nMORE", 0, false,
            with(statement_line({"250314", "", "C", "", "5,", "NMSC", "REF", "", "DETAILS\nMORE"}),
                 "61_Raw", "250314C5,NMSCREF\nDETAILS\nMORE")},
        // An empty bank's reference or empty details lose their separator on composing.
        SplitCase{Tag::T61, "250314C5,NMSCREF//", 0, false,
                  with(statement_line({"250314", "", "C", "", "5,", "NMSC", "REF", "", ""}),
                       "61_Raw", "250314C5,NMSCREF//")},
        SplitCase{Tag::T61, "250314C5,NMSCREF\n", 0, false,
                  with(statement_line({"250314", "", "C", "", "5,", "NMSC", "REF", "", ""}),
                       "61_Raw", "250314C5,NMSCREF\n")},
        SplitCase{Tag::T61, "250314X5,NMSCREF", 0, false, {{"61_Raw", "250314X5,NMSCREF"}}}));

// Builds the six expected narrative keys prefix+n+suffix, with n from 1 to 6. Lines are padded to
// six with "" by resize; the suffix carries the occurrence, as in "61_86_Line1#3".
FieldValues narrative(const std::string& prefix, std::vector<std::string> lines,
                      const std::string& suffix = "") {
  FieldValues values;
  lines.resize(6);
  for (std::size_t i = 0; i < 6; ++i) {
    values[prefix + std::to_string(i + 1) + suffix] = lines[i];
  }
  return values;
}

// Seven lines exceed the six components and leave only Raw. "A\n\nB" stores its lines but answers
// false, since composing drops the blank line. 61_86 keeps leading and trailing spaces. Its raw
// key is spelled "61+86_Raw". An empty 86 gives six empty components and answers true.
INSTANTIATE_TEST_SUITE_P(
    Narratives, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T86, "1\n2\n3\n4\n5\n6", 0, true,
                  narrative("86_Component", {"1", "2", "3", "4", "5", "6"})},
        SplitCase{Tag::T86, "1\n2\n3\n4\n5\n6\n7", 0, false, {{"86_Raw", "1\n2\n3\n4\n5\n6\n7"}}},
        SplitCase{Tag::T86, "A\n\nB", 0, false,
                  with(narrative("86_Component", {"A", "", "B"}), "86_Raw", "A\n\nB")},
        SplitCase{Tag::T72, "/ACC/ONE\r\n//TWO", 0, true,
                  narrative("72_Component", {"/ACC/ONE", "//TWO"})},
        SplitCase{Tag::T61_86, " KEPT WHOLE ", 3, true,
                  narrative("61_86_Line", {" KEPT WHOLE "}, "#3")},
        SplitCase{Tag::T61_86, "ONE\n \t", 0, false,
                  with(narrative("61_86_Line", {"ONE", " \t"}), "61+86_Raw", "ONE\n \t")},
        SplitCase{Tag::T86, "", 0, true, narrative("86_Component", {})}));

// For 50K, a first line that opens with "/" is the account; otherwise the account is empty and
// every line is a name line, up to four. For 50A, the BIC line is required and only an account
// line may precede it. A lone "/" stores empty components plus Raw, because an empty account
// composes without its slash.
INSTANTIATE_TEST_SUITE_P(
    OrderingCustomer, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T50K,
                  "/12345\nNAME\nSTREET",
                  0,
                  true,
                  {{"50K_Component1", "12345"},
                   {"50K_Component2", "NAME"},
                   {"50K_Component3", "STREET"},
                   {"50K_Component4", ""},
                   {"50K_Component5", ""}}},
        SplitCase{Tag::T50K,
                  "NAME",
                  0,
                  true,
                  {{"50K_Component1", ""},
                   {"50K_Component2", "NAME"},
                   {"50K_Component3", ""},
                   {"50K_Component4", ""},
                   {"50K_Component5", ""}}},
        SplitCase{Tag::T50K,
                  "/1\nA\nB\nC\nD",
                  0,
                  true,
                  {{"50K_Component1", "1"},
                   {"50K_Component2", "A"},
                   {"50K_Component3", "B"},
                   {"50K_Component4", "C"},
                   {"50K_Component5", "D"}}},
        // Raw keeps nothing but the raw value, not even the account.
        SplitCase{Tag::T50K, "/1\nA\nB\nC\nD\nE", 0, false, {{"50K_Raw", "/1\nA\nB\nC\nD\nE"}}},
        SplitCase{Tag::T50K, "A\nB\nC\nD\nE", 0, false, {{"50K_Raw", "A\nB\nC\nD\nE"}}},
        SplitCase{Tag::T50K,
                  "/",
                  0,
                  false,
                  {{"50K_Component1", ""},
                   {"50K_Component2", ""},
                   {"50K_Component3", ""},
                   {"50K_Component4", ""},
                   {"50K_Component5", ""},
                   {"50K_Raw", "/"}}},
        SplitCase{Tag::T50A,
                  "/12345\nBANKBEBB",
                  0,
                  true,
                  {{"50A_Component1", "12345"}, {"50A_Component2", "BANKBEBB"}}},
        SplitCase{Tag::T50A,
                  "BANKBEBB",
                  0,
                  true,
                  {{"50A_Component1", ""}, {"50A_Component2", "BANKBEBB"}}},
        SplitCase{Tag::T50A, "12345\nBANKBEBB", 0, false, {{"50A_Raw", "12345\nBANKBEBB"}}},
        SplitCase{Tag::T50A, "/1\nBANKBEBB\nX", 0, false, {{"50A_Raw", "/1\nBANKBEBB\nX"}}},
        SplitCase{
            Tag::T50A,
            "/\nBANKBEBB",
            0,
            false,
            {{"50A_Component1", ""}, {"50A_Component2", "BANKBEBB"}, {"50A_Raw", "/\nBANKBEBB"}}}));

// Expected 52A map: mark, clearing code ("-" when there is none), number after the code, and BIC.
FieldValues party_52a(std::string mark, std::string code, std::string number, std::string bic) {
  return {{"52A_Component1", mark},
          {"52A_Component2P", code},
          {"52A_Component2S", number},
          {"52A_Component3", bic}};
}

// A code counts only if it is a listed clearing code: "//XY1234" keeps "/XY1234" as the number,
// and "//B" keeps "/B". A slash line without a second slash, such as "/D", is all number. A single
// line, even "/12345", is the BIC. "/D/" fails because an empty number composes back as "/D".
INSTANTIATE_TEST_SUITE_P(
    Parties, SplitTest,
    ::testing::Values(
        SplitCase{Tag::T52A, "/D/12345678\nBANKDEFF", 0, true,
                  party_52a("D", "-", "12345678", "BANKDEFF")},
        SplitCase{Tag::T52A, "//BL12345678\nBANKDEFF", 0, true,
                  party_52a("", "BL", "12345678", "BANKDEFF")},
        SplitCase{Tag::T52A, "//XY1234\nBANKDEFF", 0, true,
                  party_52a("", "-", "/XY1234", "BANKDEFF")},
        SplitCase{Tag::T52A, "/C//AT12345\nBANKDEFF", 0, true,
                  party_52a("C", "AT", "12345", "BANKDEFF")},
        SplitCase{Tag::T52A, "//SW\nBANKDEFF", 0, true, party_52a("", "SW", "", "BANKDEFF")},
        SplitCase{Tag::T52A, "//B\nBANKDEFF", 0, true, party_52a("", "-", "/B", "BANKDEFF")},
        SplitCase{Tag::T52A, "/D\nBANKDEFF", 0, true, party_52a("", "-", "D", "BANKDEFF")},
        SplitCase{Tag::T52A, "/D123\nBANKDEFF", 0, true, party_52a("", "-", "D123", "BANKDEFF")},
        SplitCase{Tag::T52A, "/\nBANKDEFF", 0, false,
                  with(party_52a("", "-", "", "BANKDEFF"), "52A_Raw", "/\nBANKDEFF")},
        SplitCase{Tag::T52A, "/D/\nBANKDEFF", 0, false,
                  with(party_52a("D", "-", "", "BANKDEFF"), "52A_Raw", "/D/\nBANKDEFF")},
        SplitCase{Tag::T52A, "/12345", 0, true, party_52a("", "-", "", "/12345")},
        SplitCase{Tag::T52A, "/D/1\nBANKDEFF\nX", 0, false, {{"52A_Raw", "/D/1\nBANKDEFF\nX"}}},
        SplitCase{Tag::T52A, "BANKDEFF\nX", 0, false, {{"52A_Raw", "BANKDEFF\nX"}}},
        SplitCase{Tag::T56A,
                  "//CH123456\nBANKDEFF",
                  0,
                  true,
                  {{"56A_Component1", ""},
                   {"56A_Component2", "/CH123456"},
                   {"56A_Component3", "BANKDEFF"}}},
        SplitCase{Tag::T52D, "/1\nA\nB\nC\nD\nE", 0, false, {{"52D_Raw", "/1\nA\nB\nC\nD\nE"}}},
        SplitCase{Tag::T52D,
                  "//PL12345678\nNAME\nCITY",
                  0,
                  true,
                  {{"52D_Component1", ""},
                   {"52D_Component2P", "PL"},
                   {"52D_Component2S", "12345678"},
                   {"52D_Component3", "NAME"},
                   {"52D_Component4", "CITY"},
                   {"52D_Component5", ""},
                   {"52D_Component6", ""}}},
        // Without a second line the slash line is a name line, however it looks.
        SplitCase{Tag::T56D,
                  "/D/12",
                  1,
                  true,
                  {{"56D_Component1#1", ""},
                   {"56D_Component2#1", ""},
                   {"56D_Component3#1", "/D/12"},
                   {"56D_Component4#1", ""},
                   {"56D_Component5#1", ""},
                   {"56D_Component6#1", ""}}}));

// Bytes that are not UTF-8 after the slash still become the identifier, and the split still
// answers true.
TEST(SplitComponents, PartyLineThatIsNotUtf8IsStillAnIdentifier) {
  FieldValues values;
  EXPECT_TRUE(split_components(Tag::T56A, "/\xff\xfe\nBANKDEFF", 0, values));
  EXPECT_EQ(get_component(values, "56A_Component2", 0), "\xff\xfe");
}

// The failed split leaves 20_Raw behind. The clean split of the same field and occurrence must
// remove it; otherwise composing would still prefer the stale raw, as the "raw wins over
// components" case shows.
TEST(SplitComponents, StaleRawOfTheSameFieldDoesNotSurviveASplit) {
  FieldValues values;
  EXPECT_FALSE(split_components(Tag::T20, "OLD\nVALUE", 0, values));
  EXPECT_TRUE(split_components(Tag::T20, "NEW", 0, values));
  EXPECT_EQ(values, (FieldValues{{"20_Component1", "NEW"}}));
  EXPECT_EQ(compose_field(Tag::T20, values, 0), "NEW");
}

// Only the occurrence-0 keys of 20 change. 20's "#1" raw and 25's component are left as they were.
TEST(SplitComponents, LeavesOtherFieldsAndOccurrencesAlone) {
  FieldValues values{{"20_Raw#1", "KEEP"}, {"25_Component1", "ACC"}};
  EXPECT_TRUE(split_components(Tag::T20, "REF", 0, values));
  EXPECT_EQ(values, (FieldValues{
                        {"20_Component1", "REF"}, {"20_Raw#1", "KEEP"}, {"25_Component1", "ACC"}}));
}

// A pasted value of a megabyte splits in linear time without deep recursion, whatever its shape.
TEST(SplitComponents, HugeValues) {
  // A one-megabyte line of letters.
  const std::string long_line(1 << 20, 'A');
  std::string many_lines;
  // 65536 lines of "A\n", 131072 bytes in all, for rules that walk line by line.
  for (int i = 0; i < (1 << 16); ++i) many_lines += "A\n";

  // One tag of each splitting rule.
  for (const Tag tag : {Tag::T20, Tag::T28C, Tag::T32A, Tag::T50A, Tag::T50K, Tag::T52D, Tag::T56A,
                        Tag::T61, Tag::T86}) {
    for (const std::string* value : std::vector<const std::string*>{&long_line, &many_lines}) {
      FieldValues values;
      // The answer is ignored. Whatever the rule stored, components or raw, must compose back to
      // the input once CR LF becomes LF; value_or("") covers a compose that gives nothing.
      split_components(tag, *value, 0, values);
      EXPECT_EQ(support::crlf_to_lf(compose_field(tag, values, 0).value_or("")), *value)
          << tag_name(tag);
    }
  }

  FieldValues values;
  // A 61 value whose owner's reference, bank's reference and details are each a megabyte long.
  const std::string line = "250314C5,NMSC" + long_line + "//" + long_line + "\n" + long_line;
  EXPECT_TRUE(split_components(Tag::T61, line, 0, values));
  // The bank's reference must be exactly the long run between the first "//" and the line end,
  // neither cut short nor taking part of the details.
  EXPECT_EQ(get_component(values, "61_BanksRef", 0).size(), long_line.size());
}

// ---- Composing
// -----------------------------------------------------------------------------------

struct ComposeCase {
  // Label shown by PrintTo when the case fails.
  std::string name;
  Tag tag;
  FieldValues values;
  unsigned occurrence;
  // std::nullopt where nothing non-blank is left to compose.
  std::optional<std::string> expected;
};

void PrintTo(const ComposeCase& c, std::ostream* out) { *out << c.name; }

class ComposeTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTest, GivesExactlyThisValue) {
  const ComposeCase& c = GetParam();
  EXPECT_EQ(compose_field(c.tag, c.values, c.occurrence), c.expected);
}

// An empty map composes 61 to "NONREF" but 20 to "". The third 65 reads only its "#2" keys,
// ignoring the bare Component1. Parts join with CR LF. Lines blank in ASCII or Unicode white space
// are dropped, and all-blank gives nullopt. 86 ignores 72's keys, and 61_86 at occurrence 1 reads
// "Line2#1".
INSTANTIATE_TEST_SUITE_P(
    Components, ComposeTest,
    ::testing::Values(
        ComposeCase{"statement line from nothing", Tag::T61, {}, 0, "NONREF"},
        ComposeCase{"statement line with every part", Tag::T61,
                    statement_line({"250314", "0314", "RD", "A", "1,5", "NTRF", "REF1", "BANK1",
                                    "DETAILS"}),
                    0, "2503140314RDA1,5NTRFREF1//BANK1\r\nDETAILS"},
        ComposeCase{"single line from nothing", Tag::T20, {}, 0, ""},
        ComposeCase{
            "statement number without sequence", Tag::T28C, {{"28C_Component1", "5"}}, 0, "5"},
        ComposeCase{"balance of the third 65",
                    Tag::T65,
                    {{"65_Component1#2", "D"},
                     {"65_Component2#2", "250101"},
                     {"65_Component3#2", "JPY"},
                     {"65_Component4#2", "7,"},
                     {"65_Component1", "C"}},
                    2,
                    "D250101JPY7,"},
        ComposeCase{"50A with account",
                    Tag::T50A,
                    {{"50A_Component1", "1"}, {"50A_Component2", "BANKBEBB"}},
                    0,
                    "/1\r\nBANKBEBB"},
        ComposeCase{"50K all blank",
                    Tag::T50K,
                    {{"50K_Component2", " "}, {"50K_Component3", "\t"}},
                    0,
                    std::nullopt},
        ComposeCase{"50K drops blank lines",
                    Tag::T50K,
                    {{"50K_Component2", " "}, {"50K_Component4", "CITY"}},
                    0,
                    "CITY"},
        ComposeCase{"narrative of Unicode white space only",
                    Tag::T86,
                    {{"86_Component1", "\u3000"}, {"86_Component2", "\u00a0\u2028"}},
                    0,
                    std::nullopt},
        ComposeCase{"narrative lines kept whole",
                    Tag::T86,
                    {{"86_Component1", "A"}, {"86_Component3", " B "}, {"72_Component2", "C"}},
                    0,
                    "A\r\n B "},
        ComposeCase{"narrative of 72 reads its own keys",
                    Tag::T72,
                    {{"86_Component1", "A"}, {"72_Component6", "LAST"}},
                    0,
                    "LAST"},
        ComposeCase{"narrative per statement line",
                    Tag::T61_86,
                    {{"61_86_Line2#1", "SECOND"}, {"61_86_Line1", "FIRST"}},
                    1,
                    "SECOND"},
        ComposeCase{"52A with clearing code", Tag::T52A, party_52a("", "BL", "123", "BANKDEFF"), 0,
                    "//BL123\r\nBANKDEFF"},
        ComposeCase{"52A without a clearing component",
                    Tag::T52A,
                    {{"52A_Component2S", "123"}, {"52A_Component3", "BANKDEFF"}},
                    0,
                    "/123\r\nBANKDEFF"},
        ComposeCase{"52A all empty", Tag::T52A, party_52a("", "-", "", ""), 0, std::nullopt},
        ComposeCase{"56D skips blank lines",
                    Tag::T56D,
                    {{"56D_Component1", "C"},
                     {"56D_Component2", "9"},
                     {"56D_Component3", "NAME"},
                     {"56D_Component4", ""},
                     {"56D_Component5", "CITY"}},
                    0,
                    "/C/9\r\nNAME\r\nCITY"}));

// A non-empty raw of the same occurrence wins over components. Its LF line ends become CR LF,
// while a lone CR, at the end or before CR LF, stays as it is. An empty raw, or the raw of another
// occurrence, falls back to the components.
INSTANTIATE_TEST_SUITE_P(
    Raw, ComposeTest,
    ::testing::Values(
        ComposeCase{"raw wins over components",
                    Tag::T86,
                    {{"86_Raw", "A\nB"}, {"86_Component1", "X"}},
                    0,
                    "A\r\nB"},
        ComposeCase{"raw line ends become CR LF",
                    Tag::T20,
                    {{"20_Raw", "A\r\nB\nC\r"}},
                    0,
                    "A\r\nB\r\nC\r"},
        ComposeCase{
            "lone CR before CR LF stays", Tag::T20, {{"20_Raw", "A\r\r\nB"}}, 0, "A\r\r\nB"},
        ComposeCase{
            "empty raw is ignored", Tag::T20, {{"20_Raw", ""}, {"20_Component1", "X"}}, 0, "X"},
        ComposeCase{"raw of another occurrence is ignored",
                    Tag::T20,
                    {{"20_Raw#1", "R"}, {"20_Component1", "X"}},
                    0,
                    "X"},
        ComposeCase{"raw of this occurrence",
                    Tag::T20,
                    {{"20_Raw#1", "R"}, {"20_Component1", "X"}},
                    1,
                    "R"},
        ComposeCase{"raw key of 61+86", Tag::T61_86, {{"61+86_Raw", "X"}}, 0, "X"}));

// The mark gives "/D"; a clearing code gives "//BL"; "-" or "" means no code. The number follows
// directly. With a mark and no number nothing trails, so "D","-","" is "/D". A number that opens
// with "/" after a mark gives "/C//X".
TEST(ComposePartyIdentifier, JoinsMarkCodeAndNumber) {
  struct Case {
    std::string mark, code, number, line;
  };
  const Case cases[] = {
      {"D", "-", "12345678", "/D/12345678"},
      {"", "BL", "12345678", "//BL12345678"},
      {"C", "AT", "12345", "/C//AT12345"},
      {"D", "-", "", "/D"},
      {"", "", "", ""},
      {"", "SW", "", "//SW"},
      {"", "", "9", "/9"},
      {"C", "", "/X", "/C//X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compose_party_identifier(c.mark, c.code, c.number), c.line)
        << c.mark << "," << c.code << "," << c.number;
  }
}

// Lines that are empty or only white space, including a Unicode em space, are dropped. The rest
// are joined with CR LF, and their own trailing spaces are kept, as in "B ". With none left, the
// result is nullopt.
TEST(JoinNonblankLines, AbsentWhenNothingIsLeft) {
  EXPECT_EQ(join_nonblank_lines(std::vector<std::string>{}), std::nullopt);
  EXPECT_EQ(join_nonblank_lines(std::vector<std::string>{"", " \t", "\u2003"}), std::nullopt);
  EXPECT_EQ(join_nonblank_lines(std::vector<std::string>{"", "A", " ", "B "}), "A\r\nB ");
}

// ---- Round trip: compose drawn components, split the value, get the same components ----------

class Draw {
 public:
  // A fixed seed makes every run draw the same sequence, so a failure repeats.
  explicit Draw(unsigned seed) : rng_(seed) {}

  // pool must not be empty, or pool.size() - 1 wraps around. The result refers into pool, so
  // callers passing a braced temporary copy it before the statement ends.
  const std::string& pick(const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng_)];
  }
  // A uniform draw from low to high, both ends included.
  std::size_t count(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// Pools of component values that compose into a value whose split gives them back: names never
// open with "/", a party line never reads as another one, references never hold "//".
const std::vector<std::string> kReference = {"", "REF1", "X/Y-Z?:().,'+ 9", "0123456789ABCDEF"};
// Account values that include a space and a slash inside, which a single-line field keeps whole.
const std::vector<std::string> kAccount = {"12345678", "DE89370400440532013000", "A B/C"};
// "/ACC" composes as "//ACC" and must still split back with the leading slash in the account; the
// accented value tests non-ASCII text.
const std::vector<std::string> kAccountOrEmpty = {"", "12345678", "/ACC", "\u00c9PARGNE 1"};
const std::vector<std::string> kNumber5 = {"1", "12345", "007"};
// An empty sequence drops the slash on composing, so "5" splits back with an empty sequence.
const std::vector<std::string> kSequence = {"", "1", "00002"};
const std::vector<std::string> kCurrency = {"EUR", "USD", "JPY"};
const std::vector<std::string> kAmount = {"0,", "1000,00", "1234567,5", "\u0663,\u0665"};
const std::vector<std::string> kDate = {"250314", "991231", "000101", kArabicDate};
// Times at both limits of the four-digit field.
const std::vector<std::string> kTime = {"0000", "2359"};
const std::vector<std::string> kSign = {"+", "-"};
const std::vector<std::string> kMark = {"C", "D"};
const std::vector<std::string> kMarkOrEmpty = {"", "C", "D"};
const std::vector<std::string> kBic = {"BANKDEFF", "BANKDEFFXXX"};
// Leading and trailing spaces, which composing must keep whole inside a non-blank line.
const std::vector<std::string> kNameLine = {"NAME", "STREET 1", " INDENTED", "CITY  ",
                                            "\u00c9COLE"};
// A narrative line may open with "/" and hold further slashes, unlike a name line.
const std::vector<std::string> kNarrativeLine = {"LINE ONE", "/BNF/INVOICE 123", " LEADING",
                                                 "TRAILING  ", "\u00c9L\u00c8VE"};

// Draws between low and high lines, both included, each picked from pool.
std::vector<std::string> draw_lines(Draw& draw, const std::vector<std::string>& pool,
                                    std::size_t low, std::size_t high) {
  std::vector<std::string> lines(draw.count(low, high));
  for (std::string& line : lines) line = draw.pick(pool);
  return lines;
}

// Writes every key from prefix+first to prefix+last, with "" where lines run out. A split stores
// all of a tag's components, empty ones included, so the drawn map must hold them too.
void put_lines(FieldValues& values, const std::string& prefix, int first, int last,
               const std::vector<std::string>& lines) {
  for (int n = first; n <= last; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - first);
    values[prefix + std::to_string(n)] = at < lines.size() ? lines[at] : "";
  }
}

// Draws a party whose first line reads back as drawn, then adds the BIC for the A options or one
// to four name lines for the D options.
FieldValues draw_party(Tag tag, Draw& draw) {
  const std::string t(tag_name(tag));
  // 52A and 52D split the identifier into code and number under 2P and 2S. 52A and 56A carry a BIC
  // in Component3.
  const bool clearing = tag == Tag::T52A || tag == Tag::T52D;
  const bool a_option = tag == Tag::T52A || tag == Tag::T56A;
  FieldValues values;

  const std::string mark = draw.pick(kMarkOrEmpty);
  // "-" is the code choice meaning no code. Tags without a clearing code get "".
  const std::string code = clearing ? draw.pick({"-", "AT", "BL", "SW", "IN"}) : "";
  std::string number;
  // After "//CODE" anything may follow, even "/1", because the code already ends the mark part.
  if (!code.empty() && code != "-") {
    number = draw.pick({"", "12345678", "/1", "A1"});
  } else if (mark.empty()) {
    number = draw.pick(clearing ? std::vector<std::string>{"", "12345678", "/XY1234", "D", "ABC"}
                                : std::vector<std::string>{"", "12345678", "/CH123456", "D"});
  } else {
    number = draw.pick(clearing ? std::vector<std::string>{"12345678", "/XY1234", "D", "/1"}
                                : std::vector<std::string>{"12345678", "/CH123456", "/1"});
  }
  values[t + "_Component1"] = mark;
  if (clearing) {
    values[t + "_Component2P"] = code;
    values[t + "_Component2S"] = number;
  } else {
    values[t + "_Component2"] = number;
  }

  // Whether a slash line will be composed. A D option then needs at least one name line, because a
  // slash line standing alone reads as a name line, as the 56D case shows.
  const bool has_party_line = !mark.empty() || !number.empty() || (!code.empty() && code != "-");
  if (a_option) {
    values[t + "_Component3"] = draw.pick(kBic);
  } else {
    // Name lines take Components 3 to 6 after the party line.
    put_lines(values, t + "_Component", 3, 6,
              draw_lines(draw, kNameLine, has_party_line ? 1 : 0, 4));
  }
  return values;
}

// Draws one valid value per component of tag, keyed as split would store them at occurrence 0.
FieldValues draw_components(Tag tag, Draw& draw) {
  const std::string t(tag_name(tag));
  // The i-th pool fills Component(i+1), so pools are listed in component order.
  const auto put = [&](FieldValues& values, std::vector<const std::vector<std::string>*> pools) {
    for (std::size_t i = 0; i < pools.size(); ++i) {
      values[t + "_Component" + std::to_string(i + 1)] = draw.pick(*pools[i]);
    }
  };
  FieldValues values;
  switch (tag) {
    case Tag::T20:
    case Tag::T21:
      put(values, {&kReference});
      break;
    case Tag::T25:
      put(values, {&kAccount});
      break;
    case Tag::T28C:
      put(values, {&kNumber5, &kSequence});
      break;
    case Tag::T34F:
      put(values, {&kCurrency, &kMarkOrEmpty, &kAmount});
      break;
    case Tag::T13D:
      put(values, {&kDate, &kTime, &kSign, &kTime});
      break;
    case Tag::T32A:
      put(values, {&kDate, &kCurrency, &kAmount});
      break;
    case Tag::T90D:
    case Tag::T90C:
      put(values, {&kNumber5, &kCurrency, &kAmount});
      break;
    case Tag::T60F:
    case Tag::T60M:
    case Tag::T62F:
    case Tag::T62M:
    case Tag::T64:
    case Tag::T65:
      put(values, {&kMark, &kDate, &kCurrency, &kAmount});
      break;
    case Tag::T50A:
      put(values, {&kAccountOrEmpty, &kBic});
      break;
    case Tag::T50K:
      put(values, {&kAccountOrEmpty});
      put_lines(values, "50K_Component", 2, 5, draw_lines(draw, kNameLine, 0, 4));
      break;
    case Tag::T52A:
    case Tag::T52D:
    case Tag::T56A:
    case Tag::T56D:
      // Party tags build their own keys, including 2P and 2S.
      return draw_party(tag, draw);
    case Tag::T61:
      // The nine 61 parts in statement_line order. The owner's reference is never empty and the
      // details never span lines, since either would make the split answer false. A bank reference
      // such as "A//B" is allowed because the split ends the owner's reference at the first "//".
      return statement_line(
          {draw.pick(kDate), draw.pick({"", "0314", "1231"}), draw.pick({"C", "D", "RC", "RD"}),
           draw.pick({"", "A", "R", "C", "D"}), draw.pick(kAmount),
           draw.pick({"NTRF", "NMSC", "S103", "FCHK"}), draw.pick({"REF1", "NONREF", "A/B", "X"}),
           draw.pick({"", "BANK1", "A//B", "/1"}), draw.pick({"", "DETAILS", "A//B C"})});
    case Tag::T61_86:
      // 61_86 stores its lines under "Line" keys rather than "Component".
      put_lines(values, "61_86_Line", 1, 6, draw_lines(draw, kNarrativeLine, 0, 6));
      break;
    case Tag::T72:
      put_lines(values, "72_Component", 1, 6, draw_lines(draw, kNarrativeLine, 0, 6));
      break;
    case Tag::T86:
      put_lines(values, "86_Component", 1, 6, draw_lines(draw, kNarrativeLine, 0, 6));
      break;
  }
  return values;
}

// Renames every key with the occurrence suffix. Occurrence 0 leaves the keys as they are.
FieldValues for_occurrence(const FieldValues& values, unsigned occurrence) {
  FieldValues out;
  for (const auto& [key, value] : values) out[occurrence_key(key, occurrence)] = value;
  return out;
}

TEST(ComposeSplitRoundTrip, EveryTagGivesBackItsValueAndComponents) {
  Draw draw(20250314);
  for (std::size_t t = 0; t < kTagCount; ++t) {
    const Tag tag = static_cast<Tag>(t);
    for (int i = 0; i < 80; ++i) {
      // Cycles through occurrence 0, one-digit suffixes, and the two-digit suffix "#10".
      constexpr unsigned kOccurrences[] = {0, 1, 2, 10};
      const unsigned occurrence = kOccurrences[i % 4];
      const FieldValues drawn = for_occurrence(draw_components(tag, draw), occurrence);
      // An all-blank draw, such as 86 with no lines, composes to nullopt; "" then stands for it
      // and splits into empty components again.
      const std::string value = compose_field(tag, drawn, occurrence).value_or("");
      // The CR LF form that composing gives and its LF form must split to the same components.
      for (const std::string& form : {value, support::crlf_to_lf(value)}) {
        SCOPED_TRACE(::testing::Message()
                     << tag_name(tag) << " #" << occurrence << " \"" << form << "\"");
        FieldValues split;
        EXPECT_TRUE(split_components(tag, form, occurrence, split));
        EXPECT_EQ(split, drawn);
        // Composing the split components must give the CR LF value back, byte for byte.
        EXPECT_EQ(compose_field(tag, split, occurrence).value_or(""), value);
        // Stops at the first failing draw so one fault does not flood the output.
        if (HasFailure()) return;
      }
    }
  }
}

// A clean split stores exactly the components that the field's specification lists, so the
// editor and the checks find every part under the key they look for.
TEST(ComposeSplitRoundTrip, StoresTheKeysOfTheSpecification) {
  Draw draw(7);
  for (std::size_t t = 0; t < kTagCount; ++t) {
    const Tag tag = static_cast<Tag>(t);
    // Composed at occurrence 0 but split at 3, so every stored key must carry "#3".
    const std::string value = compose_field(tag, draw_components(tag, draw), 0).value_or("");
    FieldValues split;
    ASSERT_TRUE(split_components(tag, value, 3, split)) << tag_name(tag);
    std::vector<std::string> stored;
    for (const auto& entry : split) stored.push_back(entry.first);
    std::vector<std::string> specified;
    for (const ComponentSpec& component : tag_spec(tag).components) {
      specified.push_back(occurrence_key(component.key, 3));
    }
    // Sorted so the list lines up with the stored keys, which are read in the map's own order.
    std::ranges::sort(specified);
    EXPECT_EQ(stored, specified) << tag_name(tag);
  }
}

// ---- Hand scans against the expressions they stand in for ------------------------------------
// Splitting reads the common shapes by hand and runs the expressions only where it cannot; these
// tests hold both to exactly what the expressions, as written with Unicode digits, find.

// Small random edits of realistic values: the shapes near a valid value are where a scan and an
// expression could part ways.
class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  // Applies zero to three edits. Each one inserts a piece, erases one to three bytes, or replaces
  // one byte. Pieces include digits, marks, separators, each kind of line end, an accented letter,
  // an Arabic-Indic digit and a lone 0xFF byte.
  std::string operator()(std::string text) {
    static const std::vector<std::string> kPieces = {
        "0", "1",  "9", "C",  "D",  "R",    "S", "N", "F", "T",      "X",      "a",
        "/", "//", ",", "\r", "\n", "\r\n", " ", "+", "-", "\u00e9", "\u0662", "\xff"};
    const std::size_t edits = rng_() % 4;
    for (std::size_t e = 0; e < edits; ++e) {
      // A position from 0 to the size, so an insert can land after the last byte; erase and
      // replace skip that end position.
      const std::size_t at = text.empty() ? 0 : rng_() % (text.size() + 1);
      const std::string& piece = kPieces[rng_() % kPieces.size()];
      switch (rng_() % 3) {
        case 0:
          text.insert(at, piece);
          break;
        case 1:
          // std::string::erase clamps the count to what remains after at.
          if (at < text.size()) text.erase(at, 1 + rng_() % 3);
          break;
        default:
          // Replacing one byte of a multibyte letter leaves a broken UTF-8 sequence, which the
          // splitters must also handle.
          if (at < text.size()) text.replace(at, 1, piece);
          break;
      }
    }
    return text;
  }

  // Index below count, drawn from the same generator as the edits.
  std::size_t pick(std::size_t count) { return rng_() % count; }

 private:
  std::mt19937 rng_;
};

// The groups of a whole-text match of `re`; none when it does not match.
std::optional<std::vector<std::string>> reference_groups(const RE2& re, std::string_view text) {
  // Group 0 is the whole match, hence the +1. Only groups 1 and on are returned.
  const int count = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
  // ANCHOR_BOTH requires the whole text to match. An optional group that did not take part comes
  // back as an empty string, the same as get_component gives for an empty key.
  if (!re.Match(text, 0, text.size(), RE2::ANCHOR_BOTH, pieces.data(), count)) return std::nullopt;
  std::vector<std::string> groups;
  for (int i = 1; i < count; ++i) groups.emplace_back(pieces[i].data(), pieces[i].size());
  return groups;
}

TEST(SplitScans, StatementLineAndAmountTagsFindWhatTheirExpressionsFind) {
  struct Reference {
    Tag tag;
    std::string pattern;
    std::vector<std::string> keys;
    std::vector<std::string> seeds;
  };
  // Each tag's expression, the keys its groups fill in order, and realistic values to mutate. In
  // the 61 expression, (?s) lets "." cross line ends, the lazy owner's reference stops at the
  // first "//" or line end, and the details take everything after the first line end.
  const std::vector<Reference> references = {
      {Tag::T61,
       R"(^(?s)(\d{6})(\d{4})?(RC|RD|C|D)([A-Z])?(\d[\d,]*)([SNF][A-Z0-9]{3}))"
       R"((.*?)(?://(.*?))?(?:\r?\n(.*))?$)",
       {"61_ValueDate", "61_EntryDate", "61_CreditIndicator", "61_FundsCode", "61_Amount",
        "61_TransactionType", "61_OwnersRef", "61_BanksRef", "61_SupplementaryDetails"},
       {"2503140314RC100,00NTRFREF1//BANK1\r\nDETAILS", "250314CR5,NMSCREF//A//B",
        "250314D1,S103//X\r\n", "2503140314C12,FCHK\r\r\nA", "250314RD1,2N0A1R//\n//\nX",
        "\u0662\u0665\u0660\u0663\u0661\u0664C1,NTRFREF"}},
      {Tag::T60F,
       R"(^([CD])(\d{6})([A-Z]{3})(\d[\d,]*)$)",
       {"60F_Component1", "60F_Component2", "60F_Component3", "60F_Component4"},
       {"C250314EUR1234,56", "D250314USD0,"}},
      {Tag::T32A,
       R"(^(\d{6})([A-Z]{3})(\d[\d,]*)$)",
       {"32A_Component1", "32A_Component2", "32A_Component3"},
       {"250314EUR1000,00"}},
      {Tag::T13D,
       R"(^(\d{6})(\d{4})([+-])(\d{4})$)",
       {"13D_Component1", "13D_Component2", "13D_Component3", "13D_Component4"},
       {"2503141200+0100"}},
      {Tag::T34F,
       R"(^([A-Z]{3})([CD])?(\d[\d,]*)$)",
       {"34F_Component1", "34F_Component2", "34F_Component3"},
       {"EURD1000,", "EUR5,"}},
      {Tag::T90D,
       R"(^(\d{1,5})([A-Z]{3})(\d[\d,]*)$)",
       {"90D_Component1", "90D_Component2", "90D_Component3"},
       {"12EUR1000,00"}},
  };
  Mutator mutate(61);
  for (const Reference& reference : references) {
    RE2::Options options;
    options.set_log_errors(false);
    // RE2's \d is ASCII only; the expressions mean any decimal digit.
    std::string pattern = reference.pattern;
    // Searching again from the same position terminates because the replacement holds no "\d".
    for (std::size_t at = pattern.find("\\d"); at != std::string::npos;
         at = pattern.find("\\d", at)) {
      pattern.replace(at, 2, "\\p{Nd}");
    }
    const RE2 re(pattern, options);
    ASSERT_TRUE(re.ok()) << pattern;
    for (int i = 0; i < 6000; ++i) {
      const std::string value = mutate(reference.seeds[mutate.pick(reference.seeds.size())]);
      // The expression runs on the LF text, since splitting stores LF.
      const std::string text = support::crlf_to_lf(value);
      FieldValues values;
      // Only the stored map is compared here; the answer is checked in
      // AnswerAndViewsAgreeWithTheStoredComponents.
      split_components(reference.tag, value, 0, values);
      const auto groups = reference_groups(re, text);
      // No match means the map holds nothing but the raw key, with the LF text.
      if (!groups) {
        EXPECT_EQ(values, (FieldValues{{raw_key(reference.tag), text}})) << value;
        continue;
      }
      // Each group is compared with its key. For "250314CR5,NMSCREF//A//B" the fourth group, the
      // funds code, is "R".
      for (std::size_t g = 0; g < reference.keys.size(); ++g) {
        EXPECT_EQ(get_component(values, reference.keys[g], 0), (*groups)[g])
            << reference.keys[g] << " of " << value;
      }
    }
  }
}

TEST(SplitScans, PartyLineFindsWhatItsExpressionFinds) {
  RE2::Options options;
  options.set_log_errors(false);
  // Latin-1 makes each byte one character, so "\xff" in the seeds matches ".".
  options.set_encoding(RE2::Options::EncodingLatin1);
  // An optional single capital after the first slash as the mark, then an optional "/" and the
  // rest as the identifier.
  const RE2 re(R"(^(?:/([A-Z]))?(?:/(.*))?$)", options);
  Mutator mutate(52);
  const std::vector<std::string> seeds = {"/D/12345678", "/D",   "/C/",   "/",      "/DX",
                                          "/d/1",        "/1/2", "/D//X", "/\xff/A"};
  for (int i = 0; i < 6000; ++i) {
    std::string line = mutate(seeds[mutate.pick(seeds.size())]);
    // Only a line that opens with a single "/" is read this way; a final CR would join the
    // line end that follows it.
    if (!line.starts_with('/') || line.starts_with("//") || line.find('\n') != std::string::npos ||
        line.ends_with('\r')) {
      continue;
    }
    const auto groups = reference_groups(re, line);
    // Any line that opens with "/" and has no LF matches, because the second group can take
    // everything after the first slash.
    ASSERT_TRUE(groups) << line;
    std::string mark = (*groups)[0];
    std::string identifier = (*groups)[1];
    // With no mark, the identifier is everything after the first slash: "/DX" gives "DX", not mark
    // D.
    if (mark.empty()) {
      identifier = line.substr(1);
    } else if (line.size() == 2) {
      identifier = mark;
      mark.clear();
    }
    FieldValues values;
    // The BIC line makes the slash line a party line; standing alone, it would be read as the BIC.
    split_components(Tag::T56A, line + "\nBANKDEFF", 0, values);
    EXPECT_EQ(get_component(values, "56A_Component1", 0), mark) << line;
    EXPECT_EQ(get_component(values, "56A_Component2", 0), identifier) << line;
  }
}

// The answer is whether the components compose back (line ends compared as LF), apart from the
// rules' own raw cases; the map-free split stores and answers exactly what the map split does.
TEST(SplitScans, AnswerAndViewsAgreeWithTheStoredComponents) {
  const std::vector<std::string> seeds = {
      "REF1",
      "123/1",
      "2503140314RC100,00NTRFREF1//BANK1\r\nDETAILS",
      "C250314EUR1234,56",
      "/12345\r\nNAME\r\nSTREET",
      "/D/12345678\r\nBANKDEFF",
      "//BL123\nNAME\n\nCITY",
      "LINE1\r\n\r\n  \r\nLINE4\r",
      "A\r\r\nB\rC",
  };
  Mutator mutate(86);
  for (int i = 0; i < 4000; ++i) {
    // Any tag meets any seed, so most pairs are shapes the tag does not expect.
    const Tag tag = static_cast<Tag>(mutate.pick(kTagCount));
    const unsigned occurrence = static_cast<unsigned>(mutate.pick(3));
    const std::string value = mutate(seeds[mutate.pick(seeds.size())]);
    const std::string text = support::crlf_to_lf(value);
    FieldValues values;
    const bool answer = split_components(tag, value, occurrence, values);

    // The components alone, without this occurrence's raw key.
    FieldValues parts = values;
    parts.erase(occurrence_key(raw_key(tag), occurrence));
    // True only when some components were stored and they compose back to the LF text.
    bool expected = !parts.empty() &&
                    support::crlf_to_lf(compose_field(tag, parts, occurrence).value_or("")) == text;
    // A single-line tag answers false on a line end, even though Component1 composes back to that
    // text.
    if (tag == Tag::T20 || tag == Tag::T21 || tag == Tag::T25) {
      expected = expected && text.find('\n') == std::string::npos;
    }
    // For 61, an empty owner's reference or details that span lines are raw cases even when
    // composing would give the text back.
    if (tag == Tag::T61 && !parts.empty()) {
      expected = expected && !get_component(parts, "61_OwnersRef", occurrence).empty() &&
                 get_component(parts, "61_SupplementaryDetails", occurrence).find('\n') ==
                     std::string::npos;
    }
    EXPECT_EQ(answer, expected) << tag_name(tag) << " \"" << value << "\"";
    if (!answer) {
      // A false answer always leaves the LF text under the raw key of this occurrence.
      EXPECT_EQ(get_component(values, raw_key(tag), occurrence), text);
    }

    std::string buffer;
    // The split without a map must give the same answer, text and components as the map split.
    const ComponentSplit split = split_component_views(tag, value, buffer);
    EXPECT_EQ(split.composes_back, answer);
    EXPECT_EQ(split.text, text);
    EXPECT_EQ(split.stored, !parts.empty());
    if (split.stored) {
      // The components come in component_keys order and line up one to one with the stored keys.
      const auto keys = component_keys(tag);
      ASSERT_EQ(parts.size(), keys.size());
      for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(split.components[k], get_component(parts, keys[k], occurrence)) << keys[k];
      }
    }
  }
}

// ---- Keys
// ----------------------------------------------------------------------------------------

TEST(FieldKeys, OccurrenceSuffixFromOneOn) {
  // Occurrence 0 leaves the key bare; from 1 on, "#n" is appended.
  EXPECT_EQ(occurrence_key("61_Amount", 0), "61_Amount");
  EXPECT_EQ(occurrence_key("61_Amount", 1), "61_Amount#1");
  EXPECT_EQ(occurrence_key("65_Component2", 12), "65_Component2#12");
  // 61_86's raw key is spelled with "+", unlike its line keys.
  EXPECT_EQ(raw_key(Tag::T61_86), "61+86_Raw");
  EXPECT_EQ(raw_key(Tag::T28C), "28C_Raw");
}

TEST(FieldKeys, ComponentKeysByRoleCarryTheOccurrence) {
  // A role maps to the tag's key for that part: the amount of 62F is Component4, the currency of
  // 34F is Component1, and 61 uses named keys.
  EXPECT_EQ(component_key(Tag::T62F, Role::Amount, 0), "62F_Component4");
  EXPECT_EQ(component_key(Tag::T34F, Role::Currency, 1), "34F_Component1#1");
  EXPECT_EQ(component_key(Tag::T61, Role::Amount, 12), "61_Amount#12");
}

TEST(FieldKeys, SplitOccurrenceKeyReadsOnlyWhatOccurrenceKeyWrites) {
  struct Case {
    std::string key;
    FieldKeyParts parts;
  };
  // Only a suffix occurrence_key would write is read: a positive decimal without a leading zero or
  // sign that fits the type. Anything else leaves the whole key with occurrence 0. "A#1#2" splits
  // at the last "#".
  const Case cases[] = {
      {"61_Amount#2", {"61_Amount", 2}},
      {"61_Amount", {"61_Amount", 0}},
      {"65_Component2#10", {"65_Component2", 10}},
      {"A#1#2", {"A#1", 2}},
      {"X#0", {"X#0", 0}},
      {"X#01", {"X#01", 0}},
      {"X#", {"X#", 0}},
      {"X#1a", {"X#1a", 0}},
      {"X#+1", {"X#+1", 0}},
      {"X#99999999999999999999", {"X#99999999999999999999", 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_occurrence_key(c.key), c.parts) << c.key;
}

// No prefix match and no fallback to occurrence 0: a missing exact key gives "".
TEST(FieldKeys, GetComponentReadsOnlyTheExactKey) {
  const FieldValues values{{"61_Amount", "1,"}, {"61_Amount#1", "2,"}, {"61_Amount#20", "3,"}};
  EXPECT_EQ(get_component(values, "61_Amount", 0), "1,");
  EXPECT_EQ(get_component(values, "61_Amount", 1), "2,");
  EXPECT_EQ(get_component(values, "61_Amount", 2), "");
  EXPECT_EQ(get_component(values, "61_Amount", 20), "3,");
  EXPECT_EQ(get_component(values, "61_Amoun", 0), "");
}

// A second set under the same key replaces the value. Occurrence 3 adds "#3", and
// set_raw_component writes the raw key of that occurrence.
TEST(FieldKeys, SetComponentReplacesUnderTheOccurrenceKey) {
  FieldValues values;
  set_component(values, "32A_Component3", 0, "1,");
  set_component(values, "32A_Component3", 0, "2,");
  set_component(values, "32A_Component3", 3, "3,");
  set_raw_component(Tag::T86, "RAW", 1, values);
  EXPECT_EQ(
      values,
      (FieldValues{{"32A_Component3", "2,"}, {"32A_Component3#3", "3,"}, {"86_Raw#1", "RAW"}}));
}

TEST(FieldKeys, ClearingCodesAreTheCodesOfTheClearingChoices) {
  for (const Tag tag : {Tag::T52A, Tag::T52D}) {
    const TagSpec spec = tag_spec(tag);
    const std::string key = std::string(tag_name(tag)) + "_Component2P";
    // Finds the 2P component by projecting each ComponentSpec onto its key.
    const auto clearing = std::ranges::find(spec.components, key, &ComponentSpec::key);
    ASSERT_NE(clearing, spec.components.end());
    // 19 choices: "-" for no code, then 18 clearing codes.
    ASSERT_EQ(clearing->choices.size(), 19u);
    EXPECT_EQ(clearing->choices.front().value, "-");
    EXPECT_FALSE(is_clearing_code("-"));
    for (std::size_t i = 1; i < clearing->choices.size(); ++i) {
      EXPECT_TRUE(is_clearing_code(clearing->choices[i].value)) << clearing->choices[i].value;
    }
  }
  // Codes outside the list, lower-case spellings and single letters are not clearing codes.
  EXPECT_FALSE(is_clearing_code("XY"));
  EXPECT_FALSE(is_clearing_code("at"));
  EXPECT_FALSE(is_clearing_code("A"));
}

}  // namespace
}  // namespace quorvane::standard
