// Writes the seed corpus of every fuzz target from the engine's own material: the test
// messages, the message library, the sample workspace (whole and cut down), its CSV exports,
// the patterns of the field specifications and the expressions of the default field values.
//   make_seeds CORPUS_FOLDER TEST_DATA_FOLDER
// The corpus is committed; run this again after the fixtures change.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/commands.hpp"
#include "api/library.hpp"
#include "standard/defaults.hpp"
#include "standard/fin.hpp"
#include "standard/spec.hpp"
#include "standard/types.hpp"
#include "standard/xml.hpp"
#include "workspace/csvio.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace fs = std::filesystem;
using namespace quorvane;
using Json = nlohmann::json;

namespace {

// Folder the seeds are written under. main sets it before any call to put.
fs::path corpus;

// Characters other than digits, letters and _ - . + become '_', and the result is cut to 80 bytes,
// so "0001 Basic/Day" becomes "0001_Basic_Day". Two names that map to the same file leave only the
// later seed.
std::string safe_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '_' || c == '-' || c == '.' || c == '+';
    out += plain ? c : '_';
  }
  return out.substr(0, 80);
}

// Each target gets its own folder, created with any parents on first use. Content is written as
// raw bytes, so CR and other control bytes reach the file unchanged.
void put(std::string_view target, std::string_view name, std::string_view content) {
  const fs::path folder = corpus / target;
  fs::create_directories(folder);
  std::ofstream(folder / safe_name(name), std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Reads the whole file as bytes, with no line-end translation.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One environment, one user with two accounts, the histories they use cut to three days, and
// the templates those entries name: small enough for mutations to stay meaningful.
workspace::Workspace small_workspace() {
  // Histories are chosen by the names the kept accounts use. Templates are chosen from the entries
  // left after the cut to three days, so a template used only on a dropped day is not kept.
  const workspace::Workspace sample = workspace::sample_workspace();
  workspace::Workspace small;
  small.settings = sample.settings;
  small.parameters = sample.parameters;
  workspace::Environment environment = sample.environments.front();
  environment.users.resize(1);
  environment.users.front().accounts.resize(2);
  std::set<std::string> histories;
  for (const auto& account : environment.users.front().accounts) histories.insert(account.history);
  small.environments.push_back(environment);
  std::set<std::string> templates;
  for (workspace::AccountHistory history : sample.histories) {
    if (!histories.contains(history.name)) continue;
    if (history.days.size() > 3) history.days.resize(3);
    for (const auto& day : history.days) {
      for (const auto& entry : day.transactions) templates.insert(entry.template_name);
    }
    small.histories.push_back(history);
  }
  for (const auto& message_template : sample.templates) {
    if (templates.contains(message_template.name)) small.templates.push_back(message_template);
  }
  return small;
}

// What the commands seeds carry: one user whose accounts use three histories cut to a few
// entries, and every entry's fields cut to its template's tags and the header. Between them the
// entries hold every message type: a credit on one day and a debit with its MT940 on the next
// (forward balances, an uncleared amount), an MT942 reporting a credit, an MT950 with balances
// only. The commands that render or generate do their whole work on each input, so a larger
// workspace only slows every execution down.
workspace::Workspace tiny_workspace() {
  const workspace::Workspace sample = workspace::sample_workspace();
  // Each history name is paired with the ids of the entries kept from it. Accounts whose history
  // is not listed are dropped below.
  const std::vector<std::pair<std::string, std::set<std::uint64_t>>> kept = {
      {"0001_BasicDay", {0, 4, 6}}, {"0002_IntradayReporting", {0, 3}}, {"0004_MT950_Nostro", {3}}};
  workspace::Workspace tiny;
  tiny.settings = sample.settings;
  tiny.parameters = sample.parameters;
  workspace::Environment environment = sample.environments.front();
  environment.users.resize(1);
  std::erase_if(environment.users.front().accounts, [&](const workspace::Account& account) {
    return std::ranges::none_of(kept, [&](const auto& k) { return k.first == account.history; });
  });
  tiny.environments.push_back(environment);
  std::set<std::string> templates;
  for (const auto& [name, kept_ids] : kept) {
    const std::set<std::uint64_t>& ids = kept_ids;
    for (workspace::AccountHistory history : sample.histories) {
      if (history.name != name) continue;
      for (auto& day : history.days) {
        // Entries not in the id set are dropped, and their ids are then removed from the item
        // lists of the entries that remain. A statement therefore never points at a removed entry,
        // and any day left empty is removed after.
        std::erase_if(day.transactions, [&](const auto& entry) { return !ids.contains(entry.id); });
        for (auto& entry : day.transactions) {
          std::erase_if(entry.items, [&](std::uint64_t id) { return !ids.contains(id); });
          templates.insert(entry.template_name);
        }
      }
      std::erase_if(history.days, [](const auto& day) { return day.transactions.empty(); });
      tiny.histories.push_back(history);
    }
  }
  for (const auto& message_template : sample.templates) {
    if (templates.contains(message_template.name)) tiny.templates.push_back(message_template);
  }
  // A field belongs to the entry when it is a header field (a key without '_') or its key starts
  // with the tag part of a component key of one of the template's tags.
  const auto tag_part = [](std::string_view key) { return key.substr(0, key.find('_')); };
  // Example: a template tag whose component key is "25_Component1" gives the prefix "25". A field
  // "72_Line1" stays only if some tag's component key also starts with "72_". A key without '_' is
  // its own tag part and always stays.
  for (auto& history : tiny.histories) {
    for (auto& day : history.days) {
      for (auto& entry : day.transactions) {
        // std::less<> lets the set be searched with the string_view from tag_part without building
        // a string.
        std::set<std::string, std::less<>> prefixes;
        for (const auto& message_template : tiny.templates) {
          if (message_template.name != entry.template_name) continue;
          for (const standard::Tag tag : message_template.tags) {
            for (const auto& component : standard::tag_spec(tag).components) {
              prefixes.insert(std::string(tag_part(component.key)));
            }
          }
        }
        std::erase_if(entry.fields, [&](const auto& field) {
          return field.first.find('_') != std::string::npos &&
                 !prefixes.contains(tag_part(field.first));
        });
      }
    }
  }
  return tiny;
}

// A commands seed is the command name, a newline and the arguments as compact JSON, stored in a
// file named name-label.
void command(std::string_view name, std::string_view label, const Json& args) {
  put("commands_fuzz", std::string(name) + "-" + std::string(label),
      std::string(name) + "\n" + args.dump());
}

// Runs the command in this process so later seeds can carry its answer. A failure is reported on
// stderr and gives null, which the caller checks before using the answer.
Json answer(std::string_view name, const Json& args) {
  auto result = api::call_command(name, args);
  if (!result) {
    std::fprintf(stderr, "make_seeds: %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                 result.error().c_str());
    return nullptr;
  }
  return *result;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2 before anything is written.
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER TEST_DATA_FOLDER\n");
    return 2;
  }
  corpus = argv[1];
  const fs::path test_data = argv[2];

  // Messages: the test fixtures and a spread of the library.
  std::vector<std::pair<std::string, std::string>> messages;
  // Every .fin file in the messages folder, named by its stem.
  for (const auto& entry : fs::directory_iterator(test_data / "messages")) {
    if (entry.path().extension() == ".fin") {
      messages.emplace_back(entry.path().stem().string(), read_file(entry.path()));
    }
  }
  const auto library = api::sample_messages();
  // Every fourth library message, starting with the first.
  for (std::size_t i = 0; i < library.size(); i += 4) {
    messages.emplace_back(std::string(library[i].name), std::string(library[i].text));
  }
  for (const auto& [name, text] : messages) {
    put("fin_fuzz", name, text);
    // Each message also goes to the XML target, in the form write_xml makes of read_fin's record.
    put("xml_fuzz", name + ".xml", standard::write_xml(standard::read_fin(text)));
  }
  // Joins the first two messages with a CRLF, which needs at least two messages to be present.
  put("fin_fuzz", "two-messages", messages[0].second + "\r\n" + messages[1].second);
  // An input-direction message that carries both block 3 and block 5.
  put("fin_fuzz", "input-trailer",
      "{1:F01BANKBEBBAXXX0000000000}{2:I940BANKDEFFXXXXN}{3:{108:REF}}{4:\r\n:20:X\r\n-}"
      "{5:{CHK:123456789ABC}}");

  // Workspace files.
  const workspace::Workspace sample = workspace::sample_workspace();
  const workspace::Workspace small = small_workspace();
  put("workspace_file_fuzz", "sample", workspace::workspace_to_pretty_json(sample));
  put("workspace_file_fuzz", "small", workspace::workspace_to_pretty_json(small));
  // An empty workspace too, so the reader meets the smallest file.
  put("workspace_file_fuzz", "empty", workspace::workspace_to_pretty_json(workspace::Workspace{}));
  // The compact value text, alongside the pretty file text.
  put("workspace_file_fuzz", "small-compact", workspace::workspace_to_value(small).dump());

  // CSV: the first byte picks the import (see csv_fuzz.cpp).
  std::vector<workspace::Account> accounts;
  for (const auto& user : sample.environments.front().users) {
    accounts.insert(accounts.end(), user.accounts.begin(), user.accounts.end());
  }
  // The leading bytes 0, 1, 2, 4 and 5 choose the import; the -onto-sample seeds use 4 and 5.
  put("csv_fuzz", "accounts", "\x00" + workspace::export_accounts_csv(accounts));
  put("csv_fuzz", "dataset",
      std::string(1, '\x01') + workspace::export_dataset_csv(small.environments));
  put("csv_fuzz", "dataset-onto-sample",
      std::string(1, '\x04') + workspace::export_dataset_csv(small.environments));
  // Every third history of the sample.
  for (std::size_t i = 0; i < sample.histories.size(); i += 3) {
    put("csv_fuzz", "history-" + sample.histories[i].name,
        std::string(1, '\x02') + workspace::export_history_csv(sample.histories[i]));
  }
  put("csv_fuzz", "history-onto-sample",
      std::string(1, '\x05') + workspace::export_history_csv(small.histories.front()));
  // A hand-made CSV with a quoted comma, a doubled quote, a quoted line break and a row of empty
  // cells.
  put("csv_fuzz", "quoted",
      std::string(1, '\x00') + "\"BANK,BEBB\",\"12\"\"34\",eur,\"multi\r\nline\"\r\n\r\n,,,\r\n");

  // Patterns: every component pattern of the field specifications, and the generator's harder
  // cases.
  std::set<std::string> patterns;
  // Each index below kTagCount is cast to Tag to reach that tag's specification.
  for (std::size_t t = 0; t < standard::kTagCount; ++t) {
    for (const auto& component : standard::tag_spec(static_cast<standard::Tag>(t)).components) {
      if (!component.pattern.empty()) patterns.insert(component.pattern);
    }
  }
  for (const auto& component : standard::header_field_specs()) {
    if (!component.pattern.empty()) patterns.insert(component.pattern);
  }
  for (const char* extra : {R"([A-Z]{3}\d{2,}[^\W\d]?)", R"((?i)x(?:ab|cd)*?\p{Greek}+)",
                            R"([[:alpha:]&&[^aeiou]]{1,4})", R"(\PL.{0,3}(?<name>z)\x41\u{263A})",
                            R"((?x) a b # comment
                               c)",
                            R"(a|b|)", R"([\p{Nd}--[0-5]])"}) {
    patterns.insert(extra);
  }
  std::size_t n = 0;
  // Files are numbered in the set's sorted order, so adding or changing one pattern renumbers the
  // files after it. Expressions below work the same way.
  for (const std::string& pattern : patterns)
    put("pattern_fuzz", "p" + std::to_string(n++), pattern);

  // Expressions: those of the default field values, and every kind of placeholder. The first
  // byte picks the parameter row (see expr_fuzz.cpp).
  std::set<std::string> expressions;
  for (const standard::MessageType type : standard::kMessageTypes) {
    for (const auto& [key, field] : standard::default_fields(type)) {
      if (!field.expr.empty()) expressions.insert(field.expr);
    }
  }
  for (const char* extra :
       {"<!Param:Seq>/<!Param:Day>-<!Param:List>", "[!ref]<!RegEx:ref>[A-Z]{4}<!RegEx:ref>",
        "<!Param:Ref> <!Param:Name> <!Param:Missing>", "<!Param:MessageDate>|<!Param:Currency>",
        "<!Param:Stop><!Param:Empty><!Param:Big><!Param:Raw>",
        "plain text <!Param:", "<!RegEx>\\d{3}[!"}) {
    expressions.insert(extra);
  }
  n = 0;
  // The first byte cycles 0, 1, 2 with the expression's place in sorted order.
  for (const std::string& expression : expressions) {
    put("expr_fuzz", "e" + std::to_string(n),
        std::string(1, static_cast<char>(n % 3)) + expression);
    ++n;
  }

  // Commands: every command with arguments it accepts, built from the answers of others, on the
  // tiny workspace.
  const workspace::Workspace tiny = tiny_workspace();
  const Json tiny_value = workspace::workspace_to_value(tiny);
  // The first message feeds every command that takes FIN text. Its XML form is the input for
  // fromXml.
  const std::string fin = messages.front().second;
  const std::string xml = standard::write_xml(standard::read_fin(fin));
  const auto& environment = tiny.environments.front();
  const auto& user = environment.users.front();
  const auto& account = user.accounts.front();
  // The history of the first account, or null when the tiny workspace has none by that name; the
  // history seeds are then skipped.
  const workspace::AccountHistory* history = nullptr;
  for (const auto& h : tiny.histories) {
    if (h.name == account.history) history = &h;
  }
  const Json draft = answer("openMessage", {{"text", fin}});
  const Json context = {{"date", "2024-02-29"},
                        {"accountNumber", account.number},
                        {"bic", account.bic},
                        {"receiverBic", environment.receiver_bic},
                        {"currency", account.currency}};
  // The tiny workspace is converted again here, just to take these parts.
  const Json parameters = workspace::workspace_to_value(tiny)["parameters"];
  const Json history_value = history ? workspace::history_to_value(*history) : Json(nullptr);
  const Json templates_value = workspace::workspace_to_value(tiny)["templates"];

  command("spec", "plain", Json::object());
  // Null and an empty array give arguments that are not objects.
  command("library", "plain", nullptr);
  command("sampleWorkspace", "plain", Json::array());
  command("toXml", "fin", {{"text", fin}});
  command("fromXml", "xml", {{"text", xml}});
  // Raw text after the name instead of JSON arguments.
  put("commands_fuzz", "validate-raw", "validate\n" + fin);
  command("validate", "two", {{"text", fin + "\r\n" + messages[1].second}});
  command("suggest", "pattern", {{"pattern", "^[0-9]{6}$"}});
  command("regexSamples", "count", {{"pattern", "[A-Z]{2}\\d+"}, {"count", 3}});
  // The placeholder names the tiny workspace's first parameter, or "x" when that entry has no
  // name.
  command("evaluate", "params",
          {{"expr", "<!Param:" + parameters[0].value("name", "x") + "> [!a]<!RegEx:a>\\d{2}"},
           {"parameters", parameters},
           {"context", {{"MessageDate", "240101"}}},
           {"row", 2},
           {"seed", 7}});
  // A file parameter that reads from params.csv, a file this program does not write.
  command("evaluate", "file",
          {{"expr", "<!Param:F>"},
           {"parameters", Json::array({{{"name", "F"},
                                        {"type", "file"},
                                        {"path", "params.csv"},
                                        {"column", "Ref"},
                                        {"onEnd", "stop"}}})},
           {"seed", 1}});
  command("defaultFields", "mt940", {{"mt", "MT940"}});
  command("sortTags", "mt940", {{"mt", "MT940"}, {"tags", {"86", "61", "20", "32A"}}});
  command("templateProblems", "mt950", {{"mt", "MT950"}, {"tags", {"20", "25", "28C"}}});
  command("newDraft", "mt942",
          {{"mt", "MT942"}, {"tags", {"20", "25", "61", "61+86"}}, {"template", "t"}});
  // The draft is reused for rendering only when openMessage answered.
  if (!draft.is_null()) {
    command("renderDraft", "opened",
            {{"draft", draft},
             {"context", context},
             {"parameters", parameters},
             {"row", 1},
             {"seed", 3},
             {"trailer", true}});
    command("batchDraft", "opened",
            {{"draft", draft}, {"context", context}, {"count", 3}, {"prefix", "B"}});
  }
  command("openMessage", "fin", {{"text", fin}});
  if (history) {
    // The first entry of that history's first day.
    const std::uint64_t id = history->days.front().transactions.front().id;
    command("renderEntry", "tiny",
            {{"workspace", tiny_value},
             {"environment", environment.name},
             {"user", user.name},
             {"account", workspace::account_key(account)},
             {"history", history->name},
             {"id", id}});
    command("balances", "tiny",
            {{"history", history_value},
             {"templates", templates_value},
             {"statementStart", 5},
             {"currency", account.currency}});
    command("importHistoryCsv", "tiny",
            {{"history", history_value}, {"text", workspace::export_history_csv(*history)}});
    command("exportHistoryCsv", "tiny", {{"history", history_value}});
  }
  command("generate", "all", {{"workspace", tiny_value}, {"selection", Json::object()}});
  command("generate", "statements",
          {{"workspace", tiny_value},
           {"selection", {{"environment", environment.name}, {"statementsOnly", true}}}});
  command("csvColumns", "params", {{"path", "params.csv"}});
  command("importDatasetCsv", "tiny",
          {{"environments", tiny_value["environments"]},
           {"text", workspace::export_dataset_csv(tiny.environments)}});
  command("exportDatasetCsv", "tiny", {{"environments", tiny_value["environments"]}});
  command("importAccountsCsv", "tiny", {{"text", workspace::export_accounts_csv(user.accounts)}});
  command("exportAccountsCsv", "tiny", {{"accounts", workspace::accounts_to_value(user.accounts)}});
  // A command name that differs from a real one only in case, as an unknown command.
  command("Spec", "unknown", Json::object());

  // Part saves on the tiny workspace's histories saved whole: kept, changed and copied parts,
  // and lists that keep a history twice, which are refused.
  Json saved = tiny_value;
  // saved keeps tiny's settings, parameters and histories but no environments or templates. top
  // also drops the histories and sets the seed to 7.
  saved["environments"] = Json::array();
  saved["templates"] = Json::array();
  Json top = saved;
  top["histories"] = Json::array();
  top["settings"]["seed"] = 7;
  // Builds one save's arguments: the whole saved workspace, fixed base and label, a top part and a
  // histories list.
  auto changes = [&](const Json& top, const Json& histories) {
    return Json{{"workspace", saved}, {"base", "base"}, {"label", "next"},
                {"top", top},         {"histories", histories}};
  };
  const Json copy = {{"name", "copy"}, {"description", ""}, {"days", Json::array()}};
  // 0 as top, and histories 0, 1 and 2 as bare indices.
  command("saveWorkspaceChanges", "kept", changes(0, {0, 1, 2}));
  // The changed top; history 2 kept; history 0 with day list 1, 0; and the new history `copy` with
  // day list 0, 0.
  command("saveWorkspaceChanges", "changed",
          changes(top, {2, Json{{"history", 0}, {"days", {1, 0}}},
                        Json{{"history", copy}, {"days", {0, 0}}}}));
  // History 0 listed twice.
  command("saveWorkspaceChanges", "twice", changes(0, {0, 0}));
  // History 1 kept, and also listed a second time with its own empty day list.
  command("saveWorkspaceChanges", "own-twice",
          changes(0, {1, Json{{"history", 1}, {"days", Json::array()}}}));
  return 0;
}
