/*
 * Tests how one history entry is rendered into a message. A Fixture prepares statement rows, the
 * parameter set and the history context the way a generation run does, and render_entry_fields
 * fills an entry's fields from that context and an AccountContext. The result carries values by
 * key, per-field errors, a computed collection, issues and the final FIN text, which tests read
 * through value_of. Confirmations render from their own fields, while interim reports and
 * statements also draw values from the entries they list, so a statement's lines must agree with
 * the confirmations of those entries. Each entry's seed mixes the workspace seed with environment,
 * user, account and entry id, so renders repeat exactly yet change with any of these.
 */
#include "drafting/entry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "standard/defaults.hpp"
#include "standard/issues.hpp"
#include "support/siphash.hpp"
#include "workspace/samples.hpp"

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using standard::DataField;
using standard::MessageType;
using standard::Tag;
using support::Decimal;
using workspace::Account;
using workspace::AccountHistory;
using workspace::MessageTemplate;
using workspace::Transaction;
using workspace::Workspace;

Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

// One account's view of one history, prepared as a generation run prepares it.
struct Fixture {
  // history points into this member. context is built from *history, rows and the address of
  // parameters, so all three are filled in the constructor body, in that order, after the
  // workspace has been moved in.
  Workspace workspace;
  const AccountHistory* history = nullptr;
  std::vector<StatementRow> rows;
  ParameterSet parameters;
  HistoryContext context;

  Fixture(Workspace ws, std::string_view history_name, std::string_view currency)
      : workspace(std::move(ws)) {
    // The loop does not stop at a match, so the last history with the given name wins.
    for (const AccountHistory& candidate : workspace.histories) {
      if (candidate.name == history_name) history = &candidate;
    }
    // Rows depend on the currency passed, which is why each account in the sample test gets its
    // own Fixture.
    rows = compute_statement(history->days, workspace.templates, workspace.settings.statement_start,
                             currency);
    parameters = parameter_set_new(workspace.parameters);
    context = history_context_new(workspace, *history, rows, &parameters);
  }

  // Searches every day's transactions linearly, and an unknown id throws std::out_of_range.
  const Transaction& entry(std::uint64_t id) const {
    for (const auto& day : history->days) {
      for (const Transaction& candidate : day.transactions) {
        if (candidate.id == id) return candidate;
      }
    }
    throw std::out_of_range("no such entry");
  }

  std::expected<RenderedMessage, std::string> render(const AccountContext& account,
                                                     std::uint64_t id) const {
    // Renders with the entry's stored fields; a different field map goes straight to
    // render_entry_fields, as the replacement test does.
    return render_entry_fields(context, account, entry(id), entry(id).fields);
  }
};

std::string value_of(const RenderedMessage& rendered, const std::string& key) {
  const auto found = rendered.values.find(key);
  return found == rendered.values.end() ? "<none>" : found->second;
}

// ---- Sample workspace ----------------------------------------------------------------------

TEST(RenderEntry, EverySampleEntryValidates) {
  // Each selected account gets its own Fixture for its history and currency. Every entry must
  // render without failing, with no field errors, an empty computed collection and no
  // Error-severity issue, and the FIN text is printed when an issue fails.
  const Workspace sample = workspace::sample_workspace();
  std::set<MessageType> types;
  std::set<std::string> histories;
  // These three users' accounts cover every history and the currencies with 0, 2 and 3 decimals.
  const std::set<std::string> users = {"demo@example.com", "cash.manager@example.com",
                                       "reconciliation.analyst@example.com"};
  for (const auto& environment : sample.environments) {
    for (const auto& user : environment.users) {
      if (!users.contains(user.name)) continue;
      for (const Account& account : user.accounts) {
        Fixture fixture(sample, account.history, account.currency);
        const AccountContext context{environment.name, user.name, environment.receiver_bic,
                                     account};
        for (const auto& day : fixture.history->days) {
          for (const Transaction& entry : day.transactions) {
            auto rendered = fixture.render(context, entry.id);
            ASSERT_TRUE(rendered.has_value())
                << account.history << " " << entry.id << ": " << rendered.error();
            EXPECT_TRUE(rendered->errors.empty()) << account.history << " " << entry.id;
            EXPECT_TRUE(rendered->computed.empty());
            for (const standard::Issue& issue : rendered->issues) {
              EXPECT_NE(issue.severity, standard::Severity::Error)
                  << account.history << " " << account.currency << " entry " << entry.id << ": "
                  << issue.tag << " " << issue.message << "\n"
                  << rendered->fin;
            }
            types.insert(entry.mt);
            histories.insert(account.history);
          }
        }
      }
    }
  }
  // Five distinct message types and as many histories as the sample holds show that the chosen
  // accounts reach every type and every history, so a sample change that leaves one out fails
  // here.
  EXPECT_EQ(types.size(), 5u);
  EXPECT_EQ(histories.size(), sample.histories.size());
}

TEST(RenderEntry, AStatementLineRepeatsTheReferencesOfItsConfirmation) {
  const Workspace sample = workspace::sample_workspace();
  const Account account =
      workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", "0001_BasicDay");
  Fixture fixture(sample, "0001_BasicDay", "GBP");
  const AccountContext context{"Demo", "demo@example.com", "", account};

  auto statement = fixture.render(context, 3);  // reports entries 0, 1 and 2
  ASSERT_TRUE(statement.has_value()) << statement.error();
  // Line i of the statement uses the bare key for i == 0 and "#i" after. Each line must repeat
  // confirmation i's 20 as bank reference, its 21 as owner reference, and its 32A date and amount.
  for (std::uint64_t id = 0; id < 3; ++id) {
    auto confirmation = fixture.render(context, id);
    ASSERT_TRUE(confirmation.has_value()) << confirmation.error();
    const std::string suffix = id == 0 ? "" : "#" + std::to_string(id);
    EXPECT_EQ(value_of(*statement, "61_BanksRef" + suffix),
              value_of(*confirmation, "20_Component1"));
    EXPECT_EQ(value_of(*statement, "61_OwnersRef" + suffix),
              value_of(*confirmation, "21_Component1"));
    EXPECT_EQ(value_of(*statement, "61_ValueDate" + suffix),
              value_of(*confirmation, "32A_Component1"));
    EXPECT_EQ(value_of(*statement, "61_Amount" + suffix),
              value_of(*confirmation, "32A_Component3"));
  }
}

TEST(RenderEntry, TheSeedBelongsToTheEntryAndTheAccount) {
  const Account account =
      workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", "0001_BasicDay");
  const Fixture fixture(workspace::sample_workspace(), "0001_BasicDay", "GBP");
  const AccountContext context{"Demo", "demo@example.com", "", account};
  const std::string fin = fixture.render(context, 6)->fin;
  // Two renders of entry 6 with the same inputs give identical FIN, so every generated value is
  // seeded.
  EXPECT_EQ(fixture.render(context, 6)->fin, fin);

  Workspace reseeded = workspace::sample_workspace();
  reseeded.settings.seed = 2013;
  const Fixture other_seed(reseeded, "0001_BasicDay", "GBP");
  // Changing only the workspace seed changes the output.
  EXPECT_NE(other_seed.render(context, 6)->fin, fin);

  const AccountContext renamed{"Demo2", "demo@example.com", "", account};
  // The environment name feeds the seed as well.
  EXPECT_NE(fixture.render(renamed, 6)->fin, fin);
  const Account other_number =
      workspace::sample_account("KAVRGB20XXX", "12345679", "GBP", "0001_BasicDay");
  const AccountContext other_account{"Demo", "demo@example.com", "", other_number};
  // A different account number changes the generated reference in 20.
  const auto moved = fixture.render(other_account, 6);
  EXPECT_NE(value_of(*moved, "20_Component1"),
            value_of(*fixture.render(context, 6), "20_Component1"));

  // entry_seed hands history_entry_seed the seed, the environment and user names, the first two
  // sample_account arguments joined by a slash, and the entry id.
  EXPECT_EQ(
      entry_seed(2012, context, 6),
      support::history_entry_seed(2012, "Demo", "demo@example.com", "KAVRGB20XXX/12345678", 6));
}

// ---- Values written from the history ---------------------------------------------------------

MessageTemplate make_template(std::string name, MessageType mt, std::vector<Tag> tags) {
  return MessageTemplate{std::move(name), mt, "", std::move(tags)};
}

Transaction make_entry(std::uint64_t id, MessageType mt, std::string template_name) {
  Transaction entry;
  entry.id = id;
  entry.mt = mt;
  entry.template_name = std::move(template_name);
  // Fields start from the standard defaults for the type, so any value neither written from the
  // history nor changed by a test is the standard's.
  entry.fields = standard::default_fields(mt);
  return entry;
}

// GBP; 13 March: a debit of 10.005 (its template has no 21) and a credit of 7 (no 20 and no
// 32A); 14 March: an interim report listing the debit twice and the credit, an empty interim
// report and a statement with one forward balance and three 65.
Workspace history_workspace() {
  Workspace ws;
  ws.templates = {
      make_template("debit", MessageType::MT900, {Tag::T20, Tag::T25, Tag::T32A}),
      make_template("credit", MessageType::MT910, {Tag::T21, Tag::T25, Tag::T72}),
      make_template("interim", MessageType::MT942,
                    {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T34F, Tag::T13D, Tag::T61,
                     Tag::T90D, Tag::T90C}),
      make_template("statement", MessageType::MT940,
                    {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61, Tag::T62F, Tag::T64,
                     Tag::T65, Tag::T65, Tag::T65}),
  };
  Transaction debit = make_entry(1, MessageType::MT900, "debit");
  // -10.005 lies exactly halfway between two minor units and renders as 10,01: rounding goes away
  // from zero, and the sign becomes the mark.
  debit.amount = dec("-10.005");
  Transaction credit = make_entry(2, MessageType::MT910, "credit");
  credit.amount = dec("7");
  // A failing field of a reported entry is its own business, not the statement's.
  credit.fields["72_Component1"] = DataField{"", "<!Param:Missing>"};
  Transaction interim = make_entry(3, MessageType::MT942, "interim");
  // The interim report lists the debit twice, so its lines, floor limits and totals count it
  // twice.
  interim.items = {1, 2, 1};
  Transaction empty = make_entry(4, MessageType::MT942, "interim");
  Transaction statement = make_entry(5, MessageType::MT940, "statement");
  statement.items = {1, 2};
  // uncleared and forward feed the statement's 64 and 65 balances. One forward amount against
  // three 65 tags shows what fills the other two.
  statement.uncleared = dec("1");
  statement.forward = {dec("5")};
  ws.histories = {AccountHistory{
      "H",
      "",
      {workspace::HistoryDay{year{2025} / March / 13, {debit, credit}},
       workspace::HistoryDay{year{2025} / March / 14, {interim, empty, statement}}}}};
  return ws;
}

const Account kGbp = workspace::sample_account("KAVRGB20XXX", "55554444", "GBP", "H");
// The receiver BIC, the third AccountContext value, is left empty here.
const AccountContext kGbpContext{"E", "U", "", kGbp};

TEST(RenderEntry, ConfirmationValues) {
  const Fixture fixture(history_workspace(), "H", "GBP");
  const auto debit = fixture.render(kGbpContext, 1);
  ASSERT_TRUE(debit.has_value()) << debit.error();
  EXPECT_EQ(value_of(*debit, "MessageType"), "900");
  EXPECT_EQ(value_of(*debit, "25_Component1"), "55554444");
  EXPECT_EQ(value_of(*debit, "32A_Component2"), "GBP");
  // 10.005 is shown as 10,01 at two minor units and without a sign. 25 carries the account's
  // number, and 28C is set to 1 and 1 even on a confirmation.
  EXPECT_EQ(value_of(*debit, "32A_Component3"), "10,01");
  EXPECT_EQ(value_of(*debit, "28C_Component1"), "1");
  EXPECT_EQ(value_of(*debit, "28C_Component2"), "1");
  // The value date is the template's own: the built-in Date of the entry's day.
  EXPECT_EQ(value_of(*debit, "32A_Component1"), "250313");
  EXPECT_NE(debit->fin.find(":32A:250313GBP10,01\r\n"), std::string::npos);
  // No balance keys are written for a confirmation, unlike every statement type below.
  EXPECT_EQ(value_of(*debit, "60F_Component1"), "<none>");
}

TEST(RenderEntry, InterimReportLinesLimitsAndTotals) {
  const Fixture fixture(history_workspace(), "H", "GBP");
  const auto interim = fixture.render(kGbpContext, 3);
  ASSERT_TRUE(interim.has_value()) << interim.error();
  const auto debit = fixture.render(kGbpContext, 1);
  const auto credit = fixture.render(kGbpContext, 2);

  // Each line's references come from the reported entry's 20 and 21, and its value date from that
  // entry's 32A when it has one.
  EXPECT_EQ(value_of(*interim, "61_CreditIndicator"), "D");
  EXPECT_EQ(value_of(*interim, "61_Amount"), "10,01");
  EXPECT_EQ(value_of(*interim, "61_OwnersRef"), "NONREF");  // the debit has no 21
  EXPECT_EQ(value_of(*interim, "61_BanksRef"), value_of(*debit, "20_Component1"));
  EXPECT_EQ(value_of(*interim, "61_ValueDate"), "250313");
  EXPECT_EQ(value_of(*interim, "61_CreditIndicator#1"), "C");
  EXPECT_EQ(value_of(*interim, "61_Amount#1"), "7,00");
  EXPECT_EQ(value_of(*interim, "61_OwnersRef#1"), value_of(*credit, "21_Component1"));
  EXPECT_EQ(value_of(*interim, "61_BanksRef#1"), "");         // the credit has no 20
  EXPECT_EQ(value_of(*interim, "61_ValueDate#1"), "250313");  // nor a 32A: its own date
  // The debit listed twice gives two equal lines.
  EXPECT_EQ(value_of(*interim, "61_BanksRef#2"), value_of(*interim, "61_BanksRef"));

  // The two 34F occurrences split by mark: the smallest debit is 10,01 and the smallest credit
  // 7,00.
  EXPECT_EQ(value_of(*interim, "34F_Component2"), "D");
  EXPECT_EQ(value_of(*interim, "34F_Component3"), "10,01");
  EXPECT_EQ(value_of(*interim, "34F_Component2#1"), "C");
  EXPECT_EQ(value_of(*interim, "34F_Component3#1"), "7,00");
  EXPECT_EQ(value_of(*interim, "90D_Component1"), "2");
  // 90D counts the debit twice and sums rounded amounts: 10,01 + 10,01 = 20,02, whereas rounding
  // the raw 20.010 would give 20,01. So each amount is rounded before it enters the total.
  EXPECT_EQ(value_of(*interim, "90D_Component3"), "20,02");
  EXPECT_EQ(value_of(*interim, "90C_Component1"), "1");
  EXPECT_EQ(value_of(*interim, "90C_Component2"), "GBP");
  EXPECT_EQ(value_of(*interim, "90C_Component3"), "7,00");
  // Balances are written for every statement type, whatever the template carries.
  EXPECT_EQ(value_of(*interim, "60F_Component4"), "0,00");
  // The 60F value is kept in values although the template has no 60F, so it never reaches the FIN
  // text.
  EXPECT_EQ(interim->fin.find(":60F:"), std::string::npos);
  // The credit's failing field stays with the credit.
  EXPECT_TRUE(interim->errors.empty());
  // The credit's unknown-parameter error appears only when the credit itself is rendered.
  EXPECT_EQ(credit->errors.at("72_Component1"), "unknown parameter \"Missing\"");

  const auto empty = fixture.render(kGbpContext, 4);
  ASSERT_TRUE(empty.has_value()) << empty.error();
  // The empty report writes no 61 values, yet its limits and totals are still set, with marks D
  // and C, zero amounts and zero counts.
  EXPECT_EQ(value_of(*empty, "61_Amount"), "<none>");
  EXPECT_EQ(value_of(*empty, "34F_Component2"), "D");
  EXPECT_EQ(value_of(*empty, "34F_Component3"), "0,00");
  EXPECT_EQ(value_of(*empty, "34F_Component2#1"), "C");
  EXPECT_EQ(value_of(*empty, "90D_Component1"), "0");
  EXPECT_EQ(value_of(*empty, "90C_Component3"), "0,00");
}

TEST(RenderEntry, StatementBalancesAndForwardBalances) {
  Workspace ws = history_workspace();
  // pad_sequence writes the 28C sequence number with four digits, and trailer appends a block
  // starting {5:{CHK: after the text block.
  ws.settings.pad_sequence = true;
  ws.settings.trailer = true;
  const Fixture fixture(ws, "H", "GBP");
  const auto statement = fixture.render(kGbpContext, 5);
  ASSERT_TRUE(statement.has_value()) << statement.error();
  // Closing ledger: -10.01 + 7.00.
  EXPECT_EQ(value_of(*statement, "62F_Component1"), "D");
  // The closing 62F is 7.00 - 10.01 = -3.01, marked D. The 64 amount 4,01 differs from 3,01 by the
  // uncleared 1.
  EXPECT_EQ(value_of(*statement, "62F_Component4"), "3,01");
  EXPECT_EQ(value_of(*statement, "64_Component4"), "4,01");
  EXPECT_EQ(value_of(*statement, "60F_Component1"), "C");
  EXPECT_EQ(value_of(*statement, "28C_Component2"), "0001");
  EXPECT_EQ(value_of(*statement, "65_Component1"), "C");
  // The first 65 is -3.01 + 5 = 1.99, marked C and dated 250315, the day after the statement. The
  // other two have no forward amount and repeat the closing 3,01 D, the third dated 250317, three
  // days after.
  EXPECT_EQ(value_of(*statement, "65_Component4"), "1,99");
  EXPECT_EQ(value_of(*statement, "65_Component2"), "250315");
  EXPECT_EQ(value_of(*statement, "65_Component4#1"), "3,01");
  EXPECT_EQ(value_of(*statement, "65_Component1#2"), "D");
  EXPECT_EQ(value_of(*statement, "65_Component2#2"), "250317");
  // The last 65 ends the text block and is followed directly by the trailer.
  EXPECT_NE(statement->fin.find(":65:D250317GBP3,01\r\n-}{5:{CHK:"), std::string::npos);
}

TEST(RenderEntry, ReplacementFieldsChangeOnlyTheEntryItself) {
  const Fixture fixture(history_workspace(), "H", "GBP");
  const Transaction& interim = fixture.entry(3);
  // Only the replacement map differs from the stored entry. Its 20 becomes MINE, and the bad
  // parameter in 13D lands in errors under that key while the render still succeeds. Lines taken
  // from the reported entries stay as in the stored render.
  standard::FieldMap replaced = interim.fields;
  replaced["20_Component1"] = DataField{"MINE", ""};
  replaced["13D_Component2"] = DataField{"", "<!Param:Nope>"};
  const auto edited = render_entry_fields(fixture.context, kGbpContext, interim, replaced);
  const auto stored = fixture.render(kGbpContext, 3);
  ASSERT_TRUE(edited.has_value()) << edited.error();
  EXPECT_EQ(value_of(*edited, "20_Component1"), "MINE");
  EXPECT_EQ(edited->errors.at("13D_Component2"), "unknown parameter \"Nope\"");
  EXPECT_EQ(value_of(*edited, "61_BanksRef"), value_of(*stored, "61_BanksRef"));
  EXPECT_EQ(value_of(*edited, "61_OwnersRef#1"), value_of(*stored, "61_OwnersRef#1"));
}

TEST(RenderEntry, Failures) {
  Workspace ws = history_workspace();
  auto& days = ws.histories[0].days;
  Transaction bad_statement = make_entry(6, MessageType::MT940, "statement");
  bad_statement.items = {5};  // a statement cannot report a statement
  // The orphan's template name matches no template in the workspace.
  Transaction orphan = make_entry(7, MessageType::MT900, "gone");
  days[1].transactions.push_back(bad_statement);
  days[1].transactions.push_back(orphan);
  Transaction reporting_orphan = make_entry(8, MessageType::MT940, "statement");
  reporting_orphan.items = {7};
  days[1].transactions.push_back(reporting_orphan);
  const Fixture fixture(ws, "H", "GBP");

  // The error names the reported entry and its type.
  EXPECT_EQ(fixture.render(kGbpContext, 6).error(),
            "entry 5 is an MT940, a statement can only report MT900 / MT910");
  EXPECT_EQ(fixture.render(kGbpContext, 7).error(), "template \"gone\" does not exist");
  // A reported entry whose template is missing fails the statement.
  EXPECT_EQ(fixture.render(kGbpContext, 8).error(), "template \"gone\" does not exist");

  // An entry absent from the history is refused both by render_entry_fields and by
  // evaluate_entry_template, the latter even with an empty field map.
  const Transaction stranger = make_entry(99, MessageType::MT900, "debit");
  EXPECT_EQ(render_entry_fields(fixture.context, kGbpContext, stranger, stranger.fields).error(),
            "entry 99 is not in the history");
  EXPECT_EQ(evaluate_entry_template(fixture.context, kGbpContext, stranger, {}).error(),
            "entry 99 is not in the history");
}

}  // namespace
}  // namespace quorvane::drafting
