// Every value is computed from the row directly (a product, a modulo, an index), never by
// walking the rows before it, so a row chosen on the page costs the same as row 0. Number
// sequences wrap around in 64 bits; date sequences refuse to leave the calendar instead.
#include "drafting/params.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "standard/datefmt.hpp"
#include "support/csv.hpp"
#include "support/date.hpp"
#include "support/fileio.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {
namespace {

using workspace::DateParameter;
using workspace::FileParameter;
using workspace::ListParameter;
using workspace::NumberParameter;
using workspace::OnEnd;
using workspace::Parameter;

using Column = std::expected<std::vector<std::string>, std::string>;

std::unexpected<ParamError> param_error(std::string_view name, std::string message) {
  return std::unexpected(ParamError{ParamErrorKind::Param, std::string(name), std::move(message)});
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string number_value(const NumberParameter& number, std::uint64_t row) {
  // Unsigned arithmetic wraps by definition; the result is then read back as two's complement.
  const std::uint64_t raw =
      static_cast<std::uint64_t>(number.start) + row * static_cast<std::uint64_t>(number.increment);
  const auto value = static_cast<std::int64_t>(raw);
  if (number.pad == 0) return fmt::format("{}", value);
  // Zero filling goes after the sign and the sign counts in the width: -5 with 4 gives "-005".
  return fmt::format("{:0{}}", value, number.pad);
}

std::expected<std::string, ParamError> date_value(const DateParameter& date, std::uint64_t row,
                                                  std::string_view name) {
  if (!support::is_valid_date(date.start)) return param_error(name, support::add_days(date.start, 0).error());
  std::int64_t days = 0;
  if (__builtin_mul_overflow(row, date.increment, &days)) {
    return param_error(name, fmt::format("{} plus {} times {} days is outside the years {} to {}",
                                         support::format_iso_date(date.start), row, date.increment,
                                         support::kMinYear, support::kMaxYear));
  }
  auto day = support::add_days(date.start, days);
  if (!day) return param_error(name, std::move(day.error()));
  return standard::format_date(*day, date.format.empty() ? std::string_view("yyMMdd")
                                                         : std::string_view(date.format));
}

// One column of a CSV file whose first record names the columns. The file is read in pieces
// and parsed as it comes, keeping nothing but the wanted column's values (and, until the column
// is found, the header's names for the error text), so memory follows the kept column, not the
// file. Reading still runs to the end under the size limit before any parse error counts, so a
// file that is too large or unreadable is reported as such wherever its first bad field is.
Column read_column(const std::string& path, const std::string& column) {
  if (support::holds_nul_byte(path)) {
    return std::unexpected(
        fmt::format("cannot read {}: {}", support::quoted_value(path), support::kNulInPath));
  }
  auto file = support::InputFile::open(path);
  if (!file) {
    return std::unexpected(
        fmt::format("cannot read {}: {}", support::quoted_value(path), file.error()));
  }
  const auto too_large = [&] {
    return std::unexpected(fmt::format("cannot read {}: the file is larger than {} MiB",
                                       support::quoted_value(path),
                                       kParameterFileMaxBytes / (1024 * 1024)));
  };
  // The size known up front spares reading a huge file only to refuse it; the count below is
  // what holds.
  std::error_code size_error;
  const auto size = std::filesystem::file_size(path, size_error);
  if (!size_error && size > kParameterFileMaxBytes) return too_large();

  const std::string_view wanted = support::trim(column);
  std::optional<std::size_t> position;
  std::string names;  // the header's cells joined by ", ", while the column is not found
  std::size_t records = 0;
  std::vector<std::string> values;
  bool has_value = false;  // the current record has given its value
  // The reader skips a leading byte-order mark, so it never reaches the first header cell.
  support::CsvFieldReader reader({
      .field =
          [&](std::size_t record, std::size_t field, std::string& text) {
            if (record == 0) {
              if (position) return;
              if (equal_ignoring_ascii_case(text, wanted)) {
                position = field;
                names = std::string();
                return;
              }
              if (field > 0) names += ", ";
              names += text;
            } else if (position && field == *position) {
              const std::string_view trimmed = support::trim(text);
              if (trimmed.size() == text.size()) {
                values.push_back(std::move(text));
              } else {
                values.emplace_back(trimmed);
              }
              has_value = true;
            }
          },
      .end_record =
          [&](std::size_t record, std::size_t) {
            records = record + 1;
            if (record > 0 && position && !has_value) values.emplace_back();
            has_value = false;
            return true;
          },
  });

  std::array<char, 65536> chunk;
  std::uint64_t total = 0;
  bool parsing = true;
  for (;;) {
    auto got = file->read(chunk);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) break;
    total += *got;
    if (total > kParameterFileMaxBytes) return too_large();
    // After a parse error the rest is only counted.
    if (parsing) parsing = reader.feed(std::string_view(chunk.data(), *got));
  }
  if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
  if (records == 0) {
    return std::unexpected(
        fmt::format("column \"{}\" not found (columns: )", support::quoted_value(column)));
  }
  if (!position) {
    return std::unexpected(fmt::format("column \"{}\" not found (columns: {})",
                                       support::quoted_value(column),
                                       support::quoted_value(names)));
  }
  return values;
}

std::expected<std::string, ParamError> file_value(ParameterSet& set, const FileParameter& file,
                                                  std::uint64_t row, std::string_view name) {
  std::string key;
  key.reserve(file.path.size() + 1 + file.column.size());
  key += file.path;
  key.push_back('\0');
  key += file.column;
  auto cached = set.columns.find(key);
  if (cached == set.columns.end()) {
    cached = set.columns.emplace(std::move(key), read_column(file.path, file.column)).first;
  }
  const Column& column = cached->second;
  if (!column) return param_error(name, column.error());
  return pick_list_value(*column, row, file.on_end, name);
}

bool stops_at_end(const Parameter& parameter) {
  if (const auto* file = std::get_if<FileParameter>(&parameter.kind)) {
    return file->on_end == OnEnd::Stop;
  }
  if (const auto* list = std::get_if<ListParameter>(&parameter.kind)) {
    return list->on_end == OnEnd::Stop;
  }
  return false;
}

std::expected<void, ParamError> check_row(ParameterSet& set) {
  for (const Parameter& parameter : set.parameters) {
    if (!stops_at_end(parameter)) continue;
    auto value = parameter_value(set, parameter, set.row);
    if (!value && value.error().kind == ParamErrorKind::NoMoreData) {
      return std::unexpected(std::move(value.error()));
    }
  }
  return {};
}

}  // namespace

std::string param_error_display(const ParamError& error) {
  switch (error.kind) {
    case ParamErrorKind::NoMoreData:
      return fmt::format("no more data for parameter \"{}\"", support::quoted_value(error.name));
    case ParamErrorKind::Param:
      break;
  }
  return fmt::format("parameter \"{}\": {}", support::quoted_value(error.name), error.message);
}

ParameterSet parameter_set_new(std::vector<workspace::Parameter> parameters) {
  ParameterSet set;
  set.parameters = std::move(parameters);
  return set;
}

std::expected<std::string, ParamError> parameter_value(ParameterSet& set,
                                                       const workspace::Parameter& parameter,
                                                       std::uint64_t row) {
  if (const auto* number = std::get_if<NumberParameter>(&parameter.kind)) {
    return number_value(*number, row);
  }
  if (const auto* date = std::get_if<DateParameter>(&parameter.kind)) {
    return date_value(*date, row, parameter.name);
  }
  if (const auto* list = std::get_if<ListParameter>(&parameter.kind)) {
    return pick_list_value(list->values, row, list->on_end, parameter.name);
  }
  return file_value(set, std::get<FileParameter>(parameter.kind), row, parameter.name);
}

std::expected<std::string, ParamError> pick_list_value(std::span<const std::string> values,
                                                       std::uint64_t row, workspace::OnEnd on_end,
                                                       std::string_view name) {
  const std::uint64_t count = values.size();
  if (count == 0) return param_error(name, "has no values");
  switch (on_end) {
    case OnEnd::Repeat:
      return values[row % count];
    case OnEnd::Stop:
      if (row >= count) {
        return std::unexpected(ParamError{ParamErrorKind::NoMoreData, std::string(name), {}});
      }
      return values[row];
    case OnEnd::ContinueWithLast:
      break;
  }
  return values[std::min(row, count - 1)];
}

std::expected<void, ParamError> advance_parameter_row(ParameterSet& set) {
  return advance_parameter_rows(set, 1);
}

std::expected<void, ParamError> advance_parameter_rows(ParameterSet& set, std::uint64_t count) {
  if (count == 0) return {};
  // A "stop" parameter that has run out stays out on every later row, so checking the row
  // reached answers what the last of `count` single steps would.
  set.row += count;
  return check_row(set);
}

}  // namespace quorvane::drafting
