// One generated message as generation hands it to the host for writing: where it came from, the
// file path relative to the output folder, its FIN text and its issues. This is its JSON form,
// written with every key and read back by the host's writeGenerated.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standard/issues.hpp"
#include "standard/types.hpp"

namespace quorvane::workspace {

// An immutable text whose copies share one buffer. Every message of an account names the same
// environment, user and account, and most name one of a few templates, so a run of a million
// messages holds each of these texts once rather than once per message.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  explicit SharedText(std::string_view text) : SharedText(std::string(text)) {}
  explicit SharedText(const char* text) : SharedText(std::string(text)) {}

  const std::string& str() const noexcept { return text_ ? *text_ : empty_text(); }
  operator const std::string&() const noexcept { return str(); }
  operator std::string_view() const noexcept { return str(); }

  // One overload for every kind of text keeps comparisons with literals unambiguous.
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.str() == b; }

 private:
  static const std::string& empty_text() noexcept;

  std::shared_ptr<const std::string> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

struct Generated {
  SharedText environment;
  SharedText user;
  SharedText account;    // account key "BIC/number"
  std::uint64_t id = 0;  // entry id
  std::chrono::year_month_day date{};
  standard::MessageType mt = standard::MessageType::MT900;
  SharedText template_name;  // JSON key "template"
  std::string path;          // file path relative to the output folder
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
