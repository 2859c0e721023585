// The JSON form of a generated message, read with the same field rules and error texts as the
// workspace records so that a bad record from the page is reported the way every other is.
#include "workspace/generated.hpp"

#include <array>
#include <ostream>
#include <string_view>

#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"

namespace quorvane::workspace {
namespace {

// Names the record in the length and type error texts below.
constexpr std::string_view kRecordName = "Generated";
// The order is both the array form's element order and the case index in read_field, so moving a
// key changes both.
constexpr std::array<std::string_view, 10> kKeys = {
    "environment", "user", "account", "id", "date", "mt", "template", "path", "fin", "issues"};
// Position of "issues" in kKeys, the one field that may be absent in either form.
constexpr std::size_t kIssuesIndex = 9;

// Reads into a plain string first, so on a failed read `out` keeps its old text.
Status read_shared_text(const Json& value, SharedText& out) {
  std::string text;
  if (auto status = read_json(value, text); !status) return status;
  out = SharedText(std::move(text));
  return {};
}

// Index 9, the last key, falls to the default case, whose error text from the standard reader is
// passed on unchanged.
Status read_field(std::size_t index, const Json& value, Generated& out) {
  switch (index) {
    case 0:
      return read_shared_text(value, out.environment);
    case 1:
      return read_shared_text(value, out.user);
    case 2:
      return read_shared_text(value, out.account);
    case 3:
      return read_json(value, out.id);
    case 4:
      return read_json(value, out.date);
    case 5:
      return read_json(value, out.mt);
    case 6:
      return read_shared_text(value, out.template_name);
    case 7:
      return read_json(value, out.path);
    case 8:
      return read_json(value, out.fin);
    default: {
      auto issues = standard::issues_from_value(value);
      if (!issues) return std::unexpected(std::move(issues.error()));
      out.issues = std::move(*issues);
      return {};
    }
  }
}

}  // namespace

// Lets a default-constructed SharedText, which holds no buffer, still hand out a reference from
// str().
const std::string& SharedText::empty_text() noexcept {
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

std::expected<Generated, std::string> generated_from_value(const Json& value) {
  Generated out;
  if (value.is_object()) {
    std::array<bool, kKeys.size()> seen{};
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::size_t index = 0;
      while (index < kKeys.size() && kKeys[index] != it.key()) ++index;
      // A key not in kKeys leaves index at kKeys.size() and is ignored.
      if (index == kKeys.size()) continue;
      seen[index] = true;
      if (auto status = read_field(index, it.value(), out); !status) {
        return std::unexpected(std::move(status.error()));
      }
    }
    // Checked only after every present value is read, so a bad value is reported before a missing
    // key.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (i != kIssuesIndex && !seen[i]) return std::unexpected(missing_field(kKeys[i]));
    }
    return out;
  }
  if (value.is_array()) {
    const std::size_t size = value.size();
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      // Example: with 9 elements the loop stops at issues and succeeds; with 8 it fails at index 8
      // with "invalid length 8, expected struct Generated with 10 elements".
      if (i >= size) {
        if (i == kIssuesIndex) break;
        return std::unexpected(
            invalid_length(size, record_length_expected(kRecordName, kKeys.size())));
      }
      if (auto status = read_field(i, value[i], out); !status) {
        return std::unexpected(std::move(status.error()));
      }
    }
    // Extra elements are reported only after the first ten read well, so an 11-element array with
    // a bad date fails on the date.
    if (size > kKeys.size()) return std::unexpected(invalid_length(size, kExpectFewerElements));
    return out;
  }
  return std::unexpected(invalid_type(describe_value(value), record_expected(kRecordName)));
}

std::expected<std::vector<Generated>, std::string> generated_list_from_value(const Json& value) {
  if (!value.is_array()) {
    return std::unexpected(invalid_type(describe_value(value), kExpectSequence));
  }
  std::vector<Generated> list;
  list.reserve(value.size());
  // Stops at the first failing element and drops those already read.
  for (const Json& element : value) {
    auto generated = generated_from_value(element);
    if (!generated) return std::unexpected(std::move(generated.error()));
    list.push_back(std::move(*generated));
  }
  return list;
}

// Writes all ten keys, issues included, so generated_from_value accepts the result in its object
// form.
Json generated_to_value(const Generated& generated) {
  Json out = Json::object();
  out["environment"] = generated.environment.str();
  out["user"] = generated.user.str();
  out["account"] = generated.account.str();
  out["id"] = generated.id;
  out["date"] = to_value(generated.date);
  out["mt"] = to_value(generated.mt);
  out["template"] = generated.template_name.str();
  out["path"] = generated.path;
  out["fin"] = generated.fin;
  out["issues"] = standard::issues_to_value(generated.issues);
  return out;
}

Json generated_list_to_value(std::span<const Generated> list) {
  Json out = Json::array();
  for (const Generated& generated : list) out.push_back(generated_to_value(generated));
  return out;
}

}  // namespace quorvane::workspace
