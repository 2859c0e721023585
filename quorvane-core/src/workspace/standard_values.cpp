// Reading issues back follows the same rules and error texts as every other record the engine
// reads from JSON (object or array form, first error wins), because the host reads issues inside
// generated-message records.
#include "workspace/standard_values.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "standard/message_types.hpp"
#include "support/json_describe.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using nlohmann::json;
using Error = std::unexpected<std::string>;

// The name that error texts give the expected shape of an issue: it closes the invalid-type text
// for a value that is neither array nor object, and the too-short-array text.
constexpr std::string_view kIssueExpected = "struct Issue";
// Six fields in declaration order (severity, field, tag, component, code, message); read_field's
// indices, kFieldNames and kRequired all follow this order, and the array form must have exactly
// this many elements.
constexpr std::size_t kIssueFieldCount = 6;

// Builds the shared invalid-type text from support::describe_value; for example, the integer 12
// where a string is wanted reads "invalid type: integer `12`, expected a string".
Error invalid_type(const json& value, std::string_view expected) {
  return Error(
      fmt::format("invalid type: {}, expected {}", support::describe_value(value), expected));
}

std::expected<std::string, std::string> read_text(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

// Severity is read as a name only: a non-string gets the plain "expected value" text rather than
// the invalid-type one, and an unknown name lists the two names that are accepted.
std::expected<Severity, std::string> read_severity(const json& value) {
  if (!value.is_string()) return Error("expected value");
  const auto& name = value.get_ref<const std::string&>();
  if (name == "error") return Severity::Error;
  if (name == "warning") return Severity::Warning;
  return Error(fmt::format("unknown variant `{}`, expected one of `error`, `warning`",
                           support::quoted_value(name)));
}

// null means no field position. A non-negative integer of either JSON number kind is accepted. A
// negative one is an invalid value, as "u64", and any other type, such as floating point or a
// string, is an invalid type.
std::expected<std::optional<std::uint64_t>, std::string> read_position(const json& value) {
  if (value.is_null()) return std::optional<std::uint64_t>{};
  if (value.is_number_unsigned()) return std::optional<std::uint64_t>{value.get<std::uint64_t>()};
  if (value.is_number_integer()) {
    // A signed integer (one not built by the parser may still be non-negative).
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value >= 0) {
      return std::optional<std::uint64_t>{static_cast<std::uint64_t>(signed_value)};
    }
    return Error(fmt::format("invalid value: {}, expected u64", support::describe_value(value)));
  }
  return invalid_type(value, "u64");
}

// Reads the value of one field (by declaration index) into the issue.
std::expected<void, std::string> read_field(std::size_t index, const json& value, Issue& issue) {
  // The index follows kFieldNames: 0 is severity, 1 is the optional position, and 2 to 5 are the
  // four text fields.
  switch (index) {
    case 0: {
      auto severity = read_severity(value);
      if (!severity) return Error(severity.error());
      issue.severity = *severity;
      return {};
    }
    case 1: {
      auto position = read_position(value);
      if (!position) return Error(position.error());
      issue.field = *position;
      return {};
    }
    // Callers pass only indices below kIssueFieldCount, so index - 2 runs 0 to 3 over tag,
    // component, code and message in the targets array.
    default: {
      auto text = read_text(value);
      if (!text) return Error(text.error());
      std::string* targets[] = {&issue.tag, &issue.component, &issue.code, &issue.message};
      *targets[index - 2] = std::move(*text);
      return {};
    }
  }
}

constexpr std::array<std::string_view, kIssueFieldCount> kFieldNames = {
    "severity", "field", "tag", "component", "code", "message"};
// Only severity, tag and message must appear in the object form; field, component and code may be
// absent and then keep Issue's defaults.
constexpr std::array<bool, kIssueFieldCount> kRequired = {true, false, true, false, false, true};

}  // namespace

nlohmann::json tags_to_value(std::span<const Tag> tags) {
  nlohmann::json out = nlohmann::json::array();
  for (const Tag tag : tags) out.push_back(std::string(tag_name(tag)));
  return out;
}

nlohmann::json issue_to_value(const Issue& issue) {
  json object = json::object();
  object["severity"] = std::string(severity_name(issue.severity));
  // A missing position is written as null rather than left out, so the "field" key is always
  // present in the written object.
  object["field"] = issue.field ? json(*issue.field) : json(nullptr);
  object["tag"] = issue.tag;
  // component and code are left out when empty; reading treats their absence as empty, so a
  // written issue reads back the same.
  if (!issue.component.empty()) object["component"] = issue.component;
  if (!issue.code.empty()) object["code"] = issue.code;
  object["message"] = issue.message;
  return object;
}

nlohmann::json issues_to_value(std::span<const Issue> issues) {
  json array = json::array();
  for (const Issue& issue : issues) array.push_back(issue_to_value(issue));
  return array;
}

std::expected<Issue, std::string> issue_from_value(const nlohmann::json& value) {
  Issue issue;
  if (value.is_array()) {
    // The array form needs exactly six elements, and too few and too many get different texts; for
    // example, 5 elements gives "invalid length 5, expected struct Issue with 6 elements".
    if (value.size() < kIssueFieldCount) {
      return Error(fmt::format("invalid length {}, expected {} with {} elements", value.size(),
                               kIssueExpected, kIssueFieldCount));
    }
    if (value.size() > kIssueFieldCount) {
      return Error(
          fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    }
    // Elements are read in field order and the first failure is returned, so a bad severity hides
    // any later error.
    for (std::size_t i = 0; i < kIssueFieldCount; ++i) {
      if (auto read = read_field(i, value[i], issue); !read) return Error(read.error());
    }
    return issue;
  }
  if (!value.is_object()) return invalid_type(value, kIssueExpected);

  // Marks which of the six fields were met, for the required-field check after the loop.
  std::array<bool, kIssueFieldCount> seen{};
  // Members in ascending key order, as the reader meets them; unknown keys are skipped.
  for (const auto& [key, member] : value.items()) {
    const auto found = std::find(kFieldNames.begin(), kFieldNames.end(), key);
    if (found == kFieldNames.end()) continue;
    const auto index = static_cast<std::size_t>(found - kFieldNames.begin());
    // A field's bad value is reported before the required fields are checked, so it wins over a
    // field that is missing.
    if (auto read = read_field(index, member, issue); !read) return Error(read.error());
    seen[index] = true;
  }
  // Missing fields are reported in declaration order, so an object lacking both severity and
  // message names severity.
  for (std::size_t i = 0; i < kIssueFieldCount; ++i) {
    if (kRequired[i] && !seen[i]) return Error(fmt::format("missing field `{}`", kFieldNames[i]));
  }
  return issue;
}

std::expected<std::vector<Issue>, std::string> issues_from_value(const nlohmann::json& value) {
  // An element's error is passed up unchanged, without the index of the failing element.
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<Issue> issues;
  issues.reserve(value.size());
  for (const json& element : value) {
    auto issue = issue_from_value(element);
    if (!issue) return Error(issue.error());
    issues.push_back(std::move(*issue));
  }
  return issues;
}

}  // namespace quorvane::standard
