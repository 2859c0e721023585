// FIN text -> read_fin -> validate_message -> write_fin. Reading never fails and validation
// never stops, so any text must come through; the written text must read back as the same
// message whenever the first reading found nothing wrong, and a message of valid UTF-8 must go
// through the XML form and back with its fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/value_forms.hpp"
#include "fuzz_common.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/validate.hpp"
#include "standard/xml.hpp"
#include "support/text.hpp"
#include "workspace/standard_values.hpp"

namespace {

using namespace quorvane;
using quorvane::fuzz::is_valid_utf8;

bool all_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void check_sorted(const std::vector<standard::Issue>& issues) {
  for (std::size_t i = 1; i < issues.size(); ++i) {
    const standard::Issue& a = issues[i - 1];
    const standard::Issue& b = issues[i];
    QV_CHECK(a.severity <= b.severity, b.message);
    if (a.severity != b.severity) continue;
    // Positionless findings first, then ascending positions.
    if (!b.field) QV_CHECK(!a.field, b.message);
    if (a.field && b.field) QV_CHECK(*a.field <= *b.field, b.message);
  }
}

// The XML form keeps a value's lines but not the tabs that indent them, nor blank lines around
// the value, and it trims tags.
std::string xml_normal_value(std::string_view value) {
  std::string lf = support::crlf_to_lf(value);
  std::string_view inner = lf;
  while (inner.starts_with('\n')) inner.remove_prefix(1);
  while (inner.ends_with('\n')) inner.remove_suffix(1);
  std::string out;
  bool first = true;
  for (const std::string_view line : standard::strip_leading_tabs(inner)) {
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool utf8 = is_valid_utf8(text);

  const standard::FinMessage message = standard::read_fin(text);
  for (const std::string& problem : message.problems) fuzz::check_error_text(problem, utf8);

  const std::vector<standard::Issue> issues = standard::validate_message(message);
  check_sorted(issues);
  for (const standard::Issue& issue : issues) fuzz::check_error_text(issue.message, utf8);
  if (utf8) {
    fuzz::check_json_answer(standard::issues_to_value(issues));
    fuzz::check_json_answer(standard::fin_message_to_value(message));
  }

  const std::string written = standard::write_fin(message);
  const standard::FinMessage again = standard::read_fin(written);
  // Header values are written back to back into their blocks. A slice that would cut a
  // multi-byte character is read as empty, so the written block can lose the partner of a brace
  // that the read content held in pairs ("{1:F\xAD{:}...}" keeps "}" but not "{"); braces in
  // the header, like non-ASCII values, leave the message out of the round trip.
  bool plain_header = true;
  for (const auto& [key, value] : message.header) {
    plain_header =
        plain_header && all_ascii(value) && value.find_first_of("{}") == std::string::npos;
  }
  if (message.problems.empty() && plain_header) {
    QV_CHECK(again.problems.empty(), written);
    QV_CHECK(again.fields == message.fields, written);
    QV_CHECK(again.block3 == message.block3, written);
    QV_CHECK(again.block5 == message.block5, written);
    QV_CHECK(standard::write_fin(again) == written, written);
  }

  // Splitting a text of several messages hands out slices of it, in order.
  std::size_t from = 0;
  for (const std::string_view piece : standard::split_fin_messages(text)) {
    const std::size_t at = text.find(piece, from);
    QV_CHECK(at != std::string_view::npos, piece);
    from = at + piece.size();
  }

  // FIN -> XML -> FIN keeps the fields (as the XML form lays them out).
  if (utf8) {
    const std::string xml = standard::write_xml(message);
    const auto back = standard::read_xml(xml);
    QV_CHECK(back.has_value(), back ? xml : back.error() + "\n" + xml);
    QV_CHECK(back->direction == (message.direction == "I" ? "I" : "O"), xml);
    QV_CHECK(back->fields.size() == message.fields.size(), xml);
    for (std::size_t i = 0; i < message.fields.size(); ++i) {
      QV_CHECK(back->fields[i].tag == support::trim(message.fields[i].tag), xml);
      QV_CHECK(back->fields[i].value == xml_normal_value(message.fields[i].value), xml);
    }
  }
  return 0;
}
