// The XML form of a message, in the layout of the older Dastrel tool: header values of blocks 1
// and 2, the direction and the block-4 fields (no block 3, no block 5). Writing lays the
// document out byte for byte as that tool did; reading accepts its documents as people edit
// them (re-indented values, CR LF or LF line ends).
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "standard/fin.hpp"

namespace quorvane::standard {

// The document; never fails. Line ends are LF, indentation is tabs, block 3, block 5 and the
// reader problems are not written.
std::string write_xml(const FinMessage& message);

// Reads a document into a message without problems, blocks 3 and 5. Errors: "XML error at
// byte {}: {}" for a malformed document, "no <message> with blocks found" when neither a header
// value nor a field was read.
std::expected<FinMessage, std::string> read_xml(std::string_view text);

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; quotes stay.
std::string xml_escape(std::string_view text);

// The lines of `text` (cut at LF, a CR before the LF removed, no empty last line after a final
// LF), each without its leading tabs; views into `text`.
std::vector<std::string_view> strip_leading_tabs(std::string_view text);

}  // namespace quorvane::standard
