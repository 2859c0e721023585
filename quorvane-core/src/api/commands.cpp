// The command table and the bodies of the commands that are a few calls each. Every command
// reads its arguments one by one in its fixed order and stops at the first that cannot be read,
// so the error a user sees never depends on how the page happened to order its keys.
#include "api/commands.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "api/arguments.hpp"
#include "api/preview.hpp"
#include "api/records.hpp"
#include "api/reference.hpp"
#include "drafting/batch.hpp"
#include "drafting/draft.hpp"
#include "drafting/expr.hpp"
#include "drafting/generate.hpp"
#include "drafting/output_bound.hpp"
#include "pattern/pattern.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "standard/defaults.hpp"
#include "standard/fin.hpp"
#include "standard/message_types.hpp"
#include "standard/xml.hpp"
#include "support/budget.hpp"
#include "support/chacha.hpp"
#include "workspace/csvio.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

namespace {

using Answer = std::expected<Json, std::string>;

// Reads one argument into `name`, or returns its error from the command.
#define QUORVANE_READ(name, expression)                        \
  auto name = (expression);                                    \
  if (!name) return std::unexpected(std::move(name.error()))

constexpr std::uint64_t kDefaultSampleCount = 10;
constexpr std::uint64_t kMaxSampleCount = 1000;
constexpr std::uint64_t kMaxBatchCount = 100'000;

// A render whose least text, `times` over, already passes the bound is refused before it starts:
// the budget would stop it anyway, only much later.
void refuse_beyond_budget(std::uint64_t least_bytes, std::uint64_t times) {
  if (times != 0 && least_bytes > support::kMaxAnswerBytes / times) {
    throw support::AnswerTooLarge(support::kMaxAnswerBytes);
  }
}

// ---- Reference answers -------------------------------------------------------------------------

Answer run_spec(const Json&) { return spec_value(); }
Answer run_library(const Json&) { return library_value(); }
Answer run_sample_workspace(const Json&) { return sample_workspace_value(); }

// ---- Messages ----------------------------------------------------------------------------------

Answer run_to_xml(const Json& args) {
  QUORVANE_READ(text, string_argument(args, "text"));
  return standard::write_xml(standard::read_fin(*text));
}

Answer run_from_xml(const Json& args) {
  QUORVANE_READ(text, string_argument(args, "text"));
  auto message = standard::read_xml(*text);
  if (!message) return std::unexpected(std::move(message.error()));
  return standard::write_fin(*message);
}

Answer run_validate(const Json& args) {
  QUORVANE_READ(text, string_argument(args, "text"));
  QUORVANE_READ(texts, validation_texts(*text));
  return validate_text(*texts);
}

// ---- Expressions -------------------------------------------------------------------------------

Answer run_suggest(const Json& args) {
  QUORVANE_READ(pattern, string_argument(args, "pattern"));
  return drafting::regex_placeholder(*pattern);
}

Answer run_regex_samples(const Json& args) {
  QUORVANE_READ(pattern, string_argument(args, "pattern"));
  QUORVANE_READ(count, optional_integer_argument(args, "count"));
  const std::uint64_t wanted = std::min(count->value_or(kDefaultSampleCount), kMaxSampleCount);
  auto generator = pattern::compile_regex_generator(*pattern);
  if (!generator) return std::unexpected(pattern::expr_error_text(generator.error()));
  // The test bed shows fresh samples on every call, so this draw is never reproducible.
  auto rng = support::chacha12_from_os();
  if (!rng) return std::unexpected(std::move(rng.error()));
  const std::vector<std::string> samples =
      pattern::regex_samples(*generator, *rng, static_cast<std::size_t>(wanted));
  return strings_result(samples);
}

Answer run_evaluate(const Json& args) {
  QUORVANE_READ(expr, string_argument(args, "expr"));
  QUORVANE_READ(parameters, argument_parameters(args));
  QUORVANE_READ(context, argument_context_values(args));
  QUORVANE_READ(row, optional_integer_argument(args, "row"));
  QUORVANE_READ(seed, argument_seed(args));
  return evaluate_answer(*expr, std::move(*parameters), std::move(*context), *row, *seed);
}

// ---- Templates and drafts ----------------------------------------------------------------------

Answer run_default_fields(const Json& args) {
  QUORVANE_READ(mt, argument_mt(args));
  return default_fields_result(standard::default_fields(*mt));
}

Answer run_sort_tags(const Json& args) {
  QUORVANE_READ(mt, argument_mt(args));
  QUORVANE_READ(tags, argument_tags(args));
  standard::sort_tags(*mt, *tags);
  return tags_result(*tags);
}

Answer run_template_problems(const Json& args) {
  QUORVANE_READ(tags, argument_tags(args));
  QUORVANE_READ(mt, argument_mt(args));
  return strings_result(standard::structure_problems(*mt, *tags));
}

Answer run_new_draft(const Json& args) {
  QUORVANE_READ(tags, argument_tags(args));
  QUORVANE_READ(template_name, optional_string_argument(args, "template"));
  QUORVANE_READ(mt, argument_mt(args));
  return draft_result(drafting::new_draft(*mt, *tags, template_name->value_or("")));
}

Answer run_open_message(const Json& args) {
  QUORVANE_READ(text, string_argument(args, "text"));
  auto draft = drafting::open_message(*text);
  if (!draft) return std::unexpected(std::move(draft.error()));
  return draft_result(*draft);
}

Answer run_render_draft(const Json& args) {
  QUORVANE_READ(draft, argument_draft(args));
  QUORVANE_READ(context, argument_context(args));
  QUORVANE_READ(parameters, argument_parameters(args));
  QUORVANE_READ(row, optional_integer_argument(args, "row"));
  QUORVANE_READ(seed, argument_seed(args));
  QUORVANE_READ(trailer, argument_trailer(args));
  refuse_beyond_budget(drafting::draft_min_output_bytes(*draft), 1);
  support::OutputBudget budget;
  return rendered_result(drafting::render_draft_command(*draft, *context, *parameters,
                                                        row->value_or(0), seed->value_or(1),
                                                        trailer->value_or(false), &budget));
}

Answer run_batch_draft(const Json& args) {
  QUORVANE_READ(draft, argument_draft(args));
  QUORVANE_READ(context, argument_context(args));
  QUORVANE_READ(parameters, argument_parameters(args));
  QUORVANE_READ(count, argument_count(args));
  QUORVANE_READ(prefix, optional_string_argument(args, "prefix"));
  QUORVANE_READ(seed, argument_seed(args));
  QUORVANE_READ(trailer, argument_trailer(args));
  const std::uint64_t messages = std::min(*count, kMaxBatchCount);
  refuse_beyond_budget(drafting::draft_min_output_bytes(*draft), messages);
  support::OutputBudget budget;
  return batch_result(drafting::batch_draft(*draft, *context, *parameters, messages,
                                            prefix->value_or(""), seed->value_or(1),
                                            trailer->value_or(false), &budget));
}

// ---- Histories and generation ------------------------------------------------------------------

Answer run_render_entry(const Json& args) { return render_entry_command(args); }

Answer run_generate(const Json& args) {
  QUORVANE_READ(workspace, argument_workspace(args));
  QUORVANE_READ(selection, argument_selection(args));
  support::OutputBudget budget;
  return generated_result(drafting::generate_messages(*workspace, *selection, &budget));
}

Answer run_balances(const Json& args) {
  QUORVANE_READ(history, argument_history(args));
  QUORVANE_READ(templates, argument_templates(args));
  QUORVANE_READ(start, argument_statement_start(args));
  QUORVANE_READ(currency, optional_string_argument(args, "currency"));
  return balances_result(drafting::compute_statement(history->days, *templates, start->value_or(1),
                                                     currency->value_or("")));
}

// ---- CSV ---------------------------------------------------------------------------------------

Answer run_csv_columns(const Json& args) {
  QUORVANE_READ(path, string_argument(args, "path"));
  auto columns = workspace::csv_columns(*path);
  if (!columns) return std::unexpected(std::move(columns.error()));
  return strings_result(*columns);
}

Answer run_import_history_csv(const Json& args) {
  QUORVANE_READ(history, argument_history(args));
  QUORVANE_READ(text, string_argument(args, "text"));
  auto added = workspace::import_history_csv(*history, *text);
  if (!added) return std::unexpected(std::move(added.error()));
  Json out = Json::object();
  out["history"] = workspace::history_to_value(*history);
  out["added"] = static_cast<std::uint64_t>(*added);
  return out;
}

Answer run_export_history_csv(const Json& args) {
  QUORVANE_READ(history, argument_history(args));
  return workspace::export_history_csv(*history);
}

Answer run_import_dataset_csv(const Json& args) {
  QUORVANE_READ(environments, argument_environments(args));
  QUORVANE_READ(text, string_argument(args, "text"));
  auto added = workspace::import_dataset_csv(*environments, *text);
  if (!added) return std::unexpected(std::move(added.error()));
  Json out = Json::object();
  out["environments"] = workspace::environments_to_value(*environments);
  out["added"] = static_cast<std::uint64_t>(*added);
  return out;
}

Answer run_export_dataset_csv(const Json& args) {
  QUORVANE_READ(environments, argument_environments(args));
  return workspace::export_dataset_csv(*environments);
}

Answer run_import_accounts_csv(const Json& args) {
  QUORVANE_READ(text, string_argument(args, "text"));
  auto accounts = workspace::import_accounts_csv(*text);
  if (!accounts) return std::unexpected(std::move(accounts.error()));
  return workspace::accounts_to_value(*accounts);
}

Answer run_export_accounts_csv(const Json& args) {
  QUORVANE_READ(accounts, argument_accounts(args));
  return workspace::export_accounts_csv(*accounts);
}

#undef QUORVANE_READ

// ---- The table ---------------------------------------------------------------------------------

struct Command {
  std::string_view name;
  Answer (*run)(const Json& args);
};

constexpr std::array<Command, 26> kCommands = {{
    {"spec", run_spec},
    {"library", run_library},
    {"sampleWorkspace", run_sample_workspace},
    {"toXml", run_to_xml},
    {"fromXml", run_from_xml},
    {"validate", run_validate},
    {"suggest", run_suggest},
    {"regexSamples", run_regex_samples},
    {"evaluate", run_evaluate},
    {"defaultFields", run_default_fields},
    {"sortTags", run_sort_tags},
    {"templateProblems", run_template_problems},
    {"newDraft", run_new_draft},
    {"openMessage", run_open_message},
    {"renderDraft", run_render_draft},
    {"batchDraft", run_batch_draft},
    {"renderEntry", run_render_entry},
    {"generate", run_generate},
    {"balances", run_balances},
    {"csvColumns", run_csv_columns},
    {"importHistoryCsv", run_import_history_csv},
    {"exportHistoryCsv", run_export_history_csv},
    {"importDatasetCsv", run_import_dataset_csv},
    {"exportDatasetCsv", run_export_dataset_csv},
    {"importAccountsCsv", run_import_accounts_csv},
    {"exportAccountsCsv", run_export_accounts_csv},
}};

}  // namespace

std::span<const std::string_view> command_names() {
  static const std::array<std::string_view, kCommands.size()> names = [] {
    std::array<std::string_view, kCommands.size()> out{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) out[i] = kCommands[i].name;
    return out;
  }();
  return names;
}

std::expected<nlohmann::json, std::string> call_command(std::string_view name,
                                                        const nlohmann::json& args) {
  // A worker thread must never die of an exception: whatever escapes a command becomes its
  // error text.
  try {
    for (const Command& command : kCommands) {
      if (command.name != name) continue;
      Answer answer = command.run(args);
      // The commands whose text grows with more than their input count it as they go; this
      // holds every command to the same bound, however its answer came to be.
      if (answer && support::json_text_size(*answer, support::kMaxAnswerBytes) >
                        support::kMaxAnswerBytes) {
        throw support::AnswerTooLarge(support::kMaxAnswerBytes);
      }
      return answer;
    }
    return std::unexpected(fmt::format("unknown command \"{}\"", name));
  } catch (const support::AnswerTooLarge& error) {
    return std::unexpected(fmt::format("command \"{}\" failed: {}", name, error.what()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("command \"{}\" ran out of memory", name));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("command \"{}\" failed: {}", name, error.what()));
  } catch (...) {
    return std::unexpected(fmt::format("command \"{}\" failed", name));
  }
}

}  // namespace quorvane::api
