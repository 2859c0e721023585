// Parameter sequences: the values that number, date, list and CSV-column parameters give for a
// row, and the row that one command call (a render, a batch, a generation run) walks through.
// A CSV column is read once per call and kept, failure included, in the set's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/model.hpp"

namespace quorvane::drafting {

// A file parameter refuses larger files: its whole column is held for the command call.
inline constexpr std::uint64_t kParameterFileMaxBytes = 64ULL * 1024 * 1024;

enum class ParamErrorKind {
  NoMoreData,  // a "stop" parameter has no value for the row
  Param,       // the value cannot be formed: `message` says why
};

struct ParamError {
  ParamErrorKind kind = ParamErrorKind::Param;
  std::string name;  // the parameter's own name, as stored
  std::string message;

  bool operator==(const ParamError&) const = default;
};

// "no more data for parameter \"{name}\"" or "parameter \"{name}\": {message}".
std::string param_error_display(const ParamError& error);

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// The parameters of one command call and its current row.
struct ParameterSet {
  std::vector<workspace::Parameter> parameters;
  // Key: file path, NUL, column name (both as stored). Value: the column's values, or the text
  // of the failed read.
  std::unordered_map<std::string, std::expected<std::vector<std::string>, std::string>,
                     TransparentStringHash, std::equal_to<>>
      columns;
  std::uint64_t row = 0;
};

// A set at row 0 with an empty cache.
ParameterSet parameter_set_new(std::vector<workspace::Parameter> parameters);

// The value of `parameter` (usually one of the set's) for `row`. May fill the set's cache.
// Constant time in `row`; only the first use of a file column reads the file.
std::expected<std::string, ParamError> parameter_value(ParameterSet& set,
                                                       const workspace::Parameter& parameter,
                                                       std::uint64_t row);

// The list rule: "repeat" cycles, "stop" runs out after the last value, "continueWithLast" keeps
// the last one. No values: "has no values" whatever the rule.
std::expected<std::string, ParamError> pick_list_value(std::span<const std::string> values,
                                                       std::uint64_t row, workspace::OnEnd on_end,
                                                       std::string_view name);

// Moves to the next row; answers NoMoreData when a "stop" file or list parameter has no value
// there (the first such parameter in list order). Other failures are left to the expressions
// that use the parameter.
std::expected<void, ParamError> advance_parameter_row(ParameterSet& set);

// Moves `count` rows at once, in constant time, for callers that skip to a row the page chose;
// answers as advance_parameter_row would for the row reached. Every row's values are those that
// stepping one row at a time would give.
std::expected<void, ParamError> advance_parameter_rows(ParameterSet& set, std::uint64_t count);

}  // namespace quorvane::drafting
