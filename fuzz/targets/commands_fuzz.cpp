// Arbitrary JSON -> every engine command through call_command. The input's first line names the
// command, the rest is the argument value: JSON text, or (when it is not JSON) a text that is
// handed over as the argument "text", so that message texts reach the commands that read them.
// A name the table lacks must be refused with the "unknown command" text (a long name cut as
// every error cuts a quoted value) and is then mapped onto one of the table's commands. Every
// "path" in the arguments is replaced by a file of the temporary folder, so no command reads
// anything else, and counts are kept small so one input stays quick. An answer must be JSON the
// page can take; an error must be a sentence, and never the text of an exception that escaped a
// command (the answer bound's error, which reads alike, aside); seeded work must answer the same
// twice; and the text way, where it answers, answers the same as the value way.
// The host's saveWorkspaceChanges, the one door of a script to the part saves, is named on the
// first line as well: its arguments' "workspace", when it reads, is first saved whole as the
// state "base" of a data folder in the temporary folder, and the changes then have to leave the
// file as it was or write what a whole save of the workspace they make writes.
#include <fmt/format.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/commands.hpp"
#include "api/host_commands.hpp"
#include "fuzz_common.hpp"
#include "support/text.hpp"
#include "tmp_folder.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;
using Json = nlohmann::json;

// The shell refuses requests nested deeper than this before the engine sees them.
constexpr std::size_t kShellMaxDepth = 512;
// Batches and sample lists above this many items only repeat work.
constexpr std::uint64_t kMaxCount = 20;

std::size_t depth_of(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const Json& child : *node) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

void confine(Json& value) {
  std::vector<Json*> stack{&value};
  while (!stack.empty()) {
    Json* node = stack.back();
    stack.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (it.key() == "path" && it->is_string()) {
          // A name of the folder's files stands for that file; any other text for one of them.
          const std::string given = it->get<std::string>();
          std::size_t pick = std::hash<std::string>{}(given) % std::size(fuzz::kTmpNames);
          for (std::size_t i = 0; i < std::size(fuzz::kTmpNames); ++i) {
            if (given == fuzz::kTmpNames[i]) pick = i;
          }
          *it = (fuzz::tmp_folder() / fuzz::kTmpNames[pick]).string();
        } else if (it.key() == "count" && it->is_number_unsigned() &&
                   it->get<std::uint64_t>() > kMaxCount) {
          *it = kMaxCount;
        } else {
          stack.push_back(&*it);
        }
      }
    } else if (node->is_array()) {
      for (Json& child : *node) stack.push_back(&child);
    }
  }
}

// The commands whose answers draw random values from a seed (given, or the default one), and
// that are worth running twice.
bool is_reproducible(std::string_view name, const Json& args) {
  if (name == "renderEntry" || name == "renderDraft" || name == "batchDraft" ||
      name == "generate") {
    return true;
  }
  return name == "evaluate" && args.is_object() && args.contains("seed") && !args["seed"].is_null();
}

// The commands that read no arguments: whatever the input holds, they answer the same (the
// reference tables and the sample workspace), so their answer is checked in full once per process
// and every later input has only to bring that same answer back.
bool takes_no_arguments(std::string_view name) {
  return name == "spec" || name == "library" || name == "sampleWorkspace";
}

bool is_command(std::string_view name) {
  for (const std::string_view known : api::command_names()) {
    if (known == name) return true;
  }
  return false;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "(none)";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How often `value` stands in `list`.
std::size_t count_of(const Json& list, const Json& value) {
  return static_cast<std::size_t>(std::count(list.begin(), list.end(), value));
}

void save_workspace_changes(const Json& args) {
  const std::filesystem::path data = fuzz::tmp_folder() / "data";
  const std::filesystem::path file = data / "workspace.json";
  std::filesystem::remove_all(data);
  std::filesystem::create_directory(data);
  api::WorkspaceSaves saves;
  Json base_histories;
  if (args.is_object() && args.contains("workspace")) {
    if (auto base = workspace::workspace_from_value(args["workspace"])) {
      QV_CHECK(saves.save_whole(data, *base, "base").has_value(), args["workspace"].dump());
      base_histories = workspace::workspace_to_value(*base)["histories"];
    }
  }
  const std::string before = file_bytes(file);
  const auto answer =
      api::call_host_command(data, fuzz::tmp_folder(), saves, "saveWorkspaceChanges", args);
  if (!answer) fuzz::check_error_text(answer.error(), true);
  if (!answer || *answer == Json(false)) {
    QV_CHECK(file_bytes(file) == before, "a refused save changed the file: " + args.dump());
    return;
  }
  QV_CHECK(*answer == Json(true), answer->dump());
  const std::string written = file_bytes(file);
  const auto read = workspace::workspace_from_json(written);
  QV_CHECK(read.has_value(), read.error());
  QV_CHECK(workspace::workspace_to_pretty_json(*read) == written,
           "the changes wrote other bytes than a whole save: " + args.dump());
  // Histories kept by number are moved, never copied: none stands more often than it did.
  const Json histories = workspace::workspace_to_value(*read)["histories"];
  const Json& named = args["histories"];
  if (std::all_of(named.begin(), named.end(), [](const Json& h) { return h.is_number(); })) {
    for (const Json& history : histories) {
      QV_CHECK(count_of(histories, history) <= count_of(base_histories, history), args.dump());
    }
  }
  // What is held now is what the file holds: keeping every part writes the same bytes.
  Json again{{"base", args["label"]}, {"label", "again"}, {"top", 0}, {"histories", Json::array()}};
  for (std::size_t i = 0; i < histories.size(); ++i) again["histories"].push_back(i);
  const auto kept = saves.save_changes(data, args["label"].get<std::string>(), "again", again);
  QV_CHECK(kept.has_value() && kept->written, kept ? "false" : kept.error());
  QV_CHECK(file_bytes(file) == written, "keeping every part changed the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  // The page's requests are JSON, so every text in them is valid UTF-8.
  if (!fuzz::is_valid_utf8(input)) return 0;
  const std::size_t line_end = input.find('\n');
  std::string name(input.substr(0, line_end));
  const std::string_view rest =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  if (name == "saveWorkspaceChanges") {
    const Json args = Json::parse(rest, nullptr, false);
    if (!args.is_discarded() && depth_of(args) <= kShellMaxDepth) save_workspace_changes(args);
    return 0;
  }

  const auto names = api::command_names();
  QV_CHECK(!names.empty(), "no commands");
  if (!is_command(name)) {
    const auto refused = api::call_command(name, Json::object());
    QV_CHECK(!refused.has_value(), name);
    QV_CHECK(refused.error() == fmt::format("unknown command \"{}\"", support::quoted_value(name)),
             refused.error());
    name = std::string(names[std::hash<std::string>{}(name) % names.size()]);
  }

  Json args = Json::parse(rest, nullptr, false);
  const bool given_as_json = !args.is_discarded();
  if (!given_as_json) args = Json{{"text", std::string(rest)}};
  if (depth_of(args) > kShellMaxDepth) return 0;
  const Json given = args;
  confine(args);

  const auto answer = api::call_command(name, args);
  // The answer's text, written once: the page's check and the text way's both read it.
  std::string fresh_text;
  const std::string* answer_text = &fresh_text;
  if (answer && takes_no_arguments(name)) {
    // One slot per command, kept for the life of the process (libFuzzer runs inputs one by one).
    static std::map<std::string, std::pair<Json, std::string>, std::less<>> first_answers;
    const auto [known, first] = first_answers.try_emplace(name);
    if (first) {
      known->second = {*answer, fuzz::check_json_answer(*answer)};
    } else {
      QV_CHECK(*answer == known->second.first,
               name + ": the answer changed from one input to another");
    }
    answer_text = &known->second.second;
  } else if (answer) {
    fresh_text = fuzz::check_json_answer(*answer);
  }
  if (!answer) {
    const std::string& error = answer.error();
    fuzz::check_error_text(error, true);
    // The one failure that stops a command from outside its work: an answer beyond the budget.
    const std::string over_budget =
        fmt::format("command \"{}\" failed: the answer would be larger than 268435456 bytes", name);
    QV_CHECK(error == over_budget || !error.starts_with(fmt::format("command \"{}\" failed", name)),
             error);
    QV_CHECK(!error.starts_with(fmt::format("command \"{}\" ran out of memory", name)), error);
  }

  // The text way answers what the value way does, byte for byte, or declines. It reads the
  // input's own text where confining changed nothing, so its reader meets the input as written.
  // Where it answers a seeded command it is that command's second run as well.
  bool ran_again = false;
  const bool draws_fresh =
      name == "regexSamples" || (name == "evaluate" && !is_reproducible(name, args));
  if (!draws_fresh) {
    const std::string args_text = given_as_json && args == given ? std::string(rest) : args.dump();
    std::string text_answer;
    if (const auto outcome = api::try_call_command_text(name, args_text, text_answer)) {
      ran_again = true;
      if (*outcome) {
        QV_CHECK(answer.has_value(), name + ": the text way answered, the value way failed");
        QV_CHECK(*answer_text == text_answer, name + ": the two ways answer differently");
      } else {
        QV_CHECK(!answer.has_value(), name + ": the text way failed, the value way answered");
        QV_CHECK(answer.error() == outcome->error(), name + ": " + outcome->error());
      }
    }
  }

  // Seeded work answers the same every time: nothing may depend on addresses, hash order or
  // memory left over from before. The text way's answer above was such a second run; where it
  // declined, the value way runs again.
  if (!ran_again && is_reproducible(name, args)) {
    const auto again = api::call_command(name, args);
    QV_CHECK(again == answer, name + ": " + args.dump());
  }
  return 0;
}
