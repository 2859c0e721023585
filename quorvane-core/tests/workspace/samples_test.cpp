/*
 * Checks what the built-in sample workspace holds: its environments, users, accounts, parameters,
 * histories and templates. It also checks that the links between these parts agree. Decimals keep
 * their written digits, and template tags keep their order and repeats. Writing the sample as
 * pretty text and reading it back, by the file or the value form, returns equal data and the same
 * bytes. Each check builds its own sample; two builds compare equal, and the output-folder variant
 * differs only in settings.output_folder.
 */
#include "workspace/samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "standard/defaults.hpp"
#include "standard/message_types.hpp"
#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;

// value() throws if the text does not parse, so a bad literal fails the check instead of being
// compared.
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

// User names are counted and collected across every environment. The count and the set both being
// 12 means no name repeats. Only Demo has an empty receiver_bic.
TEST(SampleWorkspace, HasTheListedRecords) {
  const Workspace sample = sample_workspace();
  EXPECT_EQ(sample.format, 1u);
  EXPECT_EQ(sample.settings, Settings{});
  std::vector<std::string> environments;
  std::set<std::string> users;
  std::size_t user_count = 0;
  for (const Environment& environment : sample.environments) {
    environments.push_back(environment.name);
    EXPECT_EQ(environment.receiver_bic, environment.name == "Demo" ? "" : "CRPTGB20XXX");
    for (const User& user : environment.users) {
      ++user_count;
      users.insert(user.name);
      EXPECT_TRUE(user.name.ends_with("@example.com")) << user.name;
    }
  }
  EXPECT_THAT(environments, ElementsAre("01_SIT-A", "02_SIT-B", "03_UAT", "04_Pre-prod", "Demo"));
  EXPECT_EQ(user_count, 12u);
  EXPECT_EQ(users.size(), 12u);
  EXPECT_EQ(sample.histories.size(), 8u);
  EXPECT_EQ(sample.templates.size(), 32u);
  EXPECT_EQ(sample.parameters,
            (std::vector<Parameter>{
                Parameter{"Reference", NumberParameter{1001, 1, 6}},
                Parameter{"BatchDate", DateParameter{year{2026} / 10 / 19, 1, "yyMMdd"}},
                Parameter{"Narrative", ListParameter{{"PAYROLL OCTOBER", "SUPPLIER INVOICE 4471",
                                                      "CARD SETTLEMENT", "FX DEAL 0098"},
                                                     OnEnd::Repeat}}}));

  // Picked by position, so these checks depend on the order in which the sample lists
  // environments, users and accounts.
  const User& cash_manager = sample.environments[0].users[2];
  ASSERT_EQ(cash_manager.accounts.size(), 7u);
  // account_key joins two parts with `/`, as "QRVNGB20XXX/100200304" shows.
  EXPECT_EQ(account_key(cash_manager.accounts[1]), "QRVNGB20XXX/100200304");
  EXPECT_EQ(account_key(sample.environments[1].users[1].accounts[0]), "KAVRGB20XXX/100200304");
  EXPECT_EQ(sample.environments[0].users[3].accounts.size(), 2u);
  const User& demo = sample.environments[4].users.at(0);
  ASSERT_EQ(demo.accounts.size(), 1u);
  EXPECT_EQ(account_key(demo.accounts[0]), "KAVRGB20XXX/12345678");
}

// Each of the five numbers grows with n. For n = 1 they are 100200301, 100200401, one ending 4403,
// 7710002 and 30121. For n = 31 each ends 30 higher, e.g. 30151.
TEST(SampleWorkspace, StandardAccountSets) {
  auto numbers = [](std::uint32_t n) {
    std::vector<std::string> out;
    for (const Account& account : sample_accounts(n)) out.push_back(account.number);
    return out;
  };
  EXPECT_THAT(numbers(1),
              ElementsAre("100200301", "100200401", "DE89700500000000004403", "7710002", "30121"));
  EXPECT_THAT(numbers(31),
              ElementsAre("100200331", "100200431", "DE89700500000000004433", "7710032", "30151"));
  // The fifth account for n = 3 equals one built directly from the same values.
  EXPECT_EQ(sample_accounts(3)[4],
            sample_account("KITEJPJ0XXX", "30123", "JPY", "0007_MT940_SameDayTransactionReversal"));
}

// Every reference inside the sample resolves, entry ids run from 0 without gaps, and every
// statement covers confirmations written before it in the same history.
TEST(SampleWorkspace, IsSelfConsistent) {
  const Workspace sample = sample_workspace();
  std::map<std::string, MessageType> templates;
  for (const MessageTemplate& t : sample.templates) {
    // emplace returns false for a second template with the same name.
    EXPECT_TRUE(templates.emplace(t.name, t.mt).second) << t.name;
    EXPECT_THAT(standard::structure_problems(t.mt, t.tags), ElementsAre()) << t.name;
  }
  std::set<std::string> histories;
  for (const AccountHistory& history : sample.histories) histories.insert(history.name);
  EXPECT_EQ(histories.size(), 8u);
  for (const Environment& environment : sample.environments) {
    for (const User& user : environment.users) {
      std::set<std::string> keys;
      for (const Account& account : user.accounts) {
        EXPECT_TRUE(histories.contains(account.history)) << account.history;
        // Keys are checked for repeats only within each user.
        EXPECT_TRUE(keys.insert(account_key(account)).second);
        EXPECT_TRUE(account.used.empty());
      }
    }
  }
  for (const AccountHistory& history : sample.histories) {
    // Reset for each history: a second history's first entry must again be 0.
    std::uint64_t next_id = 0;
    std::set<std::uint64_t> confirmations;
    // Points into history.days, which the loop never changes, so the pointer stays valid.
    const year_month_day* previous = nullptr;
    for (const HistoryDay& day : history.days) {
      EXPECT_TRUE(day.date >= year{2026} / 10 / 12 && day.date <= year{2026} / 10 / 14);
      if (previous) {
        // Strictly later, so no two days share a date.
        EXPECT_LT(*previous, day.date) << history.name;
      }
      previous = &day.date;
      for (const Transaction& entry : day.transactions) {
        SCOPED_TRACE(history.name + " entry " + std::to_string(entry.id));
        EXPECT_EQ(entry.id, next_id++);
        ASSERT_TRUE(templates.contains(entry.template_name));
        EXPECT_EQ(templates[entry.template_name], entry.mt);
        EXPECT_EQ(entry.fields, standard::default_fields(entry.mt));
        EXPECT_FALSE(entry.initial);
        // MT900 and MT910 entries are confirmations, with a nonzero amount and no items. Every
        // other entry has a zero amount and may list only confirmation ids already seen. An item
        // naming a later entry therefore fails.
        const bool confirmation = entry.mt == MessageType::MT900 || entry.mt == MessageType::MT910;
        if (confirmation) {
          EXPECT_FALSE(entry.amount.is_zero());
          EXPECT_TRUE(entry.items.empty());
          confirmations.insert(entry.id);
        } else {
          EXPECT_TRUE(entry.amount.is_zero());
          for (std::uint64_t item : entry.items) {
            EXPECT_TRUE(confirmations.contains(item)) << item;
          }
        }
        // Only MT940 entries may carry forward values.
        if (entry.mt != MessageType::MT940) {
          EXPECT_TRUE(entry.forward.empty());
        }
      }
    }
  }
}

TEST(SampleWorkspace, HistoryValuesKeepTheirDigits) {
  const std::vector<AccountHistory> histories = sample_histories();
  const AccountHistory& basic = histories[0];
  EXPECT_EQ(basic.name, "0001_BasicDay");
  ASSERT_EQ(basic.days.size(), 2u);
  EXPECT_EQ(basic.days[0].date, year{2026} / 10 / 12);
  // The expected text spells out every digit, including the two decimals of 2500.00.
  EXPECT_TRUE(basic.days[0].transactions[0].amount.identical(dec("2500.00")));
  const Transaction& closing = basic.days[1].transactions.at(2);
  // Ids 4 and 5 are confirmations earlier in the same history.
  EXPECT_EQ(closing.id, 6u);
  EXPECT_EQ(closing.items, (std::vector<std::uint64_t>{4, 5}));
  EXPECT_TRUE(closing.uncleared.identical(dec("120.00")));
  ASSERT_EQ(closing.forward.size(), 3u);
  EXPECT_TRUE(closing.forward[1].identical(dec("-20.00")));
  EXPECT_TRUE(closing.forward[2].identical(dec("0")));

  const AccountHistory& multi_page = histories[2];
  // With gapless ids from 0, an id of 18 means this history holds 19 entries.
  EXPECT_EQ(multi_page.days.back().transactions.back().id, 18u);
  EXPECT_EQ(multi_page.days.back().transactions.back().template_name, "940_page_last");

  const AccountHistory& balance_update = histories[5];
  EXPECT_EQ(balance_update.name, "0008_BalanceUpdate");
  EXPECT_TRUE(balance_update.days[1].transactions[0].ledger_adjustment.identical(dec("-2500.00")));
  EXPECT_TRUE(histories[7].days[0].transactions[0].amount.identical(dec("999999999.99")));
}

TEST(SampleWorkspace, TemplatesKeepTheirOrderAndRepeats) {
  const Workspace sample = sample_workspace();
  const MessageTemplate& full = sample.templates[19];
  EXPECT_EQ(full.name, "940_full+61+61_86+64+65+86");
  // Tag order and repeats are kept, so 65 appears three times. sample_template, given T32A then
  // T20, stores T20 then T32A.
  EXPECT_EQ(
      tags_to_value(full.tags),
      Json::parse(R"(["20","21","25","28C","60F","61","61+86","62F","64","65","65","65","86"])"));
  EXPECT_EQ(sample_template("t", MessageType::MT900, "", {Tag::T32A, Tag::T20}).tags,
            (std::vector<Tag>{Tag::T20, Tag::T32A}));
}

// The file path and the value path must both reproduce the pretty text byte for byte.
TEST(SampleWorkspace, ReadsBackFromItsOwnFileAndValue) {
  const Workspace sample = sample_workspace_with_output_folder("/data/Generated");
  const std::string text = workspace_to_pretty_json(sample);
  auto from_file = workspace_from_json(text);
  ASSERT_TRUE(from_file.has_value()) << from_file.error();
  EXPECT_EQ(*from_file, sample);
  // Equal bytes on a second write: every decimal kept its scale.
  EXPECT_EQ(workspace_to_pretty_json(*from_file), text);
  // Amounts are written as quoted strings that keep their scale.
  EXPECT_THAT(text, ::testing::HasSubstr("\"amount\": \"2500.00\""));

  auto from_value = workspace_from_value(workspace_to_value(sample));
  ASSERT_TRUE(from_value.has_value()) << from_value.error();
  EXPECT_EQ(workspace_to_pretty_json(*from_value), text);
}

TEST(SampleWorkspace, OutputFolderVariant) {
  EXPECT_EQ(sample_workspace(), sample_workspace());
  Workspace with_folder = sample_workspace_with_output_folder("/home/me/Documents/Quorvane");
  EXPECT_EQ(with_folder.settings.output_folder, "/home/me/Documents/Quorvane");
  with_folder.settings.output_folder.clear();
  EXPECT_EQ(with_folder, sample_workspace());
  // The literal is split because \xFFb would read as one hex escape, and the split after \xBD has
  // the same reason. The invalid byte comes back replaced by the three bytes shown.
  EXPECT_EQ(sample_workspace_with_output_folder("/tmp/a\xFF"
                                                "b")
                .settings.output_folder,
            "/tmp/a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quorvane::workspace
