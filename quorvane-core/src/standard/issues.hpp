// Issue is the one shape in which a finding about a message travels: validation pushes them,
// sorts them (errors first, then by field position, positionless findings first), and the
// engine and host pass them on (their JSON form is workspace/standard_values.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::standard {

enum class Severity : std::uint8_t { Error = 0, Warning = 1 };

// "error" or "warning".
std::string_view severity_name(Severity severity);

struct Issue {
  Severity severity = Severity::Error;
  // 0-based position of the field in the message's block-4 field list; none for findings about
  // the header, the whole message or its structure.
  std::optional<std::uint64_t> field;
  std::string tag;        // tag as written, wire name, header key or a rule's own label
  std::string component;  // field key without "#n"; empty when no single component
  std::string code;       // rule code such as "T50"; empty when none
  std::string message;

  bool operator==(const Issue&) const = default;
};

void push_issue(std::vector<Issue>& issues, Severity severity, std::optional<std::uint64_t> field,
                std::string_view tag, std::string_view component, std::string_view code,
                std::string message);

// Stable sort: errors before warnings; within a severity, findings without a position first
// (as if at -1), then by ascending position.
void sort_issues(std::span<Issue> issues);

}  // namespace quorvane::standard
