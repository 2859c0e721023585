// The value forms of the standard layer's records that travel inside workspace records: tag
// lists (templates, drafts) and issues (generated messages), written and read with the same
// rules and texts as every other record of the workspace.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standard/issues.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {

// JSON array of the tag names in list order.
nlohmann::json tags_to_value(std::span<const Tag> tags);

// One object per issue with the keys severity, field (number or null), tag, component and code
// (both left out when empty) and message.
nlohmann::json issue_to_value(const Issue& issue);

nlohmann::json issues_to_value(std::span<const Issue> issues);

// Reads issues back: an object with the keys above (severity, tag and message required; field
// null or absent for none; component and code empty when absent; other keys skipped) or an
// array of the six values in order. The error is the reader's text, such as
// "missing field `message`".
std::expected<Issue, std::string> issue_from_value(const nlohmann::json& value);

std::expected<std::vector<Issue>, std::string> issues_from_value(const nlohmann::json& value);

}  // namespace quorvane::standard
