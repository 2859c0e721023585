// Reading keeps only a stack of open element names and one text buffer: every element's text is
// collected afresh after its start tag and used when it closes, with the parent deciding what it
// means. That keeps the reader indifferent to comments, whitespace and the order of elements.
#include "standard/xml.hpp"

#include <fmt/format.h>

#include "standard/spec.hpp"
#include "support/text.hpp"
#include "support/xml_reader.hpp"

namespace quorvane::standard {

namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// The header field an element of block 1 or 2 carries; none for another element.
const HeaderRow* find_header_element(std::string_view element) {
  for (const HeaderRow& row : kHeaderRows) {
    if (row.xml_element == element) return &row;
  }
  return nullptr;
}

void write_header_line(std::string& out, const FinMessage& message, const HeaderRow& row) {
  const std::string_view value = message.header.value(row.key);
  out.append("\t<").append(row.xml_element).append(">");
  out += xml_escape(value);
  out.append("</").append(row.xml_element).append(">\n");
}

// A value as an editor may have laid it out inside <value>: on lines of its own, indented with
// tabs. The surrounding line feeds and the indentation go; the lines are joined with CR LF.
std::string value_from_text(std::string_view text) {
  const std::string lf = support::crlf_to_lf(text);
  std::string_view inner = lf;
  while (inner.starts_with('\n')) inner.remove_prefix(1);
  while (inner.ends_with('\n')) inner.remove_suffix(1);
  std::string value;
  bool first = true;
  for (const std::string_view line : strip_leading_tabs(inner)) {
    if (!first) value += "\r\n";
    value += line;
    first = false;
  }
  return value;
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::vector<std::string_view> strip_leading_tabs(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line =
        text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    while (line.starts_with('\t')) line.remove_prefix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string write_xml(const FinMessage& message) {
  const bool input = message.direction == "I";
  std::string out(kDeclaration);
  out += "<message>\n<block1>\n";
  for (const HeaderRow& row : kHeaderRows) {
    if (row.block == HeaderBlock::Block1) write_header_line(out, message, row);
  }
  out += "</block1>\n";
  if (input) {
    out += "<block2 type=\"input\">\n";
    for (const HeaderRow& row : kHeaderRows) {
      if (row.input.present) write_header_line(out, message, row);
    }
  } else {
    out += "<block2 type=\"output\">\n";
    for (const HeaderRow& row : kHeaderRows) {
      if (row.block == HeaderBlock::Block2) write_header_line(out, message, row);
    }
  }
  out += "</block2>\n<block4>\n";
  for (const FinField& field : message.fields) {
    out += "\t<tag>\n\t\t<name>";
    out += xml_escape(field.tag);
    out += "</name>\n\t\t<value>";
    out += xml_escape(support::crlf_to_lf(field.value));
    out += "</value>\n\t</tag>\n";
  }
  out += "</block4>\n</message>\n";
  return out;
}

std::expected<FinMessage, std::string> read_xml(std::string_view text) {
  support::XmlPullReader reader(text);
  std::vector<std::string_view> open;
  std::string buffer;
  std::string tag_name;
  std::string tag_value;
  FinMessage message;

  while (true) {
    auto event = reader.next();
    if (!event) {
      return std::unexpected(
          fmt::format("XML error at byte {}: {}", event.error().offset, event.error().description));
    }
    switch (event->kind) {
      case support::XmlEventKind::StartTag:
        if (event->name == "tag") {
          tag_name.clear();
          tag_value.clear();
        } else if (event->name == "block2") {
          for (const support::XmlAttribute& attribute : event->attributes) {
            if (attribute.name == "type" && attribute.raw_value == "input") {
              // Assigned as a character: g++ 12 at -O2 wrongly warns of an overlap when a
              // one-character literal is assigned to a std::string (-Wrestrict, GCC bug 105329).
              message.direction.assign(1, 'I');
            }
          }
        }
        buffer.clear();
        open.push_back(event->name);
        break;
      case support::XmlEventKind::Text:
      case support::XmlEventKind::CData:
        buffer += event->text;
        break;
      case support::XmlEventKind::Reference:
        if (const auto expanded = support::expand_xml_reference(event->name)) buffer += *expanded;
        break;
      case support::XmlEventKind::EndTag: {
        if (open.empty()) break;
        const std::string_view closed = open.back();
        open.pop_back();
        const std::string_view parent = open.empty() ? std::string_view() : open.back();
        if (parent == "block1" || parent == "block2") {
          if (const HeaderRow* row = find_header_element(closed)) {
            message.header.set(row->key, support::trim(buffer));
          }
        } else if (parent == "block4" && closed == "tag") {
          message.fields.push_back({tag_name, tag_value});
        } else if (parent == "tag" && closed == "value") {
          tag_value = value_from_text(buffer);
        } else if (parent == "tag" && closed == "name") {
          tag_name = std::string(support::trim(buffer));
        }
        buffer.clear();
        break;
      }
      case support::XmlEventKind::EndOfDocument:
        if (message.header.empty() && message.fields.empty()) {
          return std::unexpected(std::string("no <message> with blocks found"));
        }
        return message;
      default:
        break;  // empty-element tags, comments, processing instructions, declarations
    }
  }
}

}  // namespace quorvane::standard
