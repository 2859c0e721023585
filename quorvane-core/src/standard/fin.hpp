// The FIN block form of a message: the record that holds one message as blocks 1 to 5, the
// reader that turns any pasted text into that record (collecting problems, never failing), the
// writer, and the cutting of a text that holds several messages into one text per message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standard/header_fields.hpp"

namespace quorvane::standard {

// One block-4 field: the tag as written between the colons ("20", "28C", "86") and the value,
// whose lines are joined by CR LF without a final line end.
struct FinField {
  std::string tag;
  std::string value;

  bool operator==(const FinField&) const = default;
};

// One message in block form, as read from FIN or XML text or composed by drafting.
struct FinMessage {
  // Header values of blocks 1 and 2 under the header keys ("ApplicationId", "MIRDate", ...); a
  // key is present only when a reader met its slice or a composer set it.
  HeaderFields header;
  // "I" for an input message; writers treat every other text as output.
  std::string direction = "O";
  std::optional<std::string> block3;  // content without "{3:" and its closing brace
  std::vector<FinField> fields;
  std::optional<std::string> block5;  // content without "{5:" and its closing brace
  std::vector<std::string> problems;  // reader problems in the order found

  bool operator==(const FinMessage&) const = default;
};

// Reads one message. Never fails: what it cannot understand becomes a text in `problems`, with
// 1-based character positions counted in code points of the text after its leading byte-order
// marks and surrounding white space are removed. Header slices are byte ranges.
FinMessage read_fin(std::string_view text);

// The block form: blocks 1 and 2, block 3 when present, block 4 with CR LF line ends, block 5
// when present; no line end after the last block. Values are written as they are.
std::string write_fin(const FinMessage& message);

// Where one block-4 field stands in the text write_fin gives: byte offsets and sizes of its tag
// and of its value as written (line ends CR LF).
struct FinFieldSpan {
  std::size_t tag_offset = 0;
  std::size_t tag_size = 0;
  std::size_t value_offset = 0;
  std::size_t value_size = 0;

  bool operator==(const FinFieldSpan&) const = default;
};

// write_fin, with the span of every block-4 field in field order appended to `spans`: a field's
// lines are only known apart from the FIN text by the record it was written from.
std::string write_fin(const FinMessage& message, std::vector<FinFieldSpan>& spans);

// The single messages of a text that may hold several, in order, each a view of its slice of
// `text` (valid while `text` is); empty when the text holds no "{1:". A message runs from its
// "{1:" through its block 4 and, when one follows, its block 5, and on up to the next "{1:"
// when anything but white space stands before it (a cut-off trailer, stray text), so that
// reading the message reports it.
std::vector<std::string_view> split_fin_messages(std::string_view text);

// `text` cut at every CR LF into views of its lines; empty lines are kept, an empty last line
// after a final CR LF too. A text without CR LF is one line.
std::vector<std::string_view> split_crlf_lines(std::string_view text);

}  // namespace quorvane::standard
