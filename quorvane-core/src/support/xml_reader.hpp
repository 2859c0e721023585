// A small XML pull reader for the message documents the engine opens. It hands out markup as
// written: character data keeps its line ends (the message form depends on CR LF surviving), an
// empty-element tag is an event of its own, and every entity or character reference comes as a
// separate event. It skips a DOCTYPE without expanding anything and never loads anything
// external; only the five predefined entities and character references have a meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::support {

enum class XmlEventKind : std::uint8_t {
  StartTag,               // <name attr="v">
  EndTag,                 // </name>
  EmptyElement,           // <name attr="v"/>
  Text,                   // character data between markup, raw
  CData,                  // <![CDATA[...]]>, `text` is the raw content
  Comment,                // <!--...-->
  ProcessingInstruction,  // <?target data?>
  Declaration,            // <?xml ...?>
  DocType,                // <!DOCTYPE ...>, skipped whole
  Reference,              // &name; or &#...; `name` is the text between "&" and ";"
  EndOfDocument,
};

// An attribute as written: the value between its quotes, nothing unescaped.
struct XmlAttribute {
  std::string_view name;
  std::string_view raw_value;
};

// One event. Views point into the document handed to the reader.
struct XmlEvent {
  XmlEventKind kind = XmlEventKind::EndOfDocument;
  std::size_t offset = 0;  // byte offset of the event's first byte
  std::string_view name;   // element name, PI target or reference name
  std::string_view text;   // character data, CDATA/comment content, PI data
  // Attributes of a start or empty-element tag that parse; malformed ones are left out.
  std::vector<XmlAttribute> attributes;
};

// Why a document was rejected and where (byte offset into the document).
struct XmlError {
  std::size_t offset = 0;
  std::string description;
};

// Reads one document event by event. The document must outlive the reader and its events.
class XmlPullReader {
 public:
  static constexpr std::size_t kDefaultMaxDepth = 256;

  explicit XmlPullReader(std::string_view document, std::size_t max_depth = kDefaultMaxDepth);

  // The next event; EndOfDocument once the text is used up (and again on every later call). An
  // error leaves the reader at the error: calling again repeats it.
  std::expected<XmlEvent, XmlError> next();

 private:
  std::expected<XmlEvent, XmlError> fail(std::size_t offset, std::string description);
  std::expected<XmlEvent, XmlError> read_markup();
  std::expected<XmlEvent, XmlError> read_tag();
  std::expected<XmlEvent, XmlError> read_end_tag();
  std::expected<XmlEvent, XmlError> read_bang();
  std::expected<XmlEvent, XmlError> read_question();
  std::expected<XmlEvent, XmlError> read_reference();

  std::string_view doc_;
  std::size_t pos_ = 0;
  std::size_t max_depth_;
  std::vector<std::string_view> open_;  // names of the open elements, innermost last
  std::optional<XmlError> error_;
};

// The text a reference stands for: "lt", "gt", "amp", "quot", "apos", and "#N" or "#xH" naming
// a character XML allows (CR and LF included). Any other name, and a number that names no
// allowed character, stands for nothing.
std::optional<std::string> expand_xml_reference(std::string_view name);

}  // namespace quorvane::support
