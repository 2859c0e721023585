// Issues: how validation records, orders and names its findings.
#include "standard/issues.hpp"

#include <algorithm>
#include <array>

namespace quorvane::standard {

std::string_view severity_name(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

void push_issue(std::vector<Issue>& issues, Severity severity, std::optional<std::uint64_t> field,
                std::string_view tag, std::string_view component, std::string_view code,
                std::string message) {
  issues.push_back(Issue{severity, field, std::string(tag), std::string(component),
                         std::string(code), std::move(message)});
}

void sort_issues(std::span<Issue> issues) {
  std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) {
    if (a.severity != b.severity) return a.severity < b.severity;
    // A finding without a position sorts as if at -1, ahead of position 0.
    if (a.field.has_value() != b.field.has_value()) return !a.field.has_value();
    return a.field.has_value() && *a.field < *b.field;
  });
}

}  // namespace quorvane::standard
