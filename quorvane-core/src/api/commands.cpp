// The command table: one row per command, naming its argument record and how it is read, its
// body and its answer's writer, each once. Every command reads its arguments one by one in their
// declared order and stops at the first that cannot be read, so the error a user sees never
// depends on how the page happened to order its keys. The commands whose requests or answers
// grow with the work also read the same record straight from the request text and write their
// answer as text; the body between the two is the same.
#include "api/commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "api/arguments.hpp"
#include "api/entry_preview.hpp"
#include "api/evaluation.hpp"
#include "api/pasted_validation.hpp"
#include "api/records.hpp"
#include "api/reference.hpp"
#include "api/request_text.hpp"
#include "api/value_forms.hpp"
#include "api/wire.hpp"
#include "drafting/batch.hpp"
#include "drafting/draft.hpp"
#include "drafting/expr.hpp"
#include "drafting/generate.hpp"
#include "drafting/output_bound.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "pattern/pattern.hpp"
#include "standard/defaults.hpp"
#include "standard/fin.hpp"
#include "standard/message_types.hpp"
#include "standard/xml.hpp"
#include "support/budget.hpp"
#include "support/chacha.hpp"
#include "support/memory.hpp"
#include "support/text.hpp"
#include "workspace/csvio.hpp"
#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

namespace {

using Answer = std::expected<Json, std::string>;

constexpr std::uint64_t kDefaultSampleCount = 10;
constexpr std::uint64_t kMaxSampleCount = 1000;
constexpr std::uint64_t kMaxBatchCount = 100'000;

// The error of a command whose answer passed the bound, however it came to pass it.
std::string beyond_bound_error(std::string_view name) {
  return fmt::format("command \"{}\" failed: {}", name, support::answer_too_large_text());
}

// ---- How a command is declared (its arguments are declared as api/arguments.hpp says) ---------

// The text form reads an argument straight into its type where the text reader knows the type;
// the small values that have only value readers are parsed as values and read by them.
template <class T>
concept TextReadable = requires(workspace::JsonTextReader& in, T& out) {
  read_text(in, out);
};

template <class Args, class M>
bool read_argument_text(TextArguments& args, const Argument<Args, M>& argument, Args& out) {
  using T = ReadType<M>;
  const auto value = args.take(argument.key);
  if (!value) return argument.presence == Presence::Optional;
  T item{};
  if constexpr (std::is_same_v<T, std::string>) {
    if (!read_string_text(*value, item)) return false;
  } else if constexpr (TextReadable<T>) {
    if (!read_value_text(*value, item)) return false;
  } else {
    workspace::JsonTextReader in(*value);
    auto parsed = in.parse_value();
    if (!parsed || !in.end()) return false;
    auto read = argument.read(argument.key, *parsed);
    if (!read) return false;
    item = std::move(*read);
  }
  out.*argument.member = std::move(item);
  return true;
}

// The same record from the request text, in any order (a request that reads at all reads
// completely, so the order of first errors never shows); false hands the request to the parsed
// form, which then gives the answer or the exact error.
template <class Args, const auto& arguments>
bool read_arguments_text(std::string_view text, Args& out) {
  auto args = TextArguments::scan(text);
  if (!args) return false;
  const bool read = std::apply(
      [&](const auto&... argument) { return (read_argument_text(*args, argument, out) && ...); },
      arguments);
  return read && args->rest_well_formed();
}

// A command: its name, the reading of its argument record from the parsed request and, for the
// commands that also run from the request text, from that text; its body; its answer's writer
// into a value (none when the body's answer is the value) and into text.
template <class A, class O>
struct CommandSpec {
  using Args = A;
  using Out = O;
  std::string_view name;
  Result<Args> (*read)(const Json& args);
  Result<Out> (*body)(Args& args);
  Json (*write)(const Out& answer) = nullptr;
  bool (*read_text)(std::string_view args_text, Args& out) = nullptr;
  // Answers whether every string written was UTF-8; the answer is otherwise taken from the
  // value, whose writer refuses such text with its own error.
  bool (*write_text)(std::string& out, const Out& answer) = nullptr;
  // In place of `body` for a command whose text grows with more than its input: it charges what
  // it produces to the command's budget and stops once that is spent, and its answer is then
  // the bound's error, whatever the body made of the stop.
  Result<Out> (*bounded_body)(Args& args, support::OutputBudget& budget) = nullptr;
};

template <const auto& spec>
auto run_body(typename std::remove_cvref_t<decltype(spec)>::Args& args)
    -> Result<typename std::remove_cvref_t<decltype(spec)>::Out> {
  if constexpr (spec.bounded_body != nullptr) {
    support::OutputBudget budget;
    auto answer = spec.bounded_body(args, budget);
    if (budget.exceeded()) return std::unexpected(beyond_bound_error(spec.name));
    return answer;
  } else {
    return spec.body(args);
  }
}

// The text path's outcome: the answer written, the command's error, or none. The third state
// stays with one writer per answer: the text path still declines what it cannot answer exactly
// (a request its reader cannot vouch for, an answer with a string that is not UTF-8, which only
// the value form refuses with its own error), and the caller then takes the value path.
using TextOutcome = std::optional<std::expected<void, std::string>>;

template <const auto& spec>
Answer run_value(const Json& args) {
  auto read = spec.read(args);
  if (!read) return std::unexpected(std::move(read.error()));
  auto answer = run_body<spec>(*read);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(spec)>::Out, Json>) {
    return std::move(*answer);
  } else {
    return spec.write(*answer);
  }
}

template <const auto& spec>
TextOutcome run_text(std::string_view args_text, std::string& out) {
  if (spec.read_text == nullptr) return std::nullopt;
  typename std::remove_cvref_t<decltype(spec)>::Args args{};
  if (!spec.read_text(args_text, args)) return std::nullopt;
  auto answer = run_body<spec>(args);
  if (!answer) return TextOutcome(std::unexpected(std::move(answer.error())));
  if (!spec.write_text(out, *answer)) return std::nullopt;
  return TextOutcome(std::in_place);
}

template <class Out, void (*write)(JsonWriter&, const Out&)>
bool text_of(std::string& out, const Out& answer) {
  JsonWriter writer(out);
  write(writer, answer);
  return writer.valid();
}

// ---- Argument records --------------------------------------------------------------------------

struct NoArgs {};

Result<NoArgs> no_arguments(const Json&) { return NoArgs{}; }

struct TextArgs {
  std::string text;
};
constexpr auto kTextArgs = std::tuple{Argument<TextArgs, std::string>{"text", &TextArgs::text}};

struct PatternArgs {
  std::string pattern;
  std::optional<std::uint64_t> count;
};
constexpr auto kSuggestArgs =
    std::tuple{Argument<PatternArgs, std::string>{"pattern", &PatternArgs::pattern}};
constexpr auto kRegexSamplesArgs =
    std::tuple{Argument<PatternArgs, std::string>{"pattern", &PatternArgs::pattern},
               Argument<PatternArgs, std::optional<std::uint64_t>>{
                   "count", &PatternArgs::count, Presence::Optional, count_argument}};

struct EvaluateArgs {
  std::string expr;
  std::vector<workspace::Parameter> parameters;
  drafting::CurrentValues context;
  std::optional<std::uint64_t> row;
  std::optional<std::uint64_t> seed;
};
constexpr auto kEvaluateArgs =
    std::tuple{Argument<EvaluateArgs, std::string>{"expr", &EvaluateArgs::expr},
               Argument<EvaluateArgs, std::vector<workspace::Parameter>>{
                   "parameters", &EvaluateArgs::parameters, Presence::Optional},
               Argument<EvaluateArgs, drafting::CurrentValues>{"context", &EvaluateArgs::context,
                                                               Presence::Optional},
               Argument<EvaluateArgs, std::optional<std::uint64_t>>{
                   "row", &EvaluateArgs::row, Presence::Optional, count_argument},
               Argument<EvaluateArgs, std::optional<std::uint64_t>>{"seed", &EvaluateArgs::seed}};

struct TemplateArgs {
  std::vector<standard::Tag> tags;
  std::optional<std::string> template_name;
  standard::MessageType mt = standard::MessageType::MT900;
};
constexpr auto kMtArgs =
    std::tuple{Argument<TemplateArgs, standard::MessageType>{"mt", &TemplateArgs::mt}};
constexpr auto kSortTagsArgs =
    std::tuple{Argument<TemplateArgs, standard::MessageType>{"mt", &TemplateArgs::mt},
               Argument<TemplateArgs, std::vector<standard::Tag>>{"tags", &TemplateArgs::tags}};
constexpr auto kTemplateProblemsArgs =
    std::tuple{Argument<TemplateArgs, std::vector<standard::Tag>>{"tags", &TemplateArgs::tags},
               Argument<TemplateArgs, standard::MessageType>{"mt", &TemplateArgs::mt}};
constexpr auto kNewDraftArgs = std::tuple{
    Argument<TemplateArgs, std::vector<standard::Tag>>{"tags", &TemplateArgs::tags},
    Argument<TemplateArgs, std::optional<std::string>>{"template", &TemplateArgs::template_name},
    Argument<TemplateArgs, standard::MessageType>{"mt", &TemplateArgs::mt}};

struct DraftArgs {
  drafting::Draft draft;
  drafting::EditorContext context;
  std::vector<workspace::Parameter> parameters;
  std::optional<std::uint64_t> row;
  std::uint64_t count = 0;
  std::optional<std::string> prefix;
  std::optional<std::uint64_t> seed;
  std::optional<bool> trailer;
};
constexpr Argument<DraftArgs, drafting::Draft> kDraftArgument{
    "draft", &DraftArgs::draft, Presence::Required, read_draft_argument};
constexpr Argument<DraftArgs, drafting::EditorContext> kContextArgument{"context",
                                                                        &DraftArgs::context};
constexpr Argument<DraftArgs, std::vector<workspace::Parameter>> kParametersArgument{
    "parameters", &DraftArgs::parameters, Presence::Optional};
constexpr Argument<DraftArgs, std::optional<std::uint64_t>> kSeedArgument{"seed", &DraftArgs::seed};
constexpr Argument<DraftArgs, std::optional<bool>> kTrailerArgument{"trailer", &DraftArgs::trailer};
constexpr auto kRenderDraftArgs =
    std::tuple{kDraftArgument,
               kContextArgument,
               kParametersArgument,
               Argument<DraftArgs, std::optional<std::uint64_t>>{
                   "row", &DraftArgs::row, Presence::Optional, count_argument},
               kSeedArgument,
               kTrailerArgument};
constexpr auto kBatchDraftArgs =
    std::tuple{kDraftArgument,
               kContextArgument,
               kParametersArgument,
               Argument<DraftArgs, std::uint64_t>{"count", &DraftArgs::count, Presence::Required,
                                                  count_argument},
               Argument<DraftArgs, std::optional<std::string>>{"prefix", &DraftArgs::prefix},
               kSeedArgument,
               kTrailerArgument};

struct GenerateArgs {
  workspace::Workspace workspace;
  Selection selection;
};
constexpr auto kGenerateArgs =
    std::tuple{Argument<GenerateArgs, workspace::Workspace>{"workspace", &GenerateArgs::workspace},
               Argument<GenerateArgs, Selection>{"selection", &GenerateArgs::selection}};

struct HistoryArgs {
  workspace::AccountHistory history;
  std::vector<workspace::MessageTemplate> templates;
  std::optional<std::uint32_t> statement_start;
  std::optional<std::string> currency;
  std::string text;
};
constexpr Argument<HistoryArgs, workspace::AccountHistory> kHistoryArgument{"history",
                                                                            &HistoryArgs::history};
constexpr auto kBalancesArgs = std::tuple{
    kHistoryArgument,
    Argument<HistoryArgs, std::vector<workspace::MessageTemplate>>{"templates",
                                                                   &HistoryArgs::templates},
    Argument<HistoryArgs, std::optional<std::uint32_t>>{"statementStart",
                                                        &HistoryArgs::statement_start},
    Argument<HistoryArgs, std::optional<std::string>>{"currency", &HistoryArgs::currency}};
constexpr auto kHistoryArgs = std::tuple{kHistoryArgument};
constexpr auto kImportHistoryArgs =
    std::tuple{kHistoryArgument, Argument<HistoryArgs, std::string>{"text", &HistoryArgs::text}};

struct PathArgs {
  std::string path;
};
constexpr auto kPathArgs = std::tuple{Argument<PathArgs, std::string>{"path", &PathArgs::path}};

struct DatasetArgs {
  std::vector<workspace::Environment> environments;
  std::string text;
};
constexpr Argument<DatasetArgs, std::vector<workspace::Environment>> kEnvironmentsArgument{
    "environments", &DatasetArgs::environments};
constexpr auto kEnvironmentsArgs = std::tuple{kEnvironmentsArgument};
constexpr auto kImportDatasetArgs = std::tuple{
    kEnvironmentsArgument, Argument<DatasetArgs, std::string>{"text", &DatasetArgs::text}};

struct AccountsArgs {
  std::vector<workspace::Account> accounts;
};
constexpr auto kAccountsArgs = std::tuple{
    Argument<AccountsArgs, std::vector<workspace::Account>>{"accounts", &AccountsArgs::accounts}};

// ---- Bodies ------------------------------------------------------------------------------------

// The failure of a step inside a body, as the command's error.
template <class T>
Answer failed(std::expected<T, std::string>&& result) {
  return std::unexpected(std::move(result.error()));
}

// The messages of a pasted text; an XML message's FIN form is kept where a move of the record
// leaves it in place, since the messages are views into it.
struct PastedMessages {
  std::unique_ptr<std::string> converted = std::make_unique<std::string>();
  std::vector<std::string_view> texts;
};

Result<PastedMessages> pasted_messages(TextArgs& args) {
  PastedMessages pasted;
  auto texts = validation_texts(args.text, *pasted.converted);
  if (!texts) return std::unexpected(std::move(texts.error()));
  pasted.texts = std::move(*texts);
  return pasted;
}

Json validation_value(const PastedMessages& pasted) { return validate_text(pasted.texts); }

bool validation_text(std::string& out, const PastedMessages& pasted) {
  // The answer repeats every message and its field values (twice the text, a little more for
  // their escapes) with a few hundred bytes of keys and header per message: room for more than
  // that is reserved once, so that the large text is never copied while it grows, and what it
  // likely takes is made ready (the rest, if written, is faulted in as it comes).
  std::size_t size = 0;
  for (const std::string_view message : pasted.texts) size += message.size();
  out.reserve(out.size() + size * 5 / 2 + pasted.texts.size() * 1024 + 4096);
  support::prepare_memory(out.data() + out.size(), size * 9 / 4 + pasted.texts.size() * 512);
  JsonWriter writer(out);
  write_validation(writer, pasted.texts);
  return writer.valid();
}

Answer regex_samples(PatternArgs& args) {
  const std::uint64_t wanted = std::min(args.count.value_or(kDefaultSampleCount), kMaxSampleCount);
  auto generator = pattern::compile_regex_generator(args.pattern);
  if (!generator) return std::unexpected(pattern::expr_error_text(generator.error()));
  // The test bed shows fresh samples on every call, so this draw is never reproducible.
  auto rng = support::chacha12_from_os();
  if (!rng) return failed(std::move(rng));
  return workspace::to_value(pattern::regex_samples(*generator, *rng, static_cast<std::size_t>(wanted)));
}

// A render whose least text, as many times over as it is rendered, already passes the bound is
// refused before it starts: the budget would stop it anyway, only much later.
Result<drafting::RenderedMessage> render_draft(DraftArgs& args, support::OutputBudget& budget) {
  if (!budget.foresee(drafting::draft_min_output_bytes(args.draft), 1)) {
    return std::unexpected(budget.error_text());
  }
  return drafting::render_draft_command(args.draft, args.context, args.parameters,
                                        args.row.value_or(0), args.seed.value_or(1),
                                        args.trailer.value_or(false), &budget);
}

Result<drafting::BatchResult> batch_draft(DraftArgs& args, support::OutputBudget& budget) {
  const std::uint64_t messages = std::min(args.count, kMaxBatchCount);
  if (!budget.foresee(drafting::draft_min_output_bytes(args.draft), messages)) {
    return std::unexpected(budget.error_text());
  }
  return drafting::batch_draft(args.draft, args.context, args.parameters, messages,
                               args.prefix.value_or(""), args.seed.value_or(1),
                               args.trailer.value_or(false), &budget);
}

Result<drafting::GenerateResult> generate(GenerateArgs& args, support::OutputBudget& budget) {
  return drafting::generate_messages(args.workspace, args.selection, &budget);
}

using StatementRows = std::vector<drafting::StatementRow>;

Result<StatementRows> balances(HistoryArgs& args) {
  return drafting::compute_statement(args.history.days, args.templates,
                                     args.statement_start.value_or(1), args.currency.value_or(""));
}

bool statement_text(std::string& out, const StatementRows& rows) {
  JsonWriter writer(out);
  write_statement_rows(writer, rows);
  return writer.valid();
}

Json balances_value(const StatementRows& rows) {
  ValueWriter out;
  write_statement_rows(out, rows);
  return out.take();
}

Answer import_history_csv(HistoryArgs& args) {
  auto added = workspace::import_history_csv(args.history, args.text);
  if (!added) return failed(std::move(added));
  Json out = Json::object();
  out["history"] = workspace::history_to_value(args.history);
  out["added"] = static_cast<std::uint64_t>(*added);
  return out;
}

Answer import_dataset_csv(DatasetArgs& args) {
  auto added = workspace::import_dataset_csv(args.environments, args.text);
  if (!added) return failed(std::move(added));
  Json out = Json::object();
  out["environments"] = workspace::environments_to_value(args.environments);
  out["added"] = static_cast<std::uint64_t>(*added);
  return out;
}

// ---- The commands ------------------------------------------------------------------------------

using Value = CommandSpec<NoArgs, Json>;

constexpr Value kSpec{"spec", no_arguments, [](NoArgs&) -> Answer { return spec_value(); }};
constexpr Value kLibrary{"library", no_arguments,
                         [](NoArgs&) -> Answer { return library_value(); }};
constexpr Value kSampleWorkspace{"sampleWorkspace", no_arguments,
                                 [](NoArgs&) -> Answer { return sample_workspace_value(); }};

constexpr CommandSpec<TextArgs, Json> kToXml{
    "toXml", read_arguments<TextArgs, kTextArgs>,
    [](TextArgs& args) -> Answer { return standard::write_xml(standard::read_fin(args.text)); }};
constexpr CommandSpec<TextArgs, Json> kFromXml{"fromXml", read_arguments<TextArgs, kTextArgs>,
                                               [](TextArgs& args) -> Answer {
                                                 auto message = standard::read_xml(args.text);
                                                 if (!message) return failed(std::move(message));
                                                 return standard::write_fin(*message);
                                               }};
constexpr CommandSpec<TextArgs, PastedMessages> kValidate{
    .name = "validate",
    .read = read_arguments<TextArgs, kTextArgs>,
    .body = pasted_messages,
    .write = validation_value,
    .read_text = read_arguments_text<TextArgs, kTextArgs>,
    .write_text = validation_text};

constexpr CommandSpec<PatternArgs, Json> kSuggest{
    "suggest", read_arguments<PatternArgs, kSuggestArgs>,
    [](PatternArgs& args) -> Answer { return drafting::regex_placeholder(args.pattern); }};
constexpr CommandSpec<PatternArgs, Json> kRegexSamples{
    "regexSamples", read_arguments<PatternArgs, kRegexSamplesArgs>, regex_samples};
constexpr CommandSpec<EvaluateArgs, Json> kEvaluate{
    .name = "evaluate",
    .read = read_arguments<EvaluateArgs, kEvaluateArgs>,
    .bounded_body = [](EvaluateArgs& args, support::OutputBudget& budget) -> Answer {
      return evaluate_answer(args.expr, std::move(args.parameters), std::move(args.context),
                             args.row, args.seed, &budget);
    }};

constexpr CommandSpec<TemplateArgs, Json> kDefaultFields{
    "defaultFields", read_arguments<TemplateArgs, kMtArgs>, [](TemplateArgs& args) -> Answer {
      return workspace::field_map_to_value(standard::default_fields(args.mt));
    }};
constexpr CommandSpec<TemplateArgs, Json> kSortTags{
    "sortTags", read_arguments<TemplateArgs, kSortTagsArgs>, [](TemplateArgs& args) -> Answer {
      standard::sort_tags(args.mt, args.tags);
      return standard::tags_to_value(args.tags);
    }};
constexpr CommandSpec<TemplateArgs, Json> kTemplateProblems{
    "templateProblems", read_arguments<TemplateArgs, kTemplateProblemsArgs>,
    [](TemplateArgs& args) -> Answer {
      return workspace::to_value(standard::structure_problems(args.mt, args.tags));
    }};
constexpr CommandSpec<TemplateArgs, Json> kNewDraft{
    "newDraft", read_arguments<TemplateArgs, kNewDraftArgs>, [](TemplateArgs& args) -> Answer {
      return workspace::to_value(drafting::new_draft(args.mt, args.tags, args.template_name.value_or("")));
    }};
constexpr CommandSpec<TextArgs, Json> kOpenMessage{
    "openMessage", read_arguments<TextArgs, kTextArgs>, [](TextArgs& args) -> Answer {
      auto draft = drafting::open_message(args.text);
      if (!draft) return failed(std::move(draft));
      return workspace::to_value(*draft);
    }};
constexpr CommandSpec<DraftArgs, drafting::RenderedMessage> kRenderDraft{
    .name = "renderDraft",
    .read = read_arguments<DraftArgs, kRenderDraftArgs>,
    .write = drafting::rendered_message_to_value,
    .read_text = read_arguments_text<DraftArgs, kRenderDraftArgs>,
    .write_text = text_of<drafting::RenderedMessage, write_rendered_message>,
    .bounded_body = render_draft};
constexpr CommandSpec<DraftArgs, drafting::BatchResult> kBatchDraft{
    .name = "batchDraft",
    .read = read_arguments<DraftArgs, kBatchDraftArgs>,
    .write = drafting::batch_result_to_value,
    .read_text = read_arguments_text<DraftArgs, kBatchDraftArgs>,
    .write_text = text_of<drafting::BatchResult, write_batch_result>,
    .bounded_body = batch_draft};

constexpr CommandSpec<EntryArgs, drafting::RenderedMessage> kRenderEntry{
    .name = "renderEntry",
    .read = read_entry_request,
    .write = drafting::rendered_message_to_value,
    .read_text = read_entry_request_text,
    .write_text = text_of<drafting::RenderedMessage, write_rendered_message>,
    .bounded_body = [](EntryArgs& request, support::OutputBudget& budget) {
      return render_entry_request(request, &budget);
    }};
constexpr CommandSpec<GenerateArgs, drafting::GenerateResult> kGenerate{
    .name = "generate",
    .read = read_arguments<GenerateArgs, kGenerateArgs>,
    .write = drafting::generate_result_to_value,
    .read_text = read_arguments_text<GenerateArgs, kGenerateArgs>,
    .write_text = text_of<drafting::GenerateResult, write_generate_result>,
    .bounded_body = generate};
constexpr CommandSpec<HistoryArgs, StatementRows> kBalances{
    .name = "balances",
    .read = read_arguments<HistoryArgs, kBalancesArgs>,
    .body = balances,
    .write = balances_value,
    .read_text = read_arguments_text<HistoryArgs, kBalancesArgs>,
    .write_text = statement_text};

constexpr CommandSpec<PathArgs, Json> kCsvColumns{
    "csvColumns", read_arguments<PathArgs, kPathArgs>, [](PathArgs& args) -> Answer {
      auto columns = workspace::csv_columns(args.path);
      if (!columns) return failed(std::move(columns));
      return workspace::to_value(*columns);
    }};
constexpr CommandSpec<HistoryArgs, Json> kImportHistoryCsv{
    "importHistoryCsv", read_arguments<HistoryArgs, kImportHistoryArgs>, import_history_csv};
constexpr CommandSpec<HistoryArgs, Json> kExportHistoryCsv{
    "exportHistoryCsv", read_arguments<HistoryArgs, kHistoryArgs>,
    [](HistoryArgs& args) -> Answer { return workspace::export_history_csv(args.history); }};
constexpr CommandSpec<DatasetArgs, Json> kImportDatasetCsv{
    "importDatasetCsv", read_arguments<DatasetArgs, kImportDatasetArgs>, import_dataset_csv};
constexpr CommandSpec<DatasetArgs, Json> kExportDatasetCsv{
    "exportDatasetCsv", read_arguments<DatasetArgs, kEnvironmentsArgs>,
    [](DatasetArgs& args) -> Answer { return workspace::export_dataset_csv(args.environments); }};
constexpr CommandSpec<TextArgs, Json> kImportAccountsCsv{
    "importAccountsCsv", read_arguments<TextArgs, kTextArgs>, [](TextArgs& args) -> Answer {
      auto accounts = workspace::import_accounts_csv(args.text);
      if (!accounts) return failed(std::move(accounts));
      return workspace::accounts_to_value(*accounts);
    }};
constexpr CommandSpec<AccountsArgs, Json> kExportAccountsCsv{
    "exportAccountsCsv", read_arguments<AccountsArgs, kAccountsArgs>,
    [](AccountsArgs& args) -> Answer { return workspace::export_accounts_csv(args.accounts); }};

// The error text of a command that threw.
std::string thrown_error(std::string_view name) {
  try {
    throw;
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
  // Answers none at once for the commands that run only from the parsed request.
  TextOutcome (*run_text)(std::string_view args_text, std::string& out);
};

template <const auto& spec>
constexpr Command row() {
  return {spec.name, run_value<spec>, run_text<spec>};
}

constexpr std::array<Command, 26> kCommands = {{
    row<kSpec>(),
    row<kLibrary>(),
    row<kSampleWorkspace>(),
    row<kToXml>(),
    row<kFromXml>(),
    row<kValidate>(),
    row<kSuggest>(),
    row<kRegexSamples>(),
    row<kEvaluate>(),
    row<kDefaultFields>(),
    row<kSortTags>(),
    row<kTemplateProblems>(),
    row<kNewDraft>(),
    row<kOpenMessage>(),
    row<kRenderDraft>(),
    row<kBatchDraft>(),
    row<kRenderEntry>(),
    row<kGenerate>(),
    row<kBalances>(),
    row<kCsvColumns>(),
    row<kImportHistoryCsv>(),
    row<kExportHistoryCsv>(),
    row<kImportDatasetCsv>(),
    row<kExportDatasetCsv>(),
    row<kImportAccountsCsv>(),
    row<kExportAccountsCsv>(),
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
        return std::unexpected(beyond_bound_error(name));
      }
      return answer;
    }
    return std::unexpected(fmt::format("unknown command \"{}\"", support::quoted_value(name)));
  } catch (...) {
    return std::unexpected(thrown_error(name));
  }
}

std::optional<std::expected<void, std::string>> try_call_command_text(std::string_view name,
                                                                      std::string_view args_text,
                                                                      std::string& out) {
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const Command& c) { return c.name == name; });
  if (command == kCommands.end()) return std::nullopt;
  const std::size_t start = out.size();
  try {
    TextOutcome outcome = command->run_text(args_text, out);
    if (outcome && *outcome && out.size() - start > support::kMaxAnswerBytes) {
      outcome = TextOutcome(std::unexpected(beyond_bound_error(name)));
    }
    if (!outcome || !*outcome) out.resize(start);
    return outcome;
  } catch (...) {
    out.resize(start);
    return TextOutcome(std::unexpected(thrown_error(name)));
  }
}

}  // namespace quorvane::api
