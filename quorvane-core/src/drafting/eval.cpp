// Segments are evaluated in order into one output text. Every random draw comes from the
// context's one generator, so the order in which a render evaluates its fields decides which
// value each field receives; nothing here draws except a regex segment that needs a new value.
#include "drafting/eval.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "drafting/expr.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

EvalError from_param_error(ParamError error) {
  const EvalErrorKind kind = error.kind == ParamErrorKind::NoMoreData ? EvalErrorKind::NoMoreData
                                                                       : EvalErrorKind::Param;
  return EvalError{kind, std::move(error.name), std::move(error.message)};
}

EvalContext context_with_rng(ParameterSet* parameter_set, support::ChaCha12Rng rng) {
  EvalContext context;
  context.parameter_set = parameter_set;
  context.rng = rng;
  return context;
}

// An exact name first, then the first name in ascending order that differs only in the case of
// ASCII letters.
const std::string* find_current_value(const CurrentValues& values, const std::string& name) {
  if (auto exact = values.find(name); exact != values.end()) return &exact->second;
  for (const auto& [key, value] : values) {
    if (equal_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

const workspace::Parameter* find_parameter(const ParameterSet& set, const std::string& name) {
  for (const workspace::Parameter& parameter : set.parameters) {
    if (parameter.name == name) return &parameter;
  }
  for (const workspace::Parameter& parameter : set.parameters) {
    if (equal_ignoring_ascii_case(parameter.name, name)) return &parameter;
  }
  return nullptr;
}

std::expected<std::string, EvalError> named_value(EvalContext& context, const std::string& name) {
  if (const std::string* value = find_current_value(context.current_values, name)) return *value;
  if (context.parameter_set != nullptr) {
    ParameterSet& set = *context.parameter_set;
    if (const workspace::Parameter* parameter = find_parameter(set, name)) {
      auto value = parameter_value(set, *parameter, set.row);
      if (!value) return std::unexpected(from_param_error(std::move(value.error())));
      return std::move(*value);
    }
  }
  return std::unexpected(EvalError{EvalErrorKind::NoSuchParameter, name, {}});
}

// The first value recorded for an id serves every later segment with that id, whatever pattern
// the later segment carries.
std::expected<std::string, EvalError> shared_regex_value(EvalContext& context,
                                                         const std::string& id,
                                                         const std::string& pattern) {
  std::string key;
  key.reserve(id.size() + 1 + pattern.size());
  key += id;
  key.push_back('\0');
  if (auto same = context.id_values.find(key + pattern); same != context.id_values.end()) {
    return same->second;
  }
  for (const auto& [recorded, value] : context.id_values) {
    if (recorded.starts_with(key)) return value;
  }
  auto value = regex_value(context, pattern);
  if (!value) return value;
  key += pattern;
  context.id_values.emplace(std::move(key), *value);
  return value;
}

}  // namespace

std::string eval_error_display(const EvalError& error) {
  switch (error.kind) {
    case EvalErrorKind::Message:
    case EvalErrorKind::BudgetSpent:
      return error.message;
    case EvalErrorKind::NoSuchParameter:
      return fmt::format("unknown parameter \"{}\"", support::quoted_value(error.name));
    case EvalErrorKind::NoMoreData:
      return param_error_display(ParamError{ParamErrorKind::NoMoreData, error.name, {}});
    case EvalErrorKind::Param:
      break;
  }
  return param_error_display(ParamError{ParamErrorKind::Param, error.name, error.message});
}

std::expected<EvalContext, std::string> eval_context_new(ParameterSet* parameter_set) {
  auto rng = support::chacha12_from_os();
  if (!rng) return std::unexpected(std::move(rng.error()));
  return context_with_rng(parameter_set, *rng);
}

EvalContext eval_context_with_seed(ParameterSet* parameter_set, std::uint64_t seed) {
  return context_with_rng(parameter_set, support::chacha12_from_seed(seed));
}

void eval_context_set_values(EvalContext& context, CurrentValues values) {
  context.current_values = std::move(values);
}

std::expected<std::string, EvalError> evaluate_expression(EvalContext& context,
                                                          std::string_view expression) {
  const auto spent = [&] {
    return std::unexpected(EvalError{EvalErrorKind::BudgetSpent, {}, context.budget->error_text()});
  };
  if (budget_spent(context)) return spent();
  std::string out;
  // Counted as it grows: one short expression can repeat a long sample many times over, so the
  // evaluation stops at the first piece past the bound rather than at the expression's end.
  auto append = [&](std::string_view piece) {
    if (!charge_output(context, piece.size())) return false;
    out += piece;
    return true;
  };
  for (const Segment& segment : parse_expression(expression)) {
    if (const auto* text = std::get_if<TextSegment>(&segment)) {
      if (!append(text->text)) return spent();
    } else if (const auto* regex = std::get_if<RegexSegment>(&segment)) {
      auto value = regex->id ? shared_regex_value(context, *regex->id, regex->pattern)
                             : regex_value(context, regex->pattern);
      if (!value) return value;
      if (!append(*value)) return spent();
    } else {
      const auto& param = std::get<ParamSegment>(segment);
      auto value = named_value(context, param.name);
      if (!value) return value;
      if (!append(*value) || !append(param.text)) return spent();
    }
  }
  return out;
}

std::expected<std::string, EvalError> regex_value(EvalContext& context, std::string_view pattern) {
  auto found = context.generators.find(pattern);
  if (found == context.generators.end()) {
    auto compiled = pattern::compile_regex_generator(pattern);
    if (!compiled) {
      return std::unexpected(EvalError{EvalErrorKind::Message, {}, pattern::expr_error_text(compiled.error())});
    }
    found = context.generators.emplace(std::string(pattern), std::move(*compiled)).first;
  }
  return pattern::regex_generate(found->second, context.rng);
}

}  // namespace quorvane::drafting
