// Calling an engine command from a test: the answer of a call that must succeed, or the error
// text of one that must fail, with the other outcome reported as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api/commands.hpp"

namespace quorvane::api::test_support {

inline nlohmann::json call_ok(std::string_view name,
                              const nlohmann::json& args = nlohmann::json::object()) {
  auto answer = call_command(name, args);
  EXPECT_TRUE(answer.has_value()) << name << ": " << answer.error();
  return answer.value_or(nlohmann::json());
}

inline std::string call_error(std::string_view name, const nlohmann::json& args) {
  auto answer = call_command(name, args);
  EXPECT_FALSE(answer.has_value()) << name << " answered " << answer->dump();
  return answer.has_value() ? std::string() : answer.error();
}

}  // namespace quorvane::api::test_support
