/*
 * Checks generate_messages, which walks each environment, user and account of a workspace. It
 * renders each selected entry of the account's history into a message with a file path, and turns
 * what it cannot render into a note while the walk goes on. Several tests rebuild the expected
 * output through compute_statement, history_context_new and render_entry_fields. This shows a
 * generated message is that same render, with one parameter row that moves once per selected
 * entry. Further tests pin selection filters, path building and its collision counters, writing
 * through the writeGenerated host command, and the JSON form.
 */
#include "api/value_forms.hpp"
#include "drafting/generate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "drafting/entry.hpp"
#include "drafting/statement.hpp"
#include "standard/issues.hpp"
#include "standard/types.hpp"
#include "temp_folder.hpp"
#include "api/host_commands.hpp"
#include "workspace/samples.hpp"

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using standard::DataField;
using standard::MessageType;
using support::Decimal;
using workspace::Account;
using workspace::Environment;
using workspace::Generated;
using workspace::ListParameter;
using workspace::OnEnd;
using workspace::Parameter;
using workspace::Transaction;
using workspace::User;
using workspace::Workspace;

// Every amount these tests pass is a valid decimal, so the parse is unwrapped directly.
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

std::vector<std::uint64_t> ids_of(const GenerateResult& result) {
  std::vector<std::uint64_t> ids;
  for (const Generated& message : result.messages) ids.push_back(message.id);
  return ids;
}

// The value of the first block-4 field with `tag` ("20", "62F", ...), or "<none>".
std::string field_of(const std::string& fin, std::string_view tag) {
  // Requiring CRLF before the tag matches it only at the start of a line.
  const std::string marker = "\r\n:" + std::string(tag) + ":";
  const auto start = fin.find(marker);
  if (start == std::string::npos) return "<none>";
  const auto value = start + marker.size();
  // With no CRLF after the value, find gives npos and substr keeps the rest of the text.
  return fin.substr(value, fin.find("\r\n", value) - value);
}

// A workspace with the sample templates and one environment, user and history "H" whose
// confirmations take field 20 from the parameter "Ref".
struct SmallWorkspace {
  Workspace workspace;
  workspace::SampleHistory history;

  SmallWorkspace() {
    workspace = workspace::sample_workspace();
    // One environment with one user and one GBP account reading history H replaces the sample
    // ones. The sample parameters are cleared so that only references sets Ref.
    workspace.environments = {Environment{
        "Env", "", {User{"ops", {workspace::sample_account("KAVRGB20XXX", "111", "GBP", "H")}}}}};
    workspace.parameters.clear();
    history.history.name = "H";
    // Every entry added afterwards falls on this day, which is why the paths carry 250331.
    history.add_day(year{2025} / March / 31);
  }

  Transaction& credit(std::string_view amount, std::string_view template_name = "910_basic+50A") {
    // Each call adds an MT910 entry on the history's day; the returned reference lets a test
    // change the entry right away.
    Transaction& entry = workspace::add_sample_entry(history, MessageType::MT910, template_name);
    entry.amount = dec(amount);
    // Field 20 reads the parameter Ref, so field_of(fin, "20") shows which row an entry took.
    entry.fields["20_Component1"] = DataField{"", "<!Param:Ref>"};
    return entry;
  }

  void references(std::vector<std::string> values, OnEnd on_end) {
    workspace.parameters = {Parameter{"Ref", ListParameter{std::move(values), on_end}}};
  }

  // The workspace with the history as built so far.
  GenerateResult generate(const Selection& selection = {}) {
    // The history is copied in at each run, so entries added after construction take part.
    workspace.histories = {history.history};
    // Failures of single entries or accounts come back as notes, so the run itself is expected to
    // succeed.
    return generate_messages(workspace, selection).value();
  }
};

// ---- The sample workspace -----------------------------------------------------------------------

TEST(Generate, TheSampleWorkspaceGeneratesEveryEntryInWorkspaceOrder) {
  const Workspace sample = workspace::sample_workspace();
  const GenerateResult result = generate_messages(sample, {}).value();

  // Nine users with the five standard accounts (51 entries each), the cash manager (43), the
  // reconciliation analyst (22) and the demo user (7).
  EXPECT_EQ(result.messages.size(), 531u);
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();

  std::set<std::string> paths;
  for (const Generated& message : result.messages) {
    // No two messages share a path, so none would overwrite another when written.
    EXPECT_TRUE(paths.insert(message.path).second) << message.path;
    EXPECT_TRUE(message.fin.starts_with("{1:")) << message.path;
  }
  const Generated& first = result.messages.front();
  EXPECT_EQ(first.environment, "01_SIT-A");
  EXPECT_EQ(first.user, "treasury.ops1@example.com");
  EXPECT_EQ(first.account, "KAVRGB20XXX/100200301");
  // A path is environment, user, then a file named from the entry id padded to six digits, BIC,
  // account number, date as YYMMDD, message type and template.
  EXPECT_EQ(first.path,
            "01_SIT-A/treasury.ops1@example.com/000000_KAVRGB20XXX_100200301_261012_MT910_"
            "910_basic+50A.txt");
  const Generated& last = result.messages.back();
  EXPECT_EQ(last.path,
            "Demo/demo@example.com/000006_KAVRGB20XXX_12345678_261013_MT940_"
            "940_full+61+61_86+64+65+86.txt");
  EXPECT_EQ(last.date, year{2026} / October / 13);
  EXPECT_EQ(last.mt, MessageType::MT940);
  EXPECT_EQ(last.template_name, "940_full+61+61_86+64+65+86");
}

TEST(Generate, AGeneratedMessageIsTheEntryRenderedForItsAccount) {
  const Workspace sample = workspace::sample_workspace();
  Selection demo;
  demo.environment = "Demo";
  const GenerateResult result = generate_messages(sample, demo).value();
  ASSERT_EQ(result.messages.size(), 7u);

  const Account& account = sample.environments.back().users.front().accounts.front();
  // These calls rebuild the demo run by hand. They take statement rows from the history, a
  // parameter set from the workspace parameters, and a history context that finds entries by id.
  const auto rows = compute_statement(sample.histories[0].days, sample.templates, 1, "GBP");
  ParameterSet parameters = parameter_set_new(sample.parameters);
  const HistoryContext context =
      history_context_new(sample, sample.histories[0], rows, &parameters);
  const AccountContext account_context{"Demo", "demo@example.com", "", account};
  const Transaction& entry = *context.entry_by_id.at(5);
  parameters.row = 5;  // the sixth message of the run reads row 5
  const auto rendered = render_entry_fields(context, account_context, entry, entry.fields);
  ASSERT_TRUE(rendered.has_value());
  // Equal fin and issues show the run renders an entry exactly as render_entry_fields does.
  EXPECT_EQ(result.messages[5].fin, rendered->fin);
  EXPECT_EQ(result.messages[5].issues, rendered->issues);
}

TEST(Generate, EveryMessageAndNoteIsTheRenderWithTheWholeHistory) {
  // The demo history with an entry stored twice and a statement that lists a missing entry
  // besides the confirmations it reports: each row either renders exactly as the entry preview
  // renders it from the whole history, or becomes a note with the same failure.
  Workspace sample = workspace::sample_workspace();
  workspace::AccountHistory& history = sample.histories[0];
  std::vector<Transaction*> entries;
  for (workspace::HistoryDay& day : history.days) {
    for (Transaction& entry : day.transactions) entries.push_back(&entry);
  }
  ASSERT_EQ(entries.size(), 7u);
  // Entry 6 is a statement, and item 99 makes it report an entry the history lacks.
  entries[6]->items.push_back(99);
  // A copy of entry 0 on the last day gives the history a duplicate id.
  history.days.back().transactions.push_back(*entries[0]);
  Selection demo;
  demo.environment = "Demo";
  const GenerateResult result = generate_messages(sample, demo).value();

  const Account& account = sample.environments.back().users.front().accounts.front();
  const auto rows = compute_statement(history.days, sample.templates, 1, "GBP");
  ParameterSet parameters = parameter_set_new(sample.parameters);
  const HistoryContext context = history_context_new(sample, history, rows, &parameters);
  const AccountContext account_context{"Demo", "demo@example.com", "", account};
  std::vector<std::string> fins;
  std::vector<std::string> failures;
  // As in the run, the parameter row moves after every row, rendered or not, so each expected fin
  // reads the same row its message read.
  for (const StatementRow& row : rows) {
    const Transaction& entry = *context.entry_by_id.at(row.id);
    const auto rendered = render_entry_fields(context, account_context, entry, entry.fields);
    (rendered ? fins.push_back(rendered->fin) : failures.push_back(rendered.error()));
    ++parameters.row;
  }
  // Both copies of entry 0 and the second statement; the first statement reports entry 0 and
  // renders.
  ASSERT_EQ(failures, (std::vector<std::string>{"entry 0 appears more than once in the history",
                                                "reported entry 99 is not in the history",
                                                "entry 0 appears more than once in the history"}));
  std::vector<std::string> generated_fins;
  for (const Generated& message : result.messages) generated_fins.push_back(message.fin);
  EXPECT_EQ(generated_fins, fins);
  ASSERT_EQ(result.notes.size(), failures.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    // Notes put a location before the failure, so only the ending is compared.
    EXPECT_TRUE(result.notes[i].ends_with(": " + failures[i])) << result.notes[i];
  }
}

TEST(Generate, AnEntryThatCannotBeRenderedBecomesANoteAndTheWalkGoesOn) {
  Workspace sample = workspace::sample_workspace();
  // The demo account's first statement (entry 3) loses its template.
  Transaction& statement = sample.histories[0].days[0].transactions[3];
  ASSERT_EQ(statement.id, 3u);
  statement.template_name = "Gone";
  Selection demo;
  demo.environment = "Demo";

  const GenerateResult result = generate_messages(sample, demo).value();
  EXPECT_EQ(ids_of(result), (std::vector<std::uint64_t>{0, 1, 2, 4, 5, 6}));
  // A note names the environment, the user and the account key, then the entry id, its message
  // type and the reason.
  EXPECT_EQ(result.notes,
            std::vector<std::string>{"Demo / demo@example.com / KAVRGB20XXX/12345678: entry 3 "
                                     "(MT940): template \"Gone\" does not exist"});
}

TEST(Generate, AnAccountWithoutItsHistoryIsANote) {
  Workspace sample = workspace::sample_workspace();
  sample.environments.back().users.front().accounts.front().history = "Lost";
  Selection demo;
  demo.environment = "Demo";
  const GenerateResult result = generate_messages(sample, demo).value();
  // Without its history the account yields a single note and no messages.
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.notes,
            std::vector<std::string>{"Demo / demo@example.com / KAVRGB20XXX/12345678: account "
                                     "history \"Lost\" does not exist"});
}

// ---- Selection ----------------------------------------------------------------------------------

TEST(Generate, FiltersSelectEnvironmentsUsersAccountsAndEntries) {
  const Workspace sample = workspace::sample_workspace();
  struct Case {
    const char* what;
    Selection selection;
    std::size_t messages;
  };
  Selection ids;
  ids.environment = "Demo";
  // Ids are matched against the history: 99 matches nothing and leaves no note, and the order
  // given does not matter.
  ids.transactions = std::vector<std::uint64_t>{6, 3, 99};
  Selection no_ids;
  // An empty list selects nothing, unlike an unset filter, which selects everything.
  no_ids.transactions = std::vector<std::uint64_t>{};
  Selection no_accounts;
  no_accounts.accounts = std::vector<std::string>{};
  Selection user;
  user.user = "treasury.ops3@example.com";
  Selection user_elsewhere;
  user_elsewhere.environment = "Demo";
  // Environment and user must both match, and this user has no entries in Demo.
  user_elsewhere.user = "treasury.ops3@example.com";
  Selection accounts;  // accounts of two users in two environments
  // Account keys are BIC and number joined by a slash; together these two accounts give 7 plus 12
  // messages.
  accounts.accounts = std::vector<std::string>{"KAVRGB20XXX/12345678", "HRBRUS30XXX/7710002"};
  Selection environment_case;
  environment_case.environment = "demo";
  const Case cases[] = {
      {"chosen ids, in row order", ids, 2},
      {"an empty id list", no_ids, 0},
      {"an empty account list", no_accounts, 0},
      {"one user", user, 51},
      {"a user of another environment", user_elsewhere, 0},
      {"two account keys", accounts, 7 + 12},
      {"names compare exactly", environment_case, 0},
  };
  for (const Case& c : cases) {
    const GenerateResult result = generate_messages(sample, c.selection).value();
    EXPECT_EQ(result.messages.size(), c.messages) << c.what;
    EXPECT_TRUE(result.notes.empty()) << c.what;
  }
  // Messages come in history row order, so the ids 6 and 3 come back as 3 and 6.
  EXPECT_EQ(ids_of(generate_messages(sample, ids).value()), (std::vector<std::uint64_t>{3, 6}));
}

TEST(Generate, StatementsOnlyKeepsTheMT940AndMT950Entries) {
  const Workspace sample = workspace::sample_workspace();
  Selection selection;
  selection.environment = "02_SIT-B";
  const GenerateResult all = generate_messages(sample, selection).value();
  selection.statements_only = true;
  const GenerateResult statements = generate_messages(sample, selection).value();

  std::set<MessageType> all_types;
  for (const Generated& message : all.messages) all_types.insert(message.mt);
  // Without the filter this environment produces five message types.
  EXPECT_EQ(all_types.size(), 5u);
  // Per user: two MT940 of the basic day, one of the intraday history, five pages, three MT950
  // and one reversal statement.
  EXPECT_EQ(statements.messages.size(), 2u * 12u);
  for (const Generated& message : statements.messages) {
    EXPECT_TRUE(message.mt == MessageType::MT940 || message.mt == MessageType::MT950)
        << message.path;
  }
}

// ---- The run's parameter row --------------------------------------------------------------------

TEST(Generate, TheParameterRowMovesOnceForEachRenderedOrFailedEntry) {
  SmallWorkspace small;
  small.references({"A", "B", "C", "D", "E"}, OnEnd::Stop);
  // An account without its history comes first: it takes no row.
  small.workspace.environments[0].users[0].accounts.insert(
      small.workspace.environments[0].users[0].accounts.begin(),
      workspace::sample_account("KAVRGB20XXX", "000", "GBP", "Lost"));
  small.credit("1");          // id 0: A
  small.credit("2", "Gone");  // id 1: fails, takes B
  small.credit("3");          // id 2: C
  small.credit("4");          // id 3: not selected, takes nothing
  small.credit("5");          // id 4: D
  Selection selection;
  selection.transactions = std::vector<std::uint64_t>{0, 1, 2, 4};

  const GenerateResult result = small.generate(selection);
  ASSERT_EQ(ids_of(result), (std::vector<std::uint64_t>{0, 2, 4}));
  EXPECT_EQ(field_of(result.messages[0].fin, "20"), "A");
  EXPECT_EQ(field_of(result.messages[1].fin, "20"), "C");
  EXPECT_EQ(field_of(result.messages[2].fin, "20"), "D");
  // The lost account's note comes first because that account comes first in the walk.
  EXPECT_EQ(result.notes,
            (std::vector<std::string>{
                "Env / ops / KAVRGB20XXX/000: account history \"Lost\" does not exist",
                "Env / ops / KAVRGB20XXX/111: entry 1 (MT910): template \"Gone\" does not exist"}));
}

TEST(Generate, AStoppingParameterEndsTheRunWithItsLastNote) {
  const std::string stop = "stopped: no more data for parameter \"Ref\"";
  // Two entries or three give the same two messages and the same single note. So the note appears
  // even when no entry reads past B, and with three entries the third gives no note of its own.
  for (const std::size_t entries : {2u, 3u}) {
    SmallWorkspace small;
    small.references({"A", "B"}, OnEnd::Stop);
    for (std::size_t i = 0; i < entries; ++i) small.credit("10");
    const GenerateResult result = small.generate();
    ASSERT_EQ(result.messages.size(), 2u) << entries;
    EXPECT_EQ(field_of(result.messages[1].fin, "20"), "B");
    EXPECT_EQ(result.notes, std::vector<std::string>{stop}) << entries;
  }
}

TEST(Generate, AccountsShareStatementRowsOnlyForTheSameCurrency) {
  // Two credits of 0.40: a currency without decimals rounds each to 0, one with two keeps 0.80.
  SmallWorkspace small;
  small.workspace.parameters = {Parameter{"Ref", ListParameter{{"R"}, OnEnd::Repeat}}};
  small.credit("0.40");
  small.credit("0.40");
  // A statement reporting entries 0 and 1, kept by the statements-only selection.
  workspace::add_sample_entry(small.history, MessageType::MT940, "940_basic").items = {0, 1};
  auto& accounts = small.workspace.environments[0].users[0].accounts;
  // Accounts 1 and 3 share a currency and thus rows; the JPY rows are computed apart, with each
  // 0.40 rounded to 0.
  accounts = {workspace::sample_account("KAVRGB20XXX", "1", "GBP", "H"),
              workspace::sample_account("KITEJPJ0XXX", "2", "JPY", "H"),
              workspace::sample_account("KAVRGB20XXX", "3", "GBP", "H")};
  Selection statements;
  statements.statements_only = true;
  const GenerateResult result = small.generate(statements);
  ASSERT_EQ(result.messages.size(), 3u);
  // Field 62F ends with the closing balance's currency and amount, with a comma for the decimal
  // point.
  EXPECT_TRUE(field_of(result.messages[0].fin, "62F").ends_with("GBP0,80"));
  EXPECT_TRUE(field_of(result.messages[1].fin, "62F").ends_with("JPY0,"));
  EXPECT_TRUE(field_of(result.messages[2].fin, "62F").ends_with("GBP0,80"));
}

TEST(Generate, FieldErrorsStandFirstAmongTheIssues) {
  SmallWorkspace small;
  small.references({"A"}, OnEnd::Repeat);
  Transaction& entry = small.credit("10");
  // Both fields name unknown parameters, so each expression fails, yet the message is still
  // produced with the errors among its issues.
  entry.fields["20_Component1"] = DataField{"", "<!Param:Missing20>"};
  entry.fields["21_Component1"] = DataField{"", "<!Param:Missing21>"};
  const GenerateResult result = small.generate();
  ASSERT_EQ(result.messages.size(), 1u);
  const auto& issues = result.messages[0].issues;
  ASSERT_GE(issues.size(), 3u);
  // The field 21 error comes before the field 20 one. An expression error has severity Error, no
  // value in the second place, the field tag and component, and a message naming the component.
  EXPECT_EQ(issues[0],
            (standard::Issue{standard::Severity::Error, std::nullopt, "21", "21_Component1", "",
                             "expression for 21_Component1: unknown parameter "
                             "\"Missing21\""}));
  EXPECT_EQ(issues[1].tag, "20");
  EXPECT_EQ(issues[1].component, "20_Component1");
  // The issues after the two expression errors come from elsewhere; none of them is an expression
  // error.
  for (std::size_t i = 2; i < issues.size(); ++i) {
    EXPECT_FALSE(issues[i].message.starts_with("expression for ")) << issues[i].message;
  }
}

// ---- Paths --------------------------------------------------------------------------------------

TEST(Generate, SafeFileNameReplacesSeparatorsAndControlCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Slashes, backslashes, colons and every control character, C1 included, become "_". Other
  // non-ASCII text is kept, and the names ".." and "" pass unchanged.
  const Case cases[] = {
      {"A/B: test", "A_B_ test"},
      {"a\\b", "a_b"},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\x7f", "tab_here_"},
      {"c1\xC2\x85x", "c1_x"},                                             // U+0085, a C1 control
      {"\xC2\xA0 \xC3\xA9\xE2\x82\xAC", "\xC2\xA0 \xC3\xA9\xE2\x82\xAC"},  // NBSP, e-acute, euro
      {"..", ".."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
}

TEST(Generate, PathsNameEnvironmentUserIdAccountDateTypeAndTemplate) {
  const auto date = year{2025} / March / 31;
  EXPECT_EQ(generated_path("Demo", "ops", 7, "KAVRGB20XXX", "12345678", date, MessageType::MT940,
                           "Daily"),
            "Demo/ops/000007_KAVRGB20XXX_12345678_250331_MT940_Daily.txt");
  // An id longer than six digits keeps all its digits, and generated_path turns ".." into "_".
  EXPECT_EQ(generated_path("A/B: test", "..", 1234567, "B", "N", date, MessageType::MT900, "t"),
            "A_B_ test/_/1234567_B_N_250331_MT900_t.txt");
  // Empty and "." folder names also become "_", so no component is blank or points at its own
  // folder.
  EXPECT_EQ(generated_path("", ".", 0, "B", "N", date, MessageType::MT910, "t"),
            "_/_/000000_B_N_250331_MT910_t.txt");
}

TEST(Generate, NoPathLeavesTheOutputFolder) {
  // Names that climb out, start at the root, carry a NUL, stand for a folder, name a drive or hold
  // only a line break.
  const std::vector<std::string> names = {
      "../x", "/etc",   std::string("a\0b", 3), "..", ".",
      "",     "..\\..", "C:\\Windows",          "\n", "a/../../b"};
  SmallWorkspace small;
  small.references({"A"}, OnEnd::Repeat);
  for (const std::string& name : names) {
    small.workspace.templates.push_back(small.workspace.templates[7]);  // an MT910 template
    small.workspace.templates.back().name = name;
    // Each name also becomes a template with an entry of its own, so every account gets ten
    // messages.
    small.credit("1", name);
  }
  const Environment base = small.workspace.environments[0];
  small.workspace.environments.clear();
  // Each name also becomes an environment, user, BIC and account number, giving ten accounts.
  for (const std::string& name : names) {
    Environment environment = base;
    environment.name = name;
    environment.users[0].name = name;
    environment.users[0].accounts[0].bic = name;
    environment.users[0].accounts[0].number = name;
    small.workspace.environments.push_back(environment);
  }
  const GenerateResult result = small.generate();
  // Ten accounts times ten entries.
  ASSERT_EQ(result.messages.size(), names.size() * names.size());
  EXPECT_TRUE(result.notes.empty());

  const std::filesystem::path root = "/out/folder";
  for (const Generated& message : result.messages) {
    EXPECT_EQ(message.path.find('\0'), std::string::npos);
    const std::filesystem::path path(message.path);
    EXPECT_TRUE(path.is_relative()) << message.path;
    std::vector<std::string> parts;
    for (const auto& part : path) parts.push_back(part.string());
    ASSERT_EQ(parts.size(), 3u) << message.path;
    for (const std::string& part : parts) {
      EXPECT_TRUE(part != "" && part != "." && part != "..") << message.path;
    }
    // Three levels up from the normalized file must be the root itself, so no component escapes or
    // collapses.
    EXPECT_EQ((root / path).lexically_normal().parent_path().parent_path().parent_path(), root)
        << message.path;
  }
}

TEST(Generate, MessagesWhosePathsMeetEachGetAFileOfTheirOwn) {
  // "A/B", "A:B" and "A\\B" are all the folder A_B; users "x/y" and "x\ty" are both x_y; ops
  // holds the account KAVRGB20XXX/111 twice. Each message reads its own reference, so a file
  // written over another would show.
  SmallWorkspace small;
  small.references({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}, OnEnd::Repeat);
  small.credit("10");
  const Account account = workspace::sample_account("KAVRGB20XXX", "111", "GBP", "H");
  const Account other = workspace::sample_account("KAVRGB20XXX", "222", "GBP", "H");
  small.workspace.environments = {
      Environment{"A/B", "", {User{"ops", {account}}}},
      Environment{"A:B", "", {User{"ops", {account}}}},
      Environment{"A\\B", "", {User{"ops", {account}}}},
      Environment{"Env",
                  "",
                  {User{"x/y", {account}}, User{"x\ty", {account}},
                   User{"ops", {account, account, other}}}},
  };
  const GenerateResult result = small.generate();
  EXPECT_TRUE(result.notes.empty());

  // Counters go up by one for each repeat of a path in walk order: _1 for the second, _2 for the
  // third.
  const std::string file = "000000_KAVRGB20XXX_111_250331_MT910_910_basic+50A";
  const std::vector<std::string> expected = {
      "A_B/ops/" + file + ".txt",
      "A_B/ops/" + file + "_1.txt",
      "A_B/ops/" + file + "_2.txt",
      "Env/x_y/" + file + ".txt",
      "Env/x_y/" + file + "_1.txt",
      "Env/ops/" + file + ".txt",
      "Env/ops/" + file + "_1.txt",
      "Env/ops/000000_KAVRGB20XXX_222_250331_MT910_910_basic+50A.txt",  // no collision
  };
  std::vector<std::string> paths;
  for (const Generated& message : result.messages) paths.push_back(message.path);
  EXPECT_EQ(paths, expected);

  const test_support::TempFolder folder;
  // writeGenerated takes a folder and the messages in their JSON form, and answers with a count.
  const auto answer = api::call_host_command(
      folder.path() / "data", folder.path() / "output", "writeGenerated",
      nlohmann::json{{"folder", (folder.path() / "out").string()},
                     {"messages", generate_result_to_value(result)["messages"]}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ((*answer)["count"], result.messages.size());
  std::size_t files = 0;
  // Counting the files on disk catches any message written over another.
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path() / "out")) {
    files += item.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, result.messages.size());
  for (const Generated& message : result.messages) {
    std::ifstream in(folder.path() / "out" / message.path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, message.fin) << message.path;
  }
}

TEST(Generate, APathCountsOnPastCountersThatOtherMessagesHold) {
  // Entry 0 of history "H" and of history "H2" differ only in their template, so the second
  // one's own path is the first one's path with counter 1. The forty accounts that read "H"
  // again after them must pass that file over, and each take a file of its own.
  SmallWorkspace small;
  small.references({"R"}, OnEnd::Repeat);
  small.credit("10");
  const auto& templates = small.workspace.templates;
  const auto own = std::ranges::find(templates, "910_basic+50A", &workspace::MessageTemplate::name);
  ASSERT_NE(own, templates.end());
  small.workspace.templates.push_back(*own);
  small.workspace.templates.back().name = "910_basic+50A_1";
  workspace::SampleHistory other;
  other.history.name = "H2";
  other.add_day(year{2025} / March / 31);
  workspace::add_sample_entry(other, MessageType::MT910, "910_basic+50A_1").amount = dec("5");

  const Account account = workspace::sample_account("KAVRGB20XXX", "111", "GBP", "H");
  Account other_account = account;
  other_account.history = "H2";
  std::vector<Account>& accounts = small.workspace.environments[0].users[0].accounts;
  accounts = {account, other_account};
  // Forty more copies of the H account, 42 accounts in all.
  accounts.insert(accounts.end(), 40, account);
  small.workspace.histories = {small.history.history, other.history};
  const GenerateResult result = generate_messages(small.workspace, {}).value();
  EXPECT_TRUE(result.notes.empty());

  const std::string stem = "Env/ops/000000_KAVRGB20XXX_111_250331_MT910_910_basic+50A";
  std::vector<std::string> expected = {stem + ".txt"};
  // The first H account takes the bare stem, and H2 takes _1 through its own template name. The
  // forty later H accounts therefore skip _1 and take _2 to _41.
  for (int n = 1; n <= 41; ++n) expected.push_back(stem + "_" + std::to_string(n) + ".txt");
  std::vector<std::string> paths;
  for (const Generated& message : result.messages) paths.push_back(message.path);
  EXPECT_EQ(paths, expected);
}

// ---- JSON ---------------------------------------------------------------------------------------

TEST(Generate, TheResultAsJson) {
  SmallWorkspace small;
  small.references({"A"}, OnEnd::Stop);
  small.credit("1");
  const GenerateResult result = small.generate();
  const nlohmann::json value = generate_result_to_value(result);
  // messages is the first key in the dump.
  EXPECT_EQ(value.dump().substr(0, 13), R"({"messages":[)");
  ASSERT_EQ(value["messages"].size(), 1u);
  EXPECT_EQ(value["messages"][0]["path"], result.messages[0].path);
  EXPECT_EQ(value["messages"][0]["id"], 0);
  // The single list value is used up by the only entry, and a stop note still follows.
  EXPECT_EQ(value["notes"], nlohmann::json::array({"stopped: no more data for parameter \"Ref\""}));
  // An empty result still writes both keys, with empty arrays.
  EXPECT_EQ(generate_result_to_value({}).dump(), R"({"messages":[],"notes":[]})");
}

}  // namespace
}  // namespace quorvane::drafting
