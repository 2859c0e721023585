// The reader walks the document once, byte by byte, and never copies it: every event is a view
// into the text. Well-formedness is checked only as far as reading needs it (tags close in
// order, markup is terminated, nesting stays within the bound); attributes are parsed leniently
// because the only one the engine reads is a plain word.
#include "support/xml_reader.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace quorvane::support {

namespace {

// Only space, tab, CR and LF count as separators between names and attributes; any other byte,
// non-ASCII white space included, is not skipped as space.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Works byte by byte: every byte of a multi-byte UTF-8 character is 0x80 or more, so a non-ASCII
// name is crossed whole without decoding, and its bytes are not checked for validity here.
bool is_name_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;  // any non-ASCII character may appear in a name
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.';
}

// A name may start with a letter, "_", ":" or a non-ASCII byte; digits, "-" and "." may only
// follow. So "<1a>" is refused as a malformed start tag.
bool is_name_start(char c) {
  return is_name_char(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// The ranges of characters XML allows: controls other than tab, LF and CR, the surrogates, and
// U+FFFE and U+FFFF are out, so "&#0;" or "&#xD800;" expands to nothing.
bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Digits of a character reference; none for an empty or malformed number or one past U+10FFFF.
std::optional<char32_t> parse_code_point(std::string_view digits, unsigned base) {
  // "&#;" and "&#x;" arrive here with no digits.
  if (digits.empty()) return std::nullopt;
  char32_t value = 0;
  for (const char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Checked after every digit, so the value is at most 0x10FFFF before it is multiplied and
    // cannot wrap char32_t. For "x110000" the value is 0x11000 after five digits and 0x110000
    // after the sixth, which is refused. Leading zeros are harmless: "x0000041" gives U+0041.
    value = value * base + digit;
    if (value > 0x10FFFF) return std::nullopt;
  }
  return value;
}

}  // namespace

// Names are compared case-sensitively, so "LT" stands for nothing. Only a lower-case "x" marks
// hex: "#X41" is read as decimal and fails on the "X", while "#65" and "#x41" both give "A".
std::optional<std::string> expand_xml_reference(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (!name.starts_with('#')) return std::nullopt;
  name.remove_prefix(1);
  const bool hex = name.starts_with('x');
  if (hex) name.remove_prefix(1);
  const auto code_point = parse_code_point(name, hex ? 16 : 10);
  if (!code_point || !is_xml_char(*code_point)) return std::nullopt;
  std::string out;
  append_utf8(out, *code_point);
  return out;
}

XmlPullReader::XmlPullReader(std::string_view document, std::size_t max_depth)
    : doc_(document), max_depth_(max_depth) {
  // A UTF-8 byte order mark is passed over, so the first event's offset is 3; every offset still
  // counts from the start of the whole document.
  if (doc_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// The error is kept as well as returned, which is what makes every later call to next() return the
// same error.
std::expected<XmlEvent, XmlError> XmlPullReader::fail(std::size_t offset, std::string description) {
  error_ = XmlError{offset, std::move(description)};
  return std::unexpected(*error_);
}

std::expected<XmlEvent, XmlError> XmlPullReader::next() {
  if (error_) return std::unexpected(*error_);
  // Running out of text with elements still open is an error at the end offset that names the
  // innermost one.
  if (pos_ >= doc_.size()) {
    if (!open_.empty()) {
      return fail(doc_.size(), fmt::format("element <{}> is not closed", open_.back()));
    }
    return XmlEvent{.kind = XmlEventKind::EndOfDocument, .offset = doc_.size()};
  }
  if (doc_[pos_] == '<') return read_markup();
  if (doc_[pos_] == '&') return read_reference();
  const std::size_t start = pos_;
  // Character data runs to the next "<" or "&"; ">" and "]]>" inside it are not checked, and CR LF
  // pairs are handed out unchanged.
  const std::size_t end = doc_.find_first_of("<&", start);
  pos_ = end == std::string_view::npos ? doc_.size() : end;
  return XmlEvent{
      .kind = XmlEventKind::Text, .offset = start, .text = doc_.substr(start, pos_ - start)};
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_markup() {
  // A "<" as the document's last byte.
  if (pos_ + 1 >= doc_.size()) return fail(pos_, "markup is not closed");
  // The byte after "<" picks the reader; anything else, white space included, goes to read_tag,
  // which refuses a byte that cannot start a name.
  switch (doc_[pos_ + 1]) {
    case '/':
      return read_end_tag();
    case '!':
      return read_bang();
    case '?':
      return read_question();
    default:
      return read_tag();
  }
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_tag() {
  const std::size_t start = pos_;
  std::size_t i = start + 1;
  // Reading doc_[i] is in range because read_markup has already checked that a byte follows "<".
  if (!is_name_start(doc_[i])) return fail(start, "malformed start tag");
  while (i < doc_.size() && is_name_char(doc_[i])) ++i;
  XmlEvent event{.kind = XmlEventKind::StartTag, .offset = start};
  event.name = doc_.substr(start + 1, i - start - 1);
  // The name must end at space, ">" or "/", so "<a=1>" fails here; at the end of the text the loop
  // below reports the unclosed tag.
  if (i < doc_.size() && !is_ascii_space(doc_[i]) && doc_[i] != '>' && doc_[i] != '/') {
    return fail(i, fmt::format("unexpected character in tag <{}>", event.name));
  }

  // Attributes up to ">" or "/>"; quoted values may hold either.
  while (true) {
    while (i < doc_.size() && is_ascii_space(doc_[i])) ++i;
    if (i >= doc_.size()) return fail(start, fmt::format("tag <{}> is not closed", event.name));
    const char c = doc_[i];
    if (c == '>') {
      ++i;
      break;
    }
    // A "/" not followed by ">" is not an end marker: it falls through as a stray character, so
    // "<a / >" is a StartTag, not an EmptyElement.
    if (c == '/' && i + 1 < doc_.size() && doc_[i + 1] == '>') {
      event.kind = XmlEventKind::EmptyElement;
      i += 2;
      break;
    }
    if (c == '<') return fail(i, fmt::format("unexpected \"<\" in tag <{}>", event.name));
    // A quoted literal with no name before it is skipped whole, so a ">" inside it does not end
    // the tag.
    if (c == '"' || c == '\'') {
      const std::size_t close = doc_.find(c, i + 1);
      if (close == std::string_view::npos) {
        return fail(start, fmt::format("tag <{}> is not closed", event.name));
      }
      i = close + 1;
      continue;
    }
    if (!is_name_char(c)) {
      ++i;  // stray character: not an attribute, skipped
      continue;
    }
    const std::size_t name_start = i;
    while (i < doc_.size() && is_name_char(doc_[i])) ++i;
    const std::string_view attribute_name = doc_.substr(name_start, i - name_start);
    std::size_t j = i;
    while (j < doc_.size() && is_ascii_space(doc_[j])) ++j;
    // Nothing is recorded for a name without "=", and scanning resumes right after the name.
    if (j >= doc_.size() || doc_[j] != '=') continue;  // a name without a value
    ++j;
    while (j < doc_.size() && is_ascii_space(doc_[j])) ++j;
    if (j >= doc_.size()) return fail(start, fmt::format("tag <{}> is not closed", event.name));
    const char quote = doc_[j];
    if (quote != '"' && quote != '\'') {
      // The unquoted value's characters are then read as names without values and dropped.
      i = j;  // an unquoted value: left for the loop to skip
      continue;
    }
    const std::size_t close = doc_.find(quote, j + 1);
    if (close == std::string_view::npos) {
      return fail(start, fmt::format("tag <{}> is not closed", event.name));
    }
    // The name loop accepts any name character first, so a name starting with a digit, "-" or "."
    // is parsed past but not recorded. Repeated names are all kept, in order.
    if (is_name_start(attribute_name.front())) {
      event.attributes.push_back({attribute_name, doc_.substr(j + 1, close - j - 1)});
    }
    i = close + 1;
  }

  // Only start tags count toward the depth, since an empty element closes itself; with the default
  // 256, the 257th nested open element fails.
  if (event.kind == XmlEventKind::StartTag) {
    if (open_.size() >= max_depth_) {
      return fail(start, fmt::format("elements are nested deeper than {}", max_depth_));
    }
    open_.push_back(event.name);
  }
  // pos_ moves only on success, so a failure leaves the reader at the tag's start.
  pos_ = i;
  return event;
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_end_tag() {
  const std::size_t start = pos_;
  std::size_t i = start + 2;
  const std::size_t name_start = i;
  if (i >= doc_.size() || !is_name_start(doc_[i])) return fail(start, "malformed end tag");
  while (i < doc_.size() && is_name_char(doc_[i])) ++i;
  const std::string_view name = doc_.substr(name_start, i - name_start);
  while (i < doc_.size() && is_ascii_space(doc_[i])) ++i;
  if (i >= doc_.size() || doc_[i] != '>') {
    return fail(start, fmt::format("end tag </{}> is not closed", name));
  }
  if (open_.empty()) return fail(start, fmt::format("end tag </{}> has no start tag", name));
  // Names are matched byte for byte against the innermost open element.
  if (open_.back() != name) {
    return fail(start,
                fmt::format("end tag </{}> does not match start tag <{}>", name, open_.back()));
  }
  open_.pop_back();
  pos_ = i + 1;
  return XmlEvent{.kind = XmlEventKind::EndTag, .offset = start, .name = name};
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_bang() {
  const std::size_t start = pos_;
  const std::string_view rest = doc_.substr(start);
  if (rest.starts_with("<!--")) {
    // The content excludes "<!--" and "-->"; a "--" inside it is not checked.
    const std::size_t close = doc_.find("-->", start + 4);
    if (close == std::string_view::npos) return fail(start, "comment is not closed");
    pos_ = close + 3;
    return XmlEvent{.kind = XmlEventKind::Comment,
                    .offset = start,
                    .text = doc_.substr(start + 4, close - start - 4)};
  }
  if (rest.starts_with("<![CDATA[")) {
    const std::size_t close = doc_.find("]]>", start + 9);
    if (close == std::string_view::npos) return fail(start, "CDATA section is not closed");
    pos_ = close + 3;
    return XmlEvent{.kind = XmlEventKind::CData,
                    .offset = start,
                    .text = doc_.substr(start + 9, close - start - 9)};
  }
  // Any other "<!" form, such as "<!ELEMENT" outside a DOCTYPE, is refused.
  if (!rest.starts_with("<!DOCTYPE")) return fail(start, "malformed markup after \"<!\"");

  // Skip to the ">" that ends the declaration: quoted literals, comments and processing
  // instructions in the internal subset may hold ">" or brackets of their own.
  std::size_t i = start + 9;
  // Counts the open "[" of the internal subset; ">" ends the declaration only at depth 0. In
  // <!DOCTYPE a [<!ENTITY x ">">]> the quoted ">" is jumped over, the entity's own ">" is at depth
  // 1, and only the last ">" ends it.
  std::size_t depth = 0;
  while (i < doc_.size()) {
    const char c = doc_[i];
    std::size_t skip_to = std::string_view::npos;
    if (c == '"' || c == '\'') {
      skip_to = doc_.find(c, i + 1);
      // An unclosed quote, comment or instruction ends the loop and falls to the error below.
      if (skip_to == std::string_view::npos) break;
      i = skip_to + 1;
    } else if (depth > 0 && doc_.substr(i).starts_with("<!--")) {
      skip_to = doc_.find("-->", i + 4);
      if (skip_to == std::string_view::npos) break;
      i = skip_to + 3;
    } else if (depth > 0 && doc_.substr(i).starts_with("<?")) {
      skip_to = doc_.find("?>", i + 2);
      if (skip_to == std::string_view::npos) break;
      i = skip_to + 2;
    } else if (c == '[') {
      ++depth;
      ++i;
    } else if (c == ']') {
      // A stray "]" at depth 0 leaves the depth at zero instead of wrapping it.
      if (depth > 0) --depth;
      ++i;
    } else if (c == '>' && depth == 0) {
      pos_ = i + 1;
      // The text is everything after "<!DOCTYPE", left unparsed.
      return XmlEvent{.kind = XmlEventKind::DocType,
                      .offset = start,
                      .text = doc_.substr(start + 9, i - start - 9)};
    } else {
      ++i;
    }
  }
  return fail(start, "document type declaration is not closed");
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_question() {
  const std::size_t start = pos_;
  std::size_t i = start + 2;
  if (i >= doc_.size() || !is_name_start(doc_[i])) {
    return fail(start, "malformed processing instruction");
  }
  while (i < doc_.size() && is_name_char(doc_[i])) ++i;
  const std::string_view target = doc_.substr(start + 2, i - start - 2);
  // The search starts after the target, so "<?xml?>" has empty data.
  const std::size_t close = doc_.find("?>", i);
  if (close == std::string_view::npos) {
    return fail(start, "processing instruction is not closed");
  }
  pos_ = close + 2;
  return XmlEvent{
      .kind = target == "xml" ? XmlEventKind::Declaration : XmlEventKind::ProcessingInstruction,
      .offset = start,
      .name = target,
      .text = trim(doc_.substr(i, close - i))};
}

std::expected<XmlEvent, XmlError> XmlPullReader::read_reference() {
  const std::size_t start = pos_;
  std::size_t i = start + 1;
  // The name stops at ";", "<", "&" or white space, so "&amp x;" is refused. The name itself is
  // not checked: "&foo;" and "&;" come back as references, and expand_xml_reference decides what
  // they mean.
  while (i < doc_.size() && doc_[i] != ';' && doc_[i] != '<' && doc_[i] != '&' &&
         !is_ascii_space(doc_[i])) {
    ++i;
  }
  if (i >= doc_.size() || doc_[i] != ';') {
    return fail(start, "reference is not closed with \";\"");
  }
  pos_ = i + 1;
  return XmlEvent{.kind = XmlEventKind::Reference,
                  .offset = start,
                  .name = doc_.substr(start + 1, i - start - 1)};
}

}  // namespace quorvane::support
