// Counting a JSON text's length mirrors the writer's escaping rules, so an answer can be refused
// before it is copied into a text of that size.
#include "support/budget.hpp"

#include <fmt/format.h>

#include <string>

namespace quorvane::support {
namespace {

std::uint64_t string_text_size(const std::string& text) {
  std::uint64_t size = 2;  // the quotes
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      size += 2;
    } else if (c < 0x20) {
      size += 6;  // \u00XX
    } else {
      ++size;
    }
  }
  return size;
}

// Adds the value's length to `size` and answers false once `size` passes `limit`. Answers nest
// only as deep as their records, so the recursion stays shallow.
bool add_text_size(const nlohmann::json& value, std::uint64_t limit, std::uint64_t& size) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      size += 2 + (value.empty() ? 0 : value.size() - 1);  // braces and commas
      for (const auto& [key, member] : value.items()) {
        size += string_text_size(key) + 1;  // and the colon
        if (size > limit || !add_text_size(member, limit, size)) return false;
      }
      break;
    }
    case nlohmann::json::value_t::array:
      size += 2 + (value.empty() ? 0 : value.size() - 1);
      for (const nlohmann::json& element : value) {
        if (size > limit || !add_text_size(element, limit, size)) return false;
      }
      break;
    case nlohmann::json::value_t::string:
      size += string_text_size(value.get_ref<const std::string&>());
      break;
    default:
      size += value.dump().size();  // null, booleans and numbers are short
      break;
  }
  return size <= limit;
}

}  // namespace

std::string answer_too_large_text(std::uint64_t limit) {
  return fmt::format("the answer would be larger than {} bytes", limit);
}

std::uint64_t json_text_size(const nlohmann::json& value, std::uint64_t limit) {
  std::uint64_t size = 0;
  add_text_size(value, limit, size);
  return size;
}

}  // namespace quorvane::support
