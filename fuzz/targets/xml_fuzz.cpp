// XML text -> read_xml. A document is either refused with "XML error at byte {}: {}" (the byte
// inside the document) or the one other text the reader has, or it is read; a message that was
// read writes a document that reads back to the same document (the written form is the fixed
// point), and the message validates and writes as FIN without trouble.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "standard/xml.hpp"
#include "workspace/standard_values.hpp"

using namespace quorvane;

namespace {

// The reading rule of a value is the layout the XML form has always had (fuzz/findings/README.md):
// a CR right before a line's CR LF is dropped with the line end ("xml-carriage-returns-before-
// line-end"), and tabs after the last line feed stay as a final empty line ("xml-indented-value-
// end"). Such values are no fixed point of writing and reading, so they are not compared.
bool has_known_value_fault(const standard::FinMessage& message) {
  for (const standard::FinField& field : message.fields) {
    const std::string& value = field.value;
    if (value.find("\r\r\n") != std::string::npos || value.starts_with("\r\n") ||
        value.ends_with("\r\n")) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool utf8 = fuzz::is_valid_utf8(text);

  const auto message = standard::read_xml(text);
  if (!message) {
    const std::string& error = message.error();
    fuzz::check_error_text(error, utf8);
    if (error.starts_with("XML error at byte ")) {
      const std::size_t offset = std::stoull(error.substr(18));
      QV_CHECK(offset <= text.size(), error);
    } else {
      QV_CHECK(error == "no <message> with blocks found", error);
    }
    return 0;
  }
  QV_CHECK(message->problems.empty(), message->problems.front());
  QV_CHECK(!message->block3 && !message->block5, std::string(text));

  const std::string written = standard::write_xml(*message);
  const auto back = standard::read_xml(written);
  QV_CHECK(back.has_value(), back ? written : back.error() + "\n" + written);
  if (!has_known_value_fault(*message)) {
    QV_CHECK(standard::write_xml(*back) == written, written);
    QV_CHECK(back->fields == message->fields, written);
  }

  const std::vector<standard::Issue> issues = standard::validate_message(*message);
  for (const standard::Issue& issue : issues) fuzz::check_error_text(issue.message, utf8);
  if (utf8) fuzz::check_json_answer(standard::issues_to_value(issues));
  (void)standard::write_fin(*message);
  return 0;
}
