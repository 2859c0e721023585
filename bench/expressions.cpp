// Evaluating the default field expressions of one MT940 with 50 statement lines, as a render
// does: one context per message, the statement-line defaults evaluated once per line. The
// baseline parses the same expressions without evaluating them, so the ratio shows what the
// random values and named values cost on top of reading the expressions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drafting/eval.hpp"
#include "drafting/expr.hpp"
#include "standard/defaults.hpp"

namespace {

using namespace quorvane;

constexpr int kStatementLines = 50;

struct MessageExpressions {
  std::vector<std::string> once;      // header and every field but the statement lines
  std::vector<std::string> per_line;  // the 61 and its 86, evaluated for every line
};

MessageExpressions mt940_expressions() {
  MessageExpressions out;
  for (const auto& [key, field] : standard::default_fields(standard::MessageType::MT940)) {
    if (field.expr.empty()) continue;
    (key.starts_with("61_") ? out.per_line : out.once).push_back(field.expr);
  }
  return out;
}

// What a render of a history entry would pass as its built-in values.
drafting::CurrentValues built_in_values() {
  return {
      {"AccountNumber", "12345678"}, {"BIC", "KAVRGB20XXX"},     {"Currency", "EUR"},
      {"Date", "250301"},            {"EntryDate", "0301"},      {"Environment", "UAT"},
      {"MessageType", "940"},        {"NextDate", "250302"},     {"OpeningDate", "250228"},
      {"ReceiverLT", "KAVRGB20AXXX"}, {"SenderLT", "KAVRGB20AXXX"}, {"TransactionId", "120"},
      {"User", "ops"},
  };
}

std::int64_t expressions_per_message(const MessageExpressions& exprs) {
  return static_cast<std::int64_t>(exprs.once.size() + exprs.per_line.size() * kStatementLines);
}

void BM_ParseMessageExpressions(benchmark::State& state) {
  const MessageExpressions exprs = mt940_expressions();
  for (auto _ : state) {
    for (const std::string& expr : exprs.once) {
      benchmark::DoNotOptimize(drafting::parse_expression(expr));
    }
    for (int line = 0; line < kStatementLines; ++line) {
      for (const std::string& expr : exprs.per_line) {
        benchmark::DoNotOptimize(drafting::parse_expression(expr));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * expressions_per_message(exprs));
}
BENCHMARK(BM_ParseMessageExpressions);

void BM_EvaluateMessageExpressions(benchmark::State& state) {
  const MessageExpressions exprs = mt940_expressions();
  const drafting::CurrentValues values = built_in_values();
  drafting::ParameterSet parameters = drafting::parameter_set_new({});
  std::uint64_t seed = 1;
  for (auto _ : state) {
    drafting::EvalContext context = drafting::eval_context_with_seed(&parameters, seed++);
    drafting::eval_context_set_values(context, values);
    for (const std::string& expr : exprs.once) {
      benchmark::DoNotOptimize(drafting::evaluate_expression(context, expr));
    }
    for (int line = 0; line < kStatementLines; ++line) {
      for (const std::string& expr : exprs.per_line) {
        benchmark::DoNotOptimize(drafting::evaluate_expression(context, expr));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * expressions_per_message(exprs));
}
BENCHMARK(BM_EvaluateMessageExpressions);

}  // namespace

BENCHMARK_MAIN();
