// The reference answers: the shape of `spec`, the sample library (names, types, titles, and that
// every sample passes validation) and the sample workspace.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <set>
#include <string>

#include "api/command_calls.hpp"
#include "api/commands.hpp"
#include "api/library.hpp"
#include "api/reference.hpp"
#include "standard/amount.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

using nlohmann::json;
using test_support::call_ok;

// Turns a JSON array of strings into a vector so whole lists compare in one assertion; an element
// that is not a string makes get throw.
std::vector<std::string> names_of(const json& tags) {
  std::vector<std::string> out;
  for (const json& tag : tags) out.push_back(tag.get<std::string>());
  return out;
}

// The spec answer is an object of exactly six tables, and each count below pins the size of its
// table.
TEST(Spec, HasItsTablesWithTheirCounts) {
  const json spec = call_ok("spec");
  ASSERT_TRUE(spec.is_object());
  EXPECT_EQ(spec.size(), 6u);
  EXPECT_EQ(spec.at("context").size(), 13u);
  EXPECT_EQ(spec.at("context")[0], (json{{"description", "the message date, yyMMdd"},
                                         {"name", "Date"}}));
  EXPECT_EQ(spec.at("context")[12].at("name"), "TransactionId");
  // front and back pin the first and last codes as well as the count of 178.
  EXPECT_EQ(spec.at("currencies").size(), 178u);
  EXPECT_EQ(spec.at("currencies").front(), "AED");
  EXPECT_EQ(spec.at("currencies").back(), "ZWG");
  EXPECT_EQ(spec.at("header").size(), 14u);
  EXPECT_EQ(spec.at("header")[0].at("key"), "ApplicationId");
  EXPECT_EQ(spec.at("tags").size(), 25u);
  EXPECT_EQ(spec.at("messageTypes").size(), 5u);
}

// The interface shows amounts with the decimals of this table, 2 for a code it leaves out: over
// every accepted currency (and one that is not) that must be what the engine rounds amounts to.
TEST(Spec, MinorUnitsAreTheDecimalsOfEveryCurrency) {
  // value(text, 2u) answers 2 for any code missing from minorUnits, so a code left out must be one
  // the engine also rounds to 2 places: GBP is absent, JPY has 0 and CLF has 4.
  const json spec = call_ok("spec");
  const json& minor_units = spec.at("minorUnits");
  for (const json& code : spec.at("currencies")) {
    const std::string text = code.get<std::string>();
    EXPECT_EQ(minor_units.value(text, 2u), quorvane::standard::minor_units(text)) << text;
  }
  // XYZ is not an accepted currency, yet the engine's default for it must still be the 2 the table
  // implies.
  EXPECT_EQ(minor_units.value("XYZ", 2u), quorvane::standard::minor_units("XYZ"));
  EXPECT_EQ(minor_units.at("JPY"), 0);
  EXPECT_EQ(minor_units.at("CLF"), 4);
  EXPECT_FALSE(minor_units.contains("GBP"));
}

TEST(Spec, TagsFollowTheTagOrderWithWireNames) {
  const json tags = call_ok("spec").at("tags");
  const std::vector<std::string> expected = {"20",  "21",  "25",  "28C", "34F",   "13D", "32A",
                                             "50A", "50K", "52A", "52D", "56A",   "56D", "60F",
                                             "60M", "61",  "61+86", "62F", "62M", "64",  "65",
                                             "72",  "90D", "90C", "86"};
  // Each tag entry must carry all five keys, whatever its position.
  ASSERT_EQ(tags.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tags[i].at("tag"), expected[i]);
    for (const char* key : {"wire", "name", "format", "perRow", "components"}) {
      EXPECT_TRUE(tags[i].contains(key)) << expected[i] << " " << key;
    }
  }
  // Entry 16 has the tag key "61+86" but goes on the wire as "86", so tag and wire name can
  // differ.
  EXPECT_EQ(tags[16].at("wire"), "86");
  EXPECT_EQ(tags[16].at("tag"), "61+86");
}

// Message types are listed as MT900, MT910, MT940, MT942, MT950, so indexes 0, 2 and 3 here are
// MT900, MT940 and MT942.
TEST(Spec, MessageTypesCarryNumbersTitlesStructuresAndDefaultTags) {
  const json types = call_ok("spec").at("messageTypes");
  EXPECT_EQ(types[0].at("mt"), "MT900");
  EXPECT_EQ(types[0].at("title"), "Confirmation of Debit");
  EXPECT_EQ(types[3].at("mt"), "MT942");
  EXPECT_EQ(types[3].at("number"), "942");
  EXPECT_EQ(types[3].at("title"), "Interim Transaction Report");
  EXPECT_EQ(names_of(types[3].at("defaultTags")),
            (std::vector<std::string>{"20", "25", "28C", "34F", "13D"}));
  EXPECT_EQ(names_of(types[2].at("defaultTags")),
            (std::vector<std::string>{"20", "25", "28C", "60F", "62F"}));
  EXPECT_EQ(names_of(types[0].at("defaultTags")),
            (std::vector<std::string>{"20", "21", "25", "32A"}));

  // Each structure row names its allowed tag options, whether it is mandatory ("M") or optional
  // ("O"), and how many times it may occur.
  const json& mt940 = types[2].at("structure");
  EXPECT_EQ(mt940[0], (json{{"max", 1}, {"name", "Transaction Reference Number"},
                            {"options", {"20"}}, {"presence", "M"}}));
  EXPECT_EQ(mt940[1].at("presence"), "O");
  EXPECT_EQ(names_of(mt940[4].at("options")), (std::vector<std::string>{"60F", "60M"}));
  // Row 9 of MT940 offers only 65, and its max must be the integer 3, not a string or a float.
  const json& forward = mt940[9];
  EXPECT_EQ(names_of(forward.at("options")), std::vector<std::string>{"65"});
  EXPECT_TRUE(forward.at("max").is_number_integer());
  EXPECT_EQ(forward.at("max"), 3);
}

// What kind of message each type is, and the label the interface shows it by, travel with it, so
// the interface keeps no list of its own.
TEST(Spec, MessageTypesSayWhatKindTheyAreAndWhichTagsRepeat) {
  // Statements carry a null direction; only MT900 and MT910 have one, and unboundedTags lists the
  // tags that may repeat without limit.
  const json types = call_ok("spec").at("messageTypes");
  struct Case {
    const char* mt;
    bool statement;
    bool books_balances;
    json direction;
    const char* label;
    std::vector<std::string> unbounded;
  };
  const Case cases[] = {
      {"MT900", false, false, "debit", "Debit (MT900)", {}},
      {"MT910", false, false, "credit", "Credit (MT910)", {}},
      {"MT940", true, true, nullptr, "Customer Statement (MT940)", {"61", "61+86", "65"}},
      {"MT942", true, false, nullptr, "Mini-statement (MT942)", {"61", "61+86"}},
      {"MT950", true, true, nullptr, "Statement (MT950)", {"61"}},
  };
  // The type list must hold exactly these five cases in this order, since they are matched by
  // index.
  ASSERT_EQ(types.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(types[i].at("mt"), c.mt);
    EXPECT_EQ(types[i].at("statement"), c.statement) << c.mt;
    EXPECT_EQ(types[i].at("booksBalances"), c.books_balances) << c.mt;
    EXPECT_EQ(types[i].at("direction"), c.direction) << c.mt;
    EXPECT_EQ(types[i].at("label"), c.label) << c.mt;
    EXPECT_EQ(names_of(types[i].at("unboundedTags")), c.unbounded) << c.mt;
  }
}

// Components carry what they mean and header fields the block they sit in, so the interface
// finds a component or groups the header without knowing keys or counts.
TEST(Spec, ComponentsCarryTheirRolesAndHeaderFieldsTheirBlocks) {
  // Roles are gathered by component key across every tag, so each expected key is checked wherever
  // it sits.
  const json spec = call_ok("spec");
  std::map<std::string, std::string> roles;
  for (const json& tag : spec.at("tags")) {
    for (const json& component : tag.at("components")) {
      roles[component.at("key").get<std::string>()] = component.at("role").get<std::string>();
    }
  }
  const std::map<std::string, std::string> expected = {
      {"60F_Component4", "amount"},       {"61_BanksRef", "servicerReference"},
      {"61_OwnersRef", "reference"},      {"52A_Component2P", "clearing"},
      {"28C_Component2", "sequenceNumber"}, {"61_86_Line3", "narrative"},
      {"13D_Component4", "utcOffset"},    {"61_EntryDate", "monthDay"},
  };
  // roles[key] inserts an empty string for a key no tag had, so a missing component fails as a
  // mismatch rather than throwing.
  for (const auto& [key, role] : expected) EXPECT_EQ(roles[key], role) << key;

  // Every header field needs a role and sits in block 1 or 2; the block-1 keys must come out in
  // this order.
  std::vector<std::string> block1;
  for (const json& field : spec.at("header")) {
    EXPECT_TRUE(field.contains("role")) << field.at("key");
    if (field.at("block") == 1) block1.push_back(field.at("key").get<std::string>());
    else EXPECT_EQ(field.at("block"), 2) << field.at("key");
  }
  EXPECT_EQ(block1, (std::vector<std::string>{"ApplicationId", "ServiceId", "LogicalTerminal",
                                              "SessionNumber", "SequenceNumber"}));
  // The sixth header field carries the role "digits".
  EXPECT_EQ(spec.at("header")[5].at("role"), "digits");
}

// The library answer is an array of 68 entries, each with exactly the four keys name, mt, title
// and text.
TEST(Library, NamesTypesAndTitles) {
  const json library = call_ok("library");
  ASSERT_EQ(library.size(), 68u);
  EXPECT_EQ(library[0].at("name"), "0002_940_basic_initial");
  EXPECT_EQ(library[0].at("mt"), "MT940");
  EXPECT_EQ(library[0].at("title"), "basic initial");
  EXPECT_EQ(library[67].at("name"), "0069_940_full_2of2D");

  std::set<std::string> names;
  for (const json& entry : library) {
    const std::string name = entry.at("name");
    names.insert(name);
    ASSERT_TRUE(entry.at("mt").is_string()) << name;
    // Characters 5 to 7 of a name give the type: "0002_940_basic_initial".substr(5, 3) is "940",
    // so mt must be "MT940".
    EXPECT_EQ("MT" + name.substr(5, 3), entry.at("mt").get<std::string>()) << name;
    const std::string text = entry.at("text");
    EXPECT_TRUE(text.starts_with("{1:")) << name;
    EXPECT_TRUE(text.ends_with("-}")) << name;
    EXPECT_EQ(entry.size(), 4u);
  }
  EXPECT_EQ(names.size(), 68u);

  // The names run 0002 to 0069 without a gap.
  for (std::size_t i = 0; i < library.size(); ++i) {
    // fmt pads i + 2 to four digits, so i = 0 expects "0002" and i = 67 expects "0069", which with
    // 68 distinct names rules out gaps and repeats.
    EXPECT_EQ(library[i].at("name").get<std::string>().substr(0, 4), fmt::format("{:04}", i + 2));
  }
}

// A title is the part after the first two underscore-separated parts, with underscores turned to
// spaces and "+" widened to " + ". A name with no third part keeps its whole text ("0047 950"), a
// name with no underscore stands as it is, and "a_b_" has an empty third part, so its title is
// empty.
TEST(Library, TitlesAndTypesFromNames) {
  struct Case {
    std::string_view name;
    std::string_view title;
  };
  const Case cases[] = {
      {"0002_940_basic_initial", "basic initial"},
      {"0004_900_basic+52A_ShortBIC", "basic + 52A ShortBIC"},
      {"0033_910_full+50A_CompanyNameLongBIC+56A_LongBIC+72_2lines",
       "full + 50A CompanyNameLongBIC + 56A LongBIC + 72 2lines"},
      {"0047_950", "0047 950"},
      {"plain", "plain"},
      {"a_b_", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(library_entry_title(c.name), c.title) << c.name;

  // The type comes from the second part, written either "950" or "MT942"; an unknown number such
  // as 941, an empty part or a name with no parts gives no type.
  EXPECT_EQ(library_entry_type("0047_950"), standard::MessageType::MT950);
  EXPECT_EQ(library_entry_type("0047_MT942_x"), standard::MessageType::MT942);
  EXPECT_EQ(library_entry_type("plain"), std::nullopt);
  EXPECT_EQ(library_entry_type("0047_941_x"), std::nullopt);
  EXPECT_EQ(library_entry_type("0047__x"), std::nullopt);
}

// Index 1 is the sample named 0003 because the list starts at 0002; both texts are pinned
// character for character, CRLF line ends included.
TEST(Library, TheTwoGivenSamplesStandAsWritten) {
  const auto samples = sample_messages();
  EXPECT_EQ(samples[1].name, "0003_900_basic");
  EXPECT_EQ(samples[1].text,
            "{1:F01EKSBGB2MAXXX5342564575}{2:O9001953120109EKSBGB2MAXXX36271274661201091341N}"
            "{4:\r\n:20:VIWP108341201880\r\n:21:UK-1752829\r\n:25:11060212010010\r\n"
            ":32A:120109USD0,01\r\n-}");
  EXPECT_EQ(samples[46].name, "0048_950_basic+64_1");
  EXPECT_EQ(samples[46].text,
            "{1:F01EKSBGB2MAXXX5342564575}{2:O9501953120110EKSBGB2MAXXX36271274661201101341N}"
            "{4:\r\n:20:VIWP107020935889\r\n:25:11060212010010\r\n:28C:146/0001\r\n"
            ":60F:C120110USD499999999,99\r\n:62F:C120110USD409090909,99\r\n"
            ":64:C120110USD409090910,46\r\n-}");
}

// What the library promises: each sample is a clean output message of its type, with every
// date in January 2012.
TEST(Library, EverySampleValidatesWithoutErrors) {
  // Each sample must read without problems as an output message ("O") of normal priority whose
  // header type matches the digits in its name and whose MIR date begins "1201".
  for (const SampleMessage& sample : sample_messages()) {
    const standard::FinMessage message = standard::read_fin(sample.text);
    EXPECT_TRUE(message.problems.empty()) << sample.name;
    EXPECT_EQ(message.direction, "O") << sample.name;
    EXPECT_EQ(message.header.at("MessageType"), sample.name.substr(5, 3)) << sample.name;
    EXPECT_TRUE(message.header.at("MIRDate").starts_with("1201")) << sample.name;
    EXPECT_EQ(message.header.at("MessagePriority"), "N") << sample.name;
    // Warnings may appear here; only an issue of Error severity fails this test.
    for (const standard::Issue& issue : standard::validate_message(message)) {
      EXPECT_NE(issue.severity, standard::Severity::Error)
          << sample.name << ": " << issue.tag << " " << issue.message;
    }
    // Each text is one message: cutting it finds itself.
    const auto parts = standard::split_fin_messages(sample.text);
    // Splitting must give back the whole text as one part, with no trailing or missing characters.
    ASSERT_EQ(parts.size(), 1u) << sample.name;
    EXPECT_EQ(parts[0], sample.text);
  }
}

// Only the one sample that shows a balance difference carries a warning.
TEST(Library, OnlyTheBalanceSampleCarriesWarnings) {
  // The named sample must raise at least one issue, and every other sample fails once for each
  // issue it raises.
  for (const SampleMessage& sample : sample_messages()) {
    const auto issues = standard::validate_message(standard::read_fin(sample.text));
    if (sample.name == "0048_950_basic+64_1") {
      EXPECT_FALSE(issues.empty());
      continue;
    }
    for (const standard::Issue& issue : issues) {
      ADD_FAILURE() << sample.name << ": " << issue.tag << " " << issue.message;
    }
  }
}

// The command's answer must equal the sample workspace as written by the same writer the other
// commands use.
TEST(SampleWorkspace, AnswersTheSampleWorkspaceValue) {
  EXPECT_EQ(call_ok("sampleWorkspace"),
            workspace::workspace_to_value(workspace::sample_workspace()));
}

TEST(Reference, AnswerWhateverTheArgumentValue) {
  // Null, a number, an array and a string are all passed in turn, and each of the three reference
  // commands must answer whatever it is given.
  for (const json& args : {json(), json(3), json::array({1, 2}), json("x")}) {
    for (const char* name : {"spec", "library", "sampleWorkspace"}) {
      EXPECT_TRUE(call_command(name, args).has_value()) << name << " " << args.dump();
    }
  }
}

}  // namespace
}  // namespace quorvane::api
