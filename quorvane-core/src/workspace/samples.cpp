// The sample workspace is data, written out once below and copied on each call. Its histories
// keep fixed dates in October 2026 so that generated samples do not change with the calendar.
#include "workspace/samples.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "standard/defaults.hpp"
#include "standard/message_types.hpp"
#include "support/text.hpp"

namespace quorvane::workspace {
namespace {

using enum standard::MessageType;
using std::chrono::October;
using std::chrono::year;

// Consecutive days; each history takes them in order, one per add_day, so its days are already
// sorted by date.
constexpr std::chrono::year_month_day kDay1 = year{2026} / October / 12;
constexpr std::chrono::year_month_day kDay2 = year{2026} / October / 13;
constexpr std::chrono::year_month_day kDay3 = year{2026} / October / 14;

// Used only on literals written in this file, each of which must parse, since the result is taken
// with `.value()` and no check.
Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

// A confirmation (MT900 debit or MT910 credit) of the given amount.
void confirmation(SampleHistory& history, MessageType mt, std::string_view template_name,
                  std::string_view amount) {
  // The entry gets the next id and the message type's default fields from add_sample_entry; only
  // the amount is set here.
  add_sample_entry(history, mt, template_name).amount = dec(amount);
}

// A statement or interim report covering earlier confirmations.
Transaction& statement(SampleHistory& history, MessageType mt, std::string_view template_name,
                       std::vector<std::uint64_t> items) {
  // `items` lists ids of earlier confirmations in this history. The returned reference lets
  // callers set balances, and holds only until the next entry is added to the same day, since
  // push_back may move that day's entries.
  Transaction& entry = add_sample_entry(history, mt, template_name);
  entry.items = std::move(items);
  return entry;
}

// A new history with no days; add_day must come before the first entry, because entries go to the
// last day.
SampleHistory begin(std::string_view name, std::string_view description) {
  SampleHistory history;
  history.history.name = name;
  history.history.description = description;
  return history;
}

// Ids run across the whole history, not per day: day 1 holds ids 0 to 3, the statement being 3, so
// day 2's confirmations are 4 and 5, and its statement, id 6, reports {4, 5}. `forward` has three
// offsets to match the three 65 tags of its template.
AccountHistory basic_day() {
  SampleHistory h =
      begin("0001_BasicDay", "Two days of confirmations, each closed by a customer statement");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+50A", "2500.00");
  confirmation(h, MT900, "900_basic+52A", "870.08");
  confirmation(h, MT910, "910_full+52D+56A", "1200.00");
  statement(h, MT940, "940_basic+61+86", {0, 1, 2});
  h.add_day(kDay2);
  confirmation(h, MT900, "900_basic", "300.00");
  confirmation(h, MT910, "910_basic+52D", "45.50");
  Transaction& closing = statement(h, MT940, "940_full+61+61_86+64+65+86", {4, 5});
  closing.uncleared = dec("120.00");
  closing.forward = {dec("50.00"), dec("-20.00"), dec("0")};
  return std::move(h.history);
}

// Two MT942 reports split the day's confirmations (0 to 2 reported by id 3, then 4 and 5 by id 6);
// the closing MT940, id 7, reports all five confirmations and leaves out the report ids 3 and 6.
AccountHistory intraday_reporting() {
  SampleHistory h = begin("0002_IntradayReporting",
                          "Interim reports (MT942) during the day, then the end-of-day statement");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+50K", "15000.00");
  confirmation(h, MT900, "900_basic+72", "4250.75");
  confirmation(h, MT900, "900_basic+52D", "120.00");
  statement(h, MT942, "942_full_DebitAndCredit+90D+90C", {0, 1, 2});
  confirmation(h, MT910, "910_basic+52A", "980.10");
  confirmation(h, MT900, "900_basic", "33.30");
  statement(h, MT942, "942_basic+61+90D+90C", {4, 5});
  statement(h, MT940, "940_basic+61+64", {0, 1, 2, 4, 5}).uncleared = dec("980.10");
  return std::move(h.history);
}

// Day 1's eight confirmations are ids 0 to 7, spread over two pages with ids 8 and 9; day 2
// therefore starts at id 10, and its six confirmations, 10 to 15, are spread over first, middle
// and last pages, ids 16 to 18.
AccountHistory multi_page_statement() {
  SampleHistory h = begin("0003_MultiPageStatement",
                          "A statement split across two and then three messages (60M / 62M)");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+52D", "1250.00");
  confirmation(h, MT900, "900_basic", "310.20");
  confirmation(h, MT900, "900_basic", "99.99");
  confirmation(h, MT910, "910_basic+52D", "4500.00");
  confirmation(h, MT900, "900_basic", "2000.00");
  confirmation(h, MT910, "910_basic+52D", "75.25");
  confirmation(h, MT900, "900_basic", "640.00");
  confirmation(h, MT910, "910_basic+52D", "18.80");
  statement(h, MT940, "940_page_first", {0, 1, 2, 3});
  statement(h, MT940, "940_page_last", {4, 5, 6, 7});
  h.add_day(kDay2);
  confirmation(h, MT910, "910_basic+50A", "300.00");
  confirmation(h, MT900, "900_basic+13D", "45.00");
  confirmation(h, MT900, "900_basic+13D", "1200.00");
  confirmation(h, MT910, "910_basic+50A", "860.40");
  confirmation(h, MT900, "900_basic+13D", "12.50");
  confirmation(h, MT910, "910_basic+50A", "7000.00");
  statement(h, MT940, "940_page_first", {10, 11});
  statement(h, MT940, "940_page_middle", {12, 13});
  statement(h, MT940, "940_page_last", {14, 15});
  return std::move(h.history);
}

// One MT950 per day over three days: the statements take ids 3, 7 and 11, so each day's
// confirmations start one past the previous statement.
AccountHistory nostro() {
  SampleHistory h =
      begin("0004_MT950_Nostro", "Three days of interbank statements for nostro reconciliation");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+52A", "125000.00");
  confirmation(h, MT900, "900_basic+52A", "99000.00");
  confirmation(h, MT910, "910_full+50A+52A+56A", "2.50");
  statement(h, MT950, "950_basic+61+64", {0, 1, 2});
  h.add_day(kDay2);
  confirmation(h, MT910, "910_basic+52A", "8800.00");
  confirmation(h, MT900, "900_basic+52A", "12450.65");
  confirmation(h, MT910, "910_full+50A+52A+56A", "310.00");
  statement(h, MT950, "950_basic+61", {4, 5, 6});
  h.add_day(kDay3);
  confirmation(h, MT910, "910_basic+52A", "40000.00");
  confirmation(h, MT900, "900_basic+52A", "1.00");
  confirmation(h, MT910, "910_full+50A+52A+56A", "0.99");
  statement(h, MT950, "950_basic+61+64", {8, 9, 10}).uncleared = dec("310.00");
  return std::move(h.history);
}

// A credit of 2058.71 appears twice and a debit of the same amount once, all reported by one
// statement with id 4.
AccountHistory same_day_reversal() {
  SampleHistory h = begin("0007_MT940_SameDayTransactionReversal",
                          "A credit booked and reversed on the same day");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+50A", "2058.71");
  confirmation(h, MT900, "900_basic", "870.08");
  confirmation(h, MT910, "910_basic+50A", "2058.71");
  confirmation(h, MT900, "900_basic", "2058.71");
  statement(h, MT940, "940_full+61+61_86+64+65+86", {0, 1, 2, 3}).uncleared = dec("63.63");
  return std::move(h.history);
}

// Both statements report no confirmations; the balance moves only through `ledger_adjustment`,
// first up by 15000.00, then down by 2500.00. Their ids are 0 and 1.
AccountHistory balance_update() {
  SampleHistory h =
      begin("0008_BalanceUpdate", "Balance moves without confirmations: ledger adjustments only");
  h.add_day(kDay1);
  statement(h, MT940, "940_basic", {}).ledger_adjustment = dec("15000.00");
  h.add_day(kDay2);
  Transaction& update = statement(h, MT940, "940_basic+61+64", {});
  update.ledger_adjustment = dec("-2500.00");
  update.uncleared = dec("750.00");
  return std::move(h.history);
}

// One confirmation, id 0, and one statement, id 1, whose three forward offsets fill its template's
// three 65 tags.
AccountHistory forward_balances() {
  SampleHistory h =
      begin("0010_ForwardBalances", "Value-dated items: forward available balances for three days");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+52A", "10000.00");
  Transaction& closing = statement(h, MT940, "940_full+61+61_86+64+65+86", {0});
  closing.uncleared = dec("1000.00");
  closing.forward = {dec("-2500.00"), dec("-4000.00"), dec("1500.00")};
  return std::move(h.history);
}

// Statement id 2 reports both confirmations.
AccountHistory large_amounts() {
  SampleHistory h =
      begin("0012_LargeAmounts", "Amounts near the 15-character limit of a SWIFT amount");
  h.add_day(kDay1);
  confirmation(h, MT910, "910_basic+50K", "999999999.99");
  confirmation(h, MT900, "900_basic", "123456789.01");
  statement(h, MT940, "940_basic+61", {0, 1});
  return std::move(h.history);
}

// Tags as the template table writes them, space separated.
MessageTemplate template_of(std::string_view name, MessageType mt, std::string_view description,
                            std::string_view tag_list) {
  // Splits on single spaces: "20 21 25 32A" yields 20, 21 and 25, then 32A once find returns npos
  // and the rest is taken whole and removed. Each token must be an exact tag name, as `.value()`
  // is taken with no check; sample_template then sorts the tags, so the stored order comes from
  // sort_tags rather than from the text.
  std::vector<Tag> tags;
  while (!tag_list.empty()) {
    std::size_t space = tag_list.find(' ');
    tags.push_back(standard::tag_from_exact_name(tag_list.substr(0, space)).value());
    tag_list.remove_prefix(space == std::string_view::npos ? tag_list.size() : space + 1);
  }
  return sample_template(name, mt, description, std::move(tags));
}

// Every template name used by the histories above appears here with the entry's message type; some
// are used by none of them. A repeated field is listed once per occurrence, as with the three 65
// tags or the two 34F tags.
std::vector<MessageTemplate> sample_templates() {
  return {
      template_of("900_basic", MT900, "Mandatory fields only", "20 21 25 32A"),
      template_of("900_basic+13D", MT900, "With the booking date and time", "20 21 25 13D 32A"),
      template_of("900_basic+52A", MT900, "Ordering institution by BIC", "20 21 25 32A 52A"),
      template_of("900_basic+52D", MT900, "Ordering institution by name and address",
                  "20 21 25 32A 52D"),
      template_of("900_basic+72", MT900, "Sender to receiver information", "20 21 25 32A 72"),
      template_of("900_full_52A", MT900, "Every field, ordering institution by BIC",
                  "20 21 25 13D 32A 52A 72"),
      template_of("900_full_52D", MT900, "Every field, ordering institution by name and address",
                  "20 21 25 13D 32A 52D 72"),
      template_of("910_basic+50A", MT910, "Ordering customer by BIC", "20 21 25 32A 50A"),
      template_of("910_basic+50K", MT910, "Ordering customer by name and address",
                  "20 21 25 32A 50K"),
      template_of("910_basic+52A", MT910, "Ordering institution by BIC", "20 21 25 32A 52A"),
      template_of("910_basic+52D", MT910, "Ordering institution by name and address",
                  "20 21 25 32A 52D"),
      template_of("910_full+50A+52A+56A", MT910, "Customer, institution and intermediary by BIC",
                  "20 21 25 13D 32A 50A 52A 56A 72"),
      template_of("910_full+52D+56A", MT910, "Institution by address, intermediary by BIC",
                  "20 21 25 32A 52D 56A 72"),
      template_of("910_full+50K+52D+56D", MT910, "Every party by name and address",
                  "20 21 25 13D 32A 50K 52D 56D 72"),
      template_of("940_basic", MT940, "Balances only", "20 25 28C 60F 62F"),
      template_of("940_basic+21", MT940, "With a related reference", "20 21 25 28C 60F 62F"),
      template_of("940_basic+61", MT940, "Statement lines", "20 25 28C 60F 61 62F"),
      template_of("940_basic+61+86", MT940, "Statement lines with narratives",
                  "20 25 28C 60F 61 61+86 62F"),
      template_of("940_basic+61+64", MT940, "Statement lines and available balance",
                  "20 25 28C 60F 61 62F 64"),
      template_of("940_full+61+61_86+64+65+86", MT940, "Every field, three forward balances",
                  "20 21 25 28C 60F 61 61+86 62F 64 65 65 65 86"),
      template_of("940_page_first", MT940, "First page of a statement split across messages",
                  "20 25 28C 60F 61 61+86 62M"),
      template_of("940_page_middle", MT940, "Middle page: intermediate opening and closing",
                  "20 25 28C 60M 61 61+86 62M"),
      template_of("940_page_last", MT940, "Last page: final closing and available balance",
                  "20 25 28C 60M 61 61+86 62F 64"),
      template_of("942_basic", MT942, "Floor limit and time only", "20 25 28C 34F 13D"),
      template_of("942_basic+61", MT942, "Entries since the last report", "20 25 28C 34F 13D 61"),
      template_of("942_basic+61+90D+90C", MT942, "Entries with debit and credit totals",
                  "20 25 28C 34F 13D 61 90D 90C"),
      template_of("942_full_DebitAndCredit+90D+90C", MT942,
                  "Separate debit and credit floor limits, narratives and totals",
                  "20 21 25 28C 34F 34F 13D 61 61+86 90D 90C 86"),
      template_of("950_basic", MT950, "Balances only", "20 25 28C 60F 62F"),
      template_of("950_basic+61", MT950, "Statement lines", "20 25 28C 60F 61 62F"),
      template_of("950_basic+61+64", MT950, "Statement lines and available balance",
                  "20 25 28C 60F 61 62F 64"),
      template_of("950_page_first", MT950, "First page of a statement split across messages",
                  "20 25 28C 60F 61 62M"),
      template_of("950_page_last", MT950, "Last page with available balance",
                  "20 25 28C 60M 61 62F 64"),
  };
}

// The number starts at 1001 and, with pad 6, is zero-filled to "001001", then 1002 and on. The
// date's format is written out even though it equals the empty-format default, because `format` is
// a required key when read back. The list repeats its four values when they run out.
std::vector<Parameter> sample_parameters() {
  return {
      Parameter{"Reference", NumberParameter{.start = 1001, .increment = 1, .pad = 6}},
      Parameter{
          "BatchDate",
          DateParameter{.start = year{2026} / October / 19, .increment = 1, .format = "yyMMdd"}},
      Parameter{"Narrative", ListParameter{.values = {"PAYROLL OCTOBER", "SUPPLIER INVOICE 4471",
                                                      "CARD SETTLEMENT", "FX DEAL 0098"},
                                           .on_end = OnEnd::Repeat}},
  };
}

User user(std::string_view name, std::vector<Account> accounts) {
  return User{std::string(name), std::move(accounts)};
}

std::vector<Environment> sample_environments() {
  // Every environment except Demo uses this receiver BIC; Demo's empty one means none is set, and
  // its `receiverBic` key is left out when written.
  const std::string gateway = "CRPTGB20XXX";
  // Hand-written accounts beside the generated sets. Their BIC and number pairs differ from those
  // sample_accounts makes for the other users of this environment, so each account_key here is
  // distinct, and each history name matches one from sample_histories.
  std::vector<Account> cash_manager = {
      sample_account("KAVRGB20XXX", "99998888", "GBP", "0008_BalanceUpdate"),
      sample_account("QRVNGB20XXX", "100200304", "TND", "0001_BasicDay"),
      sample_account("QRVNGB20XXX", "100200305", "OMR", "0004_MT950_Nostro"),
      sample_account("KITEJPJ0XXX", "100200306", "JPY", "0002_IntradayReporting"),
      sample_account("ANDECLR0XXX", "100200307", "CLP", "0001_BasicDay"),
      sample_account("GEYSISR0XXX", "100200308", "ISK", "0010_ForwardBalances"),
      sample_account("SAILKWK0XXX", "100200309", "KWD", "0007_MT940_SameDayTransactionReversal"),
  };
  std::vector<Account> reconciliation = {
      sample_account("ALPNCHZ0XXX", "CH9300762011623852957", "CHF", "0003_MultiPageStatement"),
      sample_account("KAVRGB20XXX", "100200310", "GBP", "0012_LargeAmounts"),
  };
  return {
      Environment{"01_SIT-A",
                  gateway,
                  {user("treasury.ops1@example.com", sample_accounts(1)),
                   user("treasury.ops2@example.com", sample_accounts(2)),
                   user("cash.manager@example.com", std::move(cash_manager)),
                   user("reconciliation.analyst@example.com", std::move(reconciliation)),
                   user("payables.clerk1@example.com", sample_accounts(11)),
                   user("payables.clerk2@example.com", sample_accounts(12))}},
      Environment{"02_SIT-B",
                  gateway,
                  {user("treasury.ops3@example.com", sample_accounts(3)),
                   user("treasury.ops4@example.com", sample_accounts(4))}},
      Environment{"03_UAT",
                  gateway,
                  {user("uat.lead@example.com", sample_accounts(21)),
                   user("uat.tester1@example.com", sample_accounts(22))}},
      Environment{"04_Pre-prod", gateway, {user("release.check@example.com", sample_accounts(31))}},
      Environment{"Demo",
                  "",
                  {user("demo@example.com",
                        {sample_account("KAVRGB20XXX", "12345678", "GBP", "0001_BasicDay")})}},
  };
}

// Default Settings leave output_folder empty, which stands for the default output folder.
Workspace build_sample_workspace() {
  Workspace workspace;
  workspace.format = 1;
  workspace.environments = sample_environments();
  workspace.histories = sample_histories();
  workspace.templates = sample_templates();
  workspace.parameters = sample_parameters();
  workspace.settings = Settings{};
  return workspace;
}

}  // namespace

// Each call opens a new day; entries added after it go to this day until the next call.
void SampleHistory::add_day(std::chrono::year_month_day date) {
  history.days.push_back(HistoryDay{date, {}});
}

// Ids come from next_id, which is shared across all days, so a statement's items can name entries
// of earlier days. Fields start as the message type's defaults. A day must already exist, since
// `days.back()` is taken with no check.
Transaction& add_sample_entry(SampleHistory& history, MessageType mt,
                              std::string_view template_name) {
  Transaction entry;
  entry.id = history.next_id++;
  entry.mt = mt;
  entry.template_name = template_name;
  entry.fields = standard::default_fields(mt);
  auto& entries = history.history.days.back().transactions;
  entries.push_back(std::move(entry));
  return entries.back();
}

// Eight histories in the order of their name prefixes; accounts refer to them by these names.
std::vector<AccountHistory> sample_histories() {
  return {basic_day(),         intraday_reporting(), multi_page_statement(), nostro(),
          same_day_reversal(), balance_update(),     forward_balances(),     large_amounts()};
}

// `used` starts empty: no history entry is yet counted as generated for the account.
Account sample_account(std::string_view bic, std::string_view number, std::string_view currency,
                       std::string_view history) {
  return Account{
      std::string(bic), std::string(number), std::string(currency), std::string(history), {}};
}

// Five accounts per user, with numbers derived from n so different users get different numbers.
// For example, n = 11 gives 100200311, 100200411, the fixed prefix followed by 4413 zero-filled to
// ten digits, 7710012 and 30131.
std::vector<Account> sample_accounts(std::uint32_t n) {
  const std::uint64_t user = n;
  return {
      sample_account("KAVRGB20XXX", std::to_string(100200300 + user), "GBP", "0001_BasicDay"),
      sample_account("KAVRGB20XXX", std::to_string(100200400 + user), "GBP",
                     "0002_IntradayReporting"),
      sample_account("MRDNDEF0XXX", fmt::format("DE8970050000{:010}", 4402 + user), "EUR",
                     "0003_MultiPageStatement"),
      sample_account("HRBRUS30XXX", std::to_string(7710001 + user), "USD", "0004_MT950_Nostro"),
      sample_account("KITEJPJ0XXX", std::to_string(30120 + user), "JPY",
                     "0007_MT940_SameDayTransactionReversal"),
  };
}

// Tags are sorted for `mt` before storing, so callers may list them in any order.
MessageTemplate sample_template(std::string_view name, MessageType mt, std::string_view description,
                                std::vector<Tag> tags) {
  standard::sort_tags(mt, tags);
  return MessageTemplate{std::string(name), mt, std::string(description), std::move(tags)};
}

Workspace sample_workspace() {
  // Built once; every caller gets its own copy.
  static const Workspace sample = build_sample_workspace();
  return sample;
}

// The path's native text goes through decode_utf8_lossy and then encode_utf8, so the setting holds
// UTF-8 text; where the native text does not decode, the stored text may differ from the path.
Workspace sample_workspace_with_output_folder(const std::filesystem::path& output_folder) {
  Workspace workspace = sample_workspace();
  workspace.settings.output_folder =
      support::encode_utf8(support::decode_utf8_lossy(output_folder.native()));
  return workspace;
}

}  // namespace quorvane::workspace
