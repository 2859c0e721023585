// One generated message as generation hands it to the host for writing: where it came from, the
// file path relative to the output folder, its FIN text and its issues. This is its JSON form,
// written with every key and read back by the host's writeGenerated.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "standard/issues.hpp"
#include "standard/types.hpp"

namespace quorvane::workspace {

struct Generated {
  std::string environment;
  std::string user;
  std::string account;   // account key "BIC/number"
  std::uint64_t id = 0;  // entry id
  std::chrono::year_month_day date{};
  standard::MessageType mt = standard::MessageType::MT900;
  std::string template_name;  // JSON key "template"
  std::string path;           // file path relative to the output folder
  std::string fin;
  std::vector<standard::Issue> issues;

  bool operator==(const Generated&) const = default;
};

// Object form (every key but `issues` required; unknown keys skipped) or an array of the ten
// values in this order, `issues` optional. Errors are the JSON readers' texts ("missing field
// `fin`", "invalid length 2, expected struct Generated with 10 elements", ...).
std::expected<Generated, std::string> generated_from_value(const nlohmann::json& value);
// A JSON array of Generated; stops at the first element that fails.
std::expected<std::vector<Generated>, std::string> generated_list_from_value(
    const nlohmann::json& value);

// Every key is written.
nlohmann::json generated_to_value(const Generated& generated);
nlohmann::json generated_list_to_value(std::span<const Generated> list);

}  // namespace quorvane::workspace
