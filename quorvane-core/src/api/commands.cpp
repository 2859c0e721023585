// The command table and the bodies of the commands that are a few calls each. Every command
// reads its arguments one by one in its fixed order and stops at the first that cannot be read,
// so the error a user sees never depends on how the page happened to order its keys.
#include "api/commands.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "api/arguments.hpp"
#include "api/preview.hpp"
#include "api/records.hpp"
#include "api/reference.hpp"
#include "api/request_text.hpp"
#include "api/wire.hpp"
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

// ---- Reading arguments in order ----------------------------------------------------------------
// read_in_order(read...) calls each reader in turn and stops at the first that fails, answering
// its error; otherwise it answers all the values as one tuple, for the command's body to unpack.

template <class Read>
using ReadValue = typename std::invoke_result_t<Read&>::value_type;

template <class... Reads>
std::expected<std::tuple<ReadValue<Reads>...>, std::string> read_in_order(Reads&&... reads) {
  std::tuple<std::optional<ReadValue<Reads>>...> slots;
  std::optional<std::string> error;
  auto step = [&](auto& slot, auto& read) {
    if (error) return;
    auto value = read();
    if (value) {
      slot.emplace(std::move(*value));
    } else {
      error = std::move(value.error());
    }
  };
  std::apply([&](auto&... slot) { (step(slot, reads), ...); }, slots);
  if (error) return std::unexpected(std::move(*error));
  return std::apply(
      [](auto&... slot) { return std::tuple<ReadValue<Reads>...>(std::move(*slot)...); }, slots);
}

// The body of a command once its arguments are read: called with the value, or the error passed on.
template <class T, class Body>
Answer then(std::expected<T, std::string>&& read, Body&& body) {
  if (!read) return std::unexpected(std::move(read.error()));
  return body(std::move(*read));
}

// The failure of a step inside a body, as the command's error.
template <class T>
Answer failed(std::expected<T, std::string>&& result) {
  return std::unexpected(std::move(result.error()));
}

// ---- Reference answers -------------------------------------------------------------------------

Answer run_spec(const Json&) { return spec_value(); }
Answer run_library(const Json&) { return library_value(); }
Answer run_sample_workspace(const Json&) { return sample_workspace_value(); }

// ---- Messages ----------------------------------------------------------------------------------

Answer run_to_xml(const Json& args) {
  return then(string_argument(args, "text"), [](const std::string& text) -> Json {
    return standard::write_xml(standard::read_fin(text));
  });
}

Answer run_from_xml(const Json& args) {
  return then(string_argument(args, "text"), [](const std::string& text) -> Answer {
    auto message = standard::read_xml(text);
    if (!message) return failed(std::move(message));
    return standard::write_fin(*message);
  });
}

Answer run_validate(const Json& args) {
  return then(string_argument(args, "text"), [](const std::string& text) -> Answer {
    std::string storage;
    return then(validation_texts(text, storage),
                [](const std::vector<std::string_view>& texts) -> Answer {
                  return validate_text(texts);
                });
  });
}

// ---- Expressions -------------------------------------------------------------------------------

Answer run_suggest(const Json& args) {
  return then(string_argument(args, "pattern"), [](const std::string& pattern) -> Json {
    return drafting::regex_placeholder(pattern);
  });
}

Answer run_regex_samples(const Json& args) {
  return then(read_in_order([&] { return string_argument(args, "pattern"); },
                            [&] { return optional_integer_argument(args, "count"); }),
              [](auto read) -> Answer {
                auto& [pattern, count] = read;
                const std::uint64_t wanted =
                    std::min(count.value_or(kDefaultSampleCount), kMaxSampleCount);
                auto generator = pattern::compile_regex_generator(pattern);
                if (!generator) return std::unexpected(pattern::expr_error_text(generator.error()));
                // The test bed shows fresh samples on every call, so this draw is never
                // reproducible.
                auto rng = support::chacha12_from_os();
                if (!rng) return failed(std::move(rng));
                return strings_result(
                    pattern::regex_samples(*generator, *rng, static_cast<std::size_t>(wanted)));
              });
}

Answer run_evaluate(const Json& args) {
  return then(read_in_order([&] { return string_argument(args, "expr"); },
                            [&] { return argument_parameters(args); },
                            [&] { return argument_context_values(args); },
                            [&] { return optional_integer_argument(args, "row"); },
                            [&] { return argument_seed(args); }),
              [](auto read) {
                auto& [expr, parameters, context, row, seed] = read;
                return evaluate_answer(expr, std::move(parameters), std::move(context), row, seed);
              });
}

// ---- Templates and drafts ----------------------------------------------------------------------

Answer run_default_fields(const Json& args) {
  return then(argument_mt(args), [](standard::MessageType mt) {
    return default_fields_result(standard::default_fields(mt));
  });
}

Answer run_sort_tags(const Json& args) {
  return then(read_in_order([&] { return argument_mt(args); }, [&] { return argument_tags(args); }),
              [](auto read) {
                auto& [mt, tags] = read;
                standard::sort_tags(mt, tags);
                return tags_result(tags);
              });
}

Answer run_template_problems(const Json& args) {
  return then(read_in_order([&] { return argument_tags(args); }, [&] { return argument_mt(args); }),
              [](auto read) {
                auto& [tags, mt] = read;
                return strings_result(standard::structure_problems(mt, tags));
              });
}

Answer run_new_draft(const Json& args) {
  return then(read_in_order([&] { return argument_tags(args); },
                            [&] { return optional_string_argument(args, "template"); },
                            [&] { return argument_mt(args); }),
              [](auto read) {
                auto& [tags, template_name, mt] = read;
                return draft_result(drafting::new_draft(mt, tags, template_name.value_or("")));
              });
}

Answer run_open_message(const Json& args) {
  return then(string_argument(args, "text"), [](const std::string& text) -> Answer {
    auto draft = drafting::open_message(text);
    if (!draft) return failed(std::move(draft));
    return draft_result(*draft);
  });
}

Answer run_render_draft(const Json& args) {
  return then(
      read_in_order([&] { return argument_draft(args); }, [&] { return argument_context(args); },
                    [&] { return argument_parameters(args); },
                    [&] { return optional_integer_argument(args, "row"); },
                    [&] { return argument_seed(args); }, [&] { return argument_trailer(args); }),
      [](auto read) {
        auto& [draft, context, parameters, row, seed, trailer] = read;
        refuse_beyond_budget(drafting::draft_min_output_bytes(draft), 1);
        support::OutputBudget budget;
        return rendered_result(drafting::render_draft_command(draft, context, parameters,
                                                              row.value_or(0), seed.value_or(1),
                                                              trailer.value_or(false), &budget));
      });
}

drafting::BatchResult batch_of(const drafting::Draft& draft, const drafting::EditorContext& context,
                               const std::vector<workspace::Parameter>& parameters,
                               std::uint64_t count, const std::optional<std::string>& prefix,
                               std::optional<std::uint64_t> seed, std::optional<bool> trailer,
                               support::OutputBudget& budget) {
  const std::uint64_t messages = std::min(count, kMaxBatchCount);
  refuse_beyond_budget(drafting::draft_min_output_bytes(draft), messages);
  return drafting::batch_draft(draft, context, parameters, messages, prefix.value_or(""),
                               seed.value_or(1), trailer.value_or(false), &budget);
}

Answer run_batch_draft(const Json& args) {
  return then(
      read_in_order([&] { return argument_draft(args); }, [&] { return argument_context(args); },
                    [&] { return argument_parameters(args); }, [&] { return argument_count(args); },
                    [&] { return optional_string_argument(args, "prefix"); },
                    [&] { return argument_seed(args); }, [&] { return argument_trailer(args); }),
      [](auto read) {
        auto& [draft, context, parameters, count, prefix, seed, trailer] = read;
        support::OutputBudget budget;
        return batch_result(
            batch_of(draft, context, parameters, count, prefix, seed, trailer, budget));
      });
}

// ---- Histories and generation ------------------------------------------------------------------

Answer run_render_entry(const Json& args) { return render_entry_command(args); }

Answer run_generate(const Json& args) {
  return then(read_in_order([&] { return argument_workspace(args); },
                            [&] { return argument_selection(args); }),
              [](auto read) {
                auto& [workspace, selection] = read;
                support::OutputBudget budget;
                return generated_result(drafting::generate_messages(workspace, selection, &budget));
              });
}

Answer run_balances(const Json& args) {
  return then(read_in_order([&] { return argument_history(args); },
                            [&] { return argument_templates(args); },
                            [&] { return argument_statement_start(args); },
                            [&] { return optional_string_argument(args, "currency"); }),
              [](auto read) {
                auto& [history, templates, start, currency] = read;
                return balances_result(drafting::compute_statement(
                    history.days, templates, start.value_or(1), currency.value_or("")));
              });
}

// ---- CSV ---------------------------------------------------------------------------------------

Answer run_csv_columns(const Json& args) {
  return then(string_argument(args, "path"), [](const std::string& path) -> Answer {
    auto columns = workspace::csv_columns(path);
    if (!columns) return failed(std::move(columns));
    return strings_result(*columns);
  });
}

Answer run_import_history_csv(const Json& args) {
  return then(read_in_order([&] { return argument_history(args); },
                            [&] { return string_argument(args, "text"); }),
              [](auto read) -> Answer {
                auto& [history, text] = read;
                auto added = workspace::import_history_csv(history, text);
                if (!added) return failed(std::move(added));
                Json out = Json::object();
                out["history"] = workspace::history_to_value(history);
                out["added"] = static_cast<std::uint64_t>(*added);
                return out;
              });
}

Answer run_export_history_csv(const Json& args) {
  return then(argument_history(args), [](const workspace::AccountHistory& history) -> Json {
    return workspace::export_history_csv(history);
  });
}

Answer run_import_dataset_csv(const Json& args) {
  return then(read_in_order([&] { return argument_environments(args); },
                            [&] { return string_argument(args, "text"); }),
              [](auto read) -> Answer {
                auto& [environments, text] = read;
                auto added = workspace::import_dataset_csv(environments, text);
                if (!added) return failed(std::move(added));
                Json out = Json::object();
                out["environments"] = workspace::environments_to_value(environments);
                out["added"] = static_cast<std::uint64_t>(*added);
                return out;
              });
}

Answer run_export_dataset_csv(const Json& args) {
  return then(argument_environments(args),
              [](const std::vector<workspace::Environment>& environments) -> Json {
                return workspace::export_dataset_csv(environments);
              });
}

Answer run_import_accounts_csv(const Json& args) {
  return then(string_argument(args, "text"), [](const std::string& text) -> Answer {
    auto accounts = workspace::import_accounts_csv(text);
    if (!accounts) return failed(std::move(accounts));
    return workspace::accounts_to_value(*accounts);
  });
}

Answer run_export_accounts_csv(const Json& args) {
  return then(argument_accounts(args), [](const std::vector<workspace::Account>& accounts) -> Json {
    return workspace::export_accounts_csv(accounts);
  });
}

// ---- Commands run from the request text --------------------------------------------------------
// The commands whose requests or answers grow with the work also run straight from the request
// text: their arguments are read from the text into the same records, in any order (a request
// that reads at all reads completely, so the order of first errors never shows), and their
// answers are written as text. Any doubt hands the request back to the value path above, which
// then gives the answer or the exact error.

using TextOutcome = std::optional<std::expected<void, std::string>>;

constexpr TextOutcome kWritten = TextOutcome(std::in_place);

TextOutcome text_error(std::string text) { return TextOutcome(std::unexpected(std::move(text))); }

TextOutcome written(const JsonWriter& writer) {
  // Text that is not UTF-8 fails in the value form's writer, with its own text.
  return writer.valid() ? kWritten : std::nullopt;
}

TextOutcome text_validate(std::string_view args_text, std::string& out) {
  auto args = TextArguments::scan(args_text);
  if (!args) return std::nullopt;
  std::string text;
  if (!args->read_string("text", text) || !args->rest_well_formed()) return std::nullopt;
  std::string storage;
  auto texts = validation_texts(text, storage);
  if (!texts) return text_error(std::move(texts.error()));
  // The answer repeats every message and its field values (twice the text, a little more for
  // their escapes) with a few hundred bytes of keys and header per message: room for more than
  // that is reserved once, so that the large text is never copied while it grows, and what it
  // likely takes is made ready (the rest, if written, is faulted in as it comes).
  std::size_t size = 0;
  for (const std::string_view message : *texts) size += message.size();
  out.reserve(out.size() + size * 5 / 2 + texts->size() * 1024 + 4096);
  prepare_memory(out.data() + out.size(), size * 9 / 4 + texts->size() * 512);
  JsonWriter writer(out);
  write_validation(writer, *texts);
  return written(writer);
}

TextOutcome text_render_entry(std::string_view args_text, std::string& out) {
  auto rendered = render_entry_from_text(args_text);
  if (!rendered) return std::nullopt;
  if (!*rendered) return text_error(std::move(rendered->error()));
  JsonWriter writer(out);
  write_rendered_message(writer, **rendered);
  return written(writer);
}

TextOutcome text_generate(std::string_view args_text, std::string& out) {
  auto args = TextArguments::scan(args_text);
  if (!args) return std::nullopt;
  workspace::Workspace workspace;
  Selection selection;
  if (!args->read("workspace", workspace) || !args->read("selection", selection) ||
      !args->rest_well_formed()) {
    return std::nullopt;
  }
  support::OutputBudget budget;
  const drafting::GenerateResult result =
      drafting::generate_messages(workspace, selection, &budget);
  JsonWriter writer(out);
  write_generate_result(writer, result);
  return written(writer);
}

TextOutcome text_balances(std::string_view args_text, std::string& out) {
  auto args = TextArguments::scan(args_text);
  if (!args) return std::nullopt;
  workspace::AccountHistory history;
  std::vector<workspace::MessageTemplate> templates;
  std::optional<std::uint32_t> start;
  std::optional<std::string> currency;
  if (!args->read("history", history) || !args->read("templates", templates) ||
      !args->read_optional("statementStart", start) || !args->read_optional("currency", currency) ||
      !args->rest_well_formed()) {
    return std::nullopt;
  }
  JsonWriter writer(out);
  write_statement_rows(writer,
                       drafting::compute_statement(history.days, templates, start.value_or(1),
                                                   currency.value_or("")));
  return written(writer);
}

// The draft and its context are small and have their own value readers: they are parsed as
// values and read by the same argument readers the value path uses.
TextOutcome text_batch_draft(std::string_view args_text, std::string& out) {
  auto args = TextArguments::scan(args_text);
  if (!args) return std::nullopt;
  Json small = Json::object();
  std::optional<std::vector<workspace::Parameter>> parameters;
  std::uint64_t count = 0;
  std::optional<std::string> prefix;
  std::optional<std::uint64_t> seed;
  std::optional<bool> trailer;
  if (!args->copy_into("draft", small) || !args->copy_into("context", small) ||
      !args->read_optional("parameters", parameters) || !args->read("count", count) ||
      !args->read_optional("prefix", prefix) || !args->read_optional("seed", seed) ||
      !args->read_optional("trailer", trailer) || !args->rest_well_formed()) {
    return std::nullopt;
  }
  auto draft = argument_draft(small);
  auto context = argument_context(small);
  if (!draft || !context) return std::nullopt;
  support::OutputBudget budget;
  const drafting::BatchResult result =
      batch_of(*draft, *context, parameters ? *parameters : std::vector<workspace::Parameter>{},
               count, prefix, seed, trailer, budget);
  JsonWriter writer(out);
  write_batch_result(writer, result);
  return written(writer);
}

struct TextCommand {
  std::string_view name;
  TextOutcome (*run)(std::string_view args_text, std::string& out);
};

constexpr std::array<TextCommand, 5> kTextCommands = {{
    {"validate", text_validate},
    {"renderEntry", text_render_entry},
    {"generate", text_generate},
    {"balances", text_balances},
    {"batchDraft", text_batch_draft},
}};

// The error text of a command that threw.
std::string thrown_error(std::string_view name) {
  try {
    throw;
  } catch (const support::AnswerTooLarge& error) {
    return fmt::format("command \"{}\" failed: {}", name, error.what());
  } catch (const std::bad_alloc&) {
    return fmt::format("command \"{}\" ran out of memory", name);
  } catch (const std::exception& error) {
    return fmt::format("command \"{}\" failed: {}", name, error.what());
  } catch (...) {
    return fmt::format("command \"{}\" failed", name);
  }
}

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
      if (answer &&
          support::json_text_size(*answer, support::kMaxAnswerBytes) > support::kMaxAnswerBytes) {
        throw support::AnswerTooLarge(support::kMaxAnswerBytes);
      }
      return answer;
    }
    return std::unexpected(fmt::format("unknown command \"{}\"", name));
  } catch (...) {
    return std::unexpected(thrown_error(name));
  }
}

std::optional<std::expected<void, std::string>> try_call_command_text(std::string_view name,
                                                                      std::string_view args_text,
                                                                      std::string& out) {
  const auto command = std::find_if(kTextCommands.begin(), kTextCommands.end(),
                                    [&](const TextCommand& c) { return c.name == name; });
  if (command == kTextCommands.end()) return std::nullopt;
  const std::size_t start = out.size();
  try {
    TextOutcome outcome = command->run(args_text, out);
    if (outcome && *outcome && out.size() - start > support::kMaxAnswerBytes) {
      throw support::AnswerTooLarge(support::kMaxAnswerBytes);
    }
    if (!outcome || !*outcome) out.resize(start);
    return outcome;
  } catch (...) {
    out.resize(start);
    return text_error(thrown_error(name));
  }
}

std::expected<std::string, std::string> call_command_text(std::string_view name,
                                                          std::string_view args_text) {
  std::string out;
  if (auto outcome = try_call_command_text(name, args_text, out)) {
    if (!*outcome) return std::unexpected(std::move(outcome->error()));
    return out;
  }
  Json args = Json::parse(args_text, nullptr, false);
  if (args.is_discarded()) return std::unexpected(std::string("the arguments are not JSON"));
  auto answer = call_command(name, args);
  if (!answer) return std::unexpected(std::move(answer.error()));
  try {
    return answer->dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace quorvane::api
