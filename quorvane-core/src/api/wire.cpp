// The text writer follows the value form's dump exactly: "\b \t \n \f \r \" \\" as short
// escapes, other control bytes as \u00xx in lower-case hex, everything else (DEL and all of
// UTF-8 included) as it stands. The record writers list each object's keys in byte order by
// hand; the value writer checks that order in debug builds and the tests compare the two forms.
#include "api/wire.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "drafting/batch.hpp"
#include "standard/message_types.hpp"
#include "standard/validate.hpp"
#include "support/date.hpp"
#include "support/text.hpp"

namespace quorvane::api {

namespace {

// Twenty-four bytes hold any 64-bit integer in decimal, which is at most 20 characters with the
// sign, so to_chars always has room. Its ptr marks the end of the digits; for example, 42 appends
// "42".
template <class Number>
void append_number(std::string& out, Number value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

// separate() puts a comma before this container if a sibling came first. Clearing need_comma_
// afterwards keeps the first child from getting one.
void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  need_comma_ = false;
}

// A closed container counts as a finished value, so the sibling after it is preceded by a comma.
void JsonWriter::close(char bracket) {
  out_ += bracket;
  need_comma_ = true;
}

// The key goes through the full escaping path. Clearing need_comma_ stops a comma from being
// written between the colon and the value.
void JsonWriter::key(std::string_view key) {
  separate();
  escaped(key);
  out_ += ':';
  need_comma_ = false;
}

// Skips escaping, so it suits only keys that need none, such as the literal keys of the record
// writers. It reserves the key plus four bytes (comma, two quotes, colon), and
// resize_and_overwrite trims to what was written. For example, "fin" after a sibling writes
// `,"fin":` (7 bytes); as the first member it writes 6.
void JsonWriter::plain_key(std::string_view key) {
  const std::size_t start = out_.size();
  const bool comma = need_comma_;
  out_.resize_and_overwrite(start + key.size() + 4, [&](char* data, std::size_t) {
    char* at = data + start;
    if (comma) *at++ = ',';
    *at++ = '"';
    std::memcpy(at, key.data(), key.size());
    at += key.size();
    *at++ = '"';
    *at++ = ':';
    return static_cast<std::size_t>(at - data);
  });
  need_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  separate();
  escaped(text);
  need_comma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  need_comma_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  need_comma_ = true;
}

// A number finishes a value, so the next sibling is preceded by a comma.
void JsonWriter::unsigned_number(std::uint64_t value) {
  separate();
  append_number(out_, value);
  need_comma_ = true;
}

void JsonWriter::signed_number(std::int64_t value) {
  separate();
  append_number(out_, value);
  need_comma_ = true;
}

namespace {

// The short escapes; 0 where a control byte takes the \u00xx form.
constexpr std::array<char, 0x60> kShortEscape = [] {
  // The table runs to 0x5F, which covers the backslash at 0x5C, the highest byte that has a short
  // escape.
  std::array<char, 0x60> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  return table;
}();

// The exact size of `text` written as a JSON string, quotes included.
std::size_t escaped_size(std::string_view text) {
  std::size_t size = text.size() + 2;
  for (std::size_t i = support::json_plain_end(text, 0, false); i < text.size();
       i = support::json_plain_end(text, i + 1, false)) {
    size += kShortEscape[static_cast<unsigned char>(text[i])] != 0 ? 1 : 5;
  }
  return size;
}

}  // namespace

void JsonWriter::escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Written in place, without a call per escape (a message has one for each CR and LF). The
  // worst case, six bytes for each one, is used where that room is there already; otherwise
  // the exact size is counted first, so that a long text never makes the answer reserve several
  // times its size.
  const std::size_t start = out_.size();
  const std::size_t bound = 6 * text.size() + 2;
  // When the spare capacity already covers the bound, the counting pass is skipped. Otherwise the
  // exact size is counted, so the string grows only by what will be written.
  const std::size_t room = out_.capacity() - start >= bound ? bound : escaped_size(text);
  out_.resize_and_overwrite(start + room, [&](char* data, std::size_t) {
    char* at = data + start;
    *at++ = '"';
    std::size_t i = 0;
    for (;;) {
      // json_copy_plain copies a run of bytes that need no escaping and returns where it stopped.
      // The branches below handle the byte at that stop.
      const std::size_t stop = support::json_copy_plain(text, i, true, at);
      at += stop - i;
      i = stop;
      if (i == text.size()) break;
      const auto c = static_cast<unsigned char>(text[i]);
      // A valid multi-byte UTF-8 sequence is copied whole. An invalid lead byte is copied alone
      // and clears valid_, and the scan goes on at the next byte, so the whole text is still
      // written.
      if (c >= 0x80) {
        const support::DecodedChar decoded = support::decode_at(text, i);
        std::size_t length = decoded.length;
        if (!decoded.valid) {
          valid_ = false;
          length = 1;
        }
        std::memcpy(at, text.data() + i, length);
        at += length;
        i += length;
        continue;
      }
      *at++ = '\\';
      if (const char short_form = kShortEscape[c]; short_form != 0) {
        *at++ = short_form;
      } else {
        std::memcpy(at, "u00", 3);
        at[3] = kHex[c >> 4];
        at[4] = kHex[c & 0xF];
        at += 5;
      }
      ++i;
    }
    *at++ = '"';
    // The returned length becomes the string's size, which trims any room left over from the
    // six-byte bound.
    return static_cast<std::size_t>(at - data);
  });
}

// With nothing open, the value becomes the root. In an array it is appended. In an object it is
// stored under key_. Hinting at the end makes each insert cheap because keys arrive in byte order,
// which the assert checks in debug builds. The returned reference points at the stored element.
nlohmann::json& ValueWriter::put(nlohmann::json value) {
  if (stack_.empty()) {
    root_ = std::move(value);
    return root_;
  }
  nlohmann::json& container = *stack_.back();
  if (container.is_array()) {
    auto& elements = container.get_ref<nlohmann::json::array_t&>();
    elements.push_back(std::move(value));
    return elements.back();
  }
  auto& members = container.get_ref<nlohmann::json::object_t&>();
  assert((members.empty() || members.rbegin()->first < key_) && "keys out of byte order");
  return members.emplace_hint(members.end(), std::move(key_), std::move(value))->second;
}

// ---- Answer records ---------------------------------------------------------------------------

namespace {

// A decimal is written as a string, so its exact digits survive rather than going through a
// double.
template <class Out>
void write_decimal(Out& out, const support::Decimal& value) {
  out.string(value.to_string());
}

template <class Out>
void write_strings(Out& out, std::span<const std::string> texts) {
  out.begin_array();
  for (const std::string& text : texts) out.string(text);
  out.end_array();
}

// std::map iterates in key order, which keeps the value writer's order assert satisfied. These
// keys come from data, so they go through key() and are escaped.
template <class Out>
void write_string_map(Out& out, const std::map<std::string, std::string>& map) {
  out.begin_object();
  for (const auto& [key, value] : map) {
    out.key(key);
    out.string(value);
  }
  out.end_object();
}

// An absent text is written as null, so its key still appears.
template <class Out>
void write_optional(Out& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

}  // namespace

// "code" and "component" are left out when empty, while "field" is always present and null when
// unset. The keys follow byte order: code, component, field, message, severity, tag.
template <class Out>
void write_issues(Out& out, std::span<const standard::Issue> issues) {
  out.begin_array();
  for (const standard::Issue& issue : issues) {
    out.begin_object();
    if (!issue.code.empty()) {
      out.plain_key("code");
      out.string(issue.code);
    }
    if (!issue.component.empty()) {
      out.plain_key("component");
      out.string(issue.component);
    }
    out.plain_key("field");
    if (issue.field) {
      out.unsigned_number(*issue.field);
    } else {
      out.null();
    }
    out.plain_key("message");
    out.string(issue.message);
    out.plain_key("severity");
    out.string(standard::severity_name(issue.severity));
    out.plain_key("tag");
    out.string(issue.tag);
    out.end_object();
  }
  out.end_array();
}

template <class Out>
void write_fin_message(Out& out, const standard::FinMessage& message) {
  out.begin_object();
  out.plain_key("block3");
  write_optional(out, message.block3);
  out.plain_key("block5");
  write_optional(out, message.block5);
  out.plain_key("direction");
  out.string(message.direction);
  out.plain_key("fields");
  out.begin_array();
  for (const standard::FinField& field : message.fields) {
    out.begin_object();
    out.plain_key("tag");
    out.string(field.tag);
    out.plain_key("value");
    out.string(field.value);
    out.end_object();
  }
  out.end_array();
  out.plain_key("header");
  out.begin_object();
  // Header keys come from data, so key() escapes them. The map's order keeps them sorted.
  for (const auto& [key, value] : message.header) {
    out.key(key);
    out.string(value);
  }
  out.end_object();
  if (!message.problems.empty()) {
    out.plain_key("problems");
    write_strings(out, message.problems);
  }
  out.end_object();
}

namespace {

// Each block-4 field: "line" (the statement line of an 86 that belongs to one), "occurrence"
// (null for a field the type does not know), "tag" and "text" as written in `fin`.
template <class Out>
void write_rendered_fields(Out& out, const drafting::RenderedMessage& message) {
  // Tag and text are cut from the rendered fin by each field's span offsets, so they are exactly
  // the bytes written there.
  const std::string_view fin = message.fin;
  out.begin_array();
  for (const drafting::RenderedField& field : message.fields) {
    out.begin_object();
    // "line" appears only for an 86 field that has a place, and carries the same occurrence number
    // as "occurrence".
    if (field.place && field.place->tag == standard::Tag::T61_86) {
      out.plain_key("line");
      out.unsigned_number(field.place->occurrence);
    }
    out.plain_key("occurrence");
    if (field.place) {
      out.unsigned_number(field.place->occurrence);
    } else {
      out.null();
    }
    out.plain_key("tag");
    out.string(fin.substr(field.span.tag_offset, field.span.tag_size));
    out.plain_key("text");
    out.string(fin.substr(field.span.value_offset, field.span.value_size));
    out.end_object();
  }
  out.end_array();
}

}  // namespace

template <class Out>
void write_rendered_message(Out& out, const drafting::RenderedMessage& message) {
  out.begin_object();
  // "computed" is left out when empty, as the value form documents.
  if (!message.computed.empty()) {
    out.plain_key("computed");
    write_strings(out, message.computed);
  }
  out.plain_key("errors");
  write_string_map(out, message.errors);
  out.plain_key("fields");
  write_rendered_fields(out, message);
  out.plain_key("fin");
  out.string(message.fin);
  out.plain_key("issues");
  write_issues(out, message.issues);
  out.plain_key("values");
  write_string_map(out, message.values);
  out.end_object();
}

template <class Out>
void write_statement_row(Out& out, const drafting::StatementRow& row) {
  out.begin_object();
  out.plain_key("amount");
  write_decimal(out, row.amount);
  out.plain_key("closingAvailable");
  write_decimal(out, row.closing_available);
  out.plain_key("closingLedger");
  write_decimal(out, row.closing_ledger);
  out.plain_key("date");
  out.string(support::format_iso_date(row.date));
  out.plain_key("forward");
  out.begin_array();
  for (const support::Decimal& value : row.forward) write_decimal(out, value);
  out.end_array();
  out.plain_key("id");
  out.unsigned_number(row.id);
  out.plain_key("initial");
  out.boolean(row.initial);
  out.plain_key("items");
  out.begin_array();
  for (const std::uint64_t item : row.items) out.unsigned_number(item);
  out.end_array();
  out.plain_key("latestAvailable");
  write_decimal(out, row.latest_available);
  out.plain_key("latestLedger");
  write_decimal(out, row.latest_ledger);
  out.plain_key("mt");
  out.string(standard::message_type_name(row.mt));
  out.plain_key("openingDate");
  out.string(support::format_iso_date(row.opening_date));
  out.plain_key("openingLedger");
  write_decimal(out, row.opening_ledger);
  // "problems" sits between "openingLedger" and "sequenceNumber" to keep the byte order, and is
  // left out when empty.
  if (!row.problems.empty()) {
    out.plain_key("problems");
    write_strings(out, row.problems);
  }
  out.plain_key("sequenceNumber");
  out.unsigned_number(row.sequence_number);
  out.plain_key("statementNumber");
  out.unsigned_number(row.statement_number);
  out.plain_key("template");
  out.string(row.template_name);
  out.plain_key("uncleared");
  write_decimal(out, row.uncleared);
  out.plain_key("unreported");
  out.boolean(row.unreported);
  out.end_object();
}

template <class Out>
void write_statement_rows(Out& out, std::span<const drafting::StatementRow> rows) {
  out.begin_array();
  for (const drafting::StatementRow& row : rows) write_statement_row(out, row);
  out.end_array();
}

template <class Out>
void write_batch_result(Out& out, const drafting::BatchResult& result) {
  out.begin_object();
  out.plain_key("messages");
  out.begin_array();
  for (const drafting::BatchMessage& message : result.messages) {
    out.begin_object();
    out.plain_key("errors");
    out.unsigned_number(message.errors);
    out.plain_key("fin");
    out.string(message.fin);
    out.plain_key("name");
    out.string(message.name);
    out.end_object();
  }
  out.end_array();
  out.plain_key("notes");
  write_strings(out, result.notes);
  out.end_object();
}

template <class Out>
void write_generate_result(Out& out, const drafting::GenerateResult& result) {
  out.begin_object();
  out.plain_key("messages");
  out.begin_array();
  for (const workspace::Generated& generated : result.messages) {
    out.begin_object();
    out.plain_key("account");
    out.string(generated.account);
    out.plain_key("date");
    out.string(support::format_iso_date(generated.date));
    out.plain_key("environment");
    out.string(generated.environment);
    out.plain_key("fin");
    out.string(generated.fin);
    out.plain_key("id");
    out.unsigned_number(generated.id);
    out.plain_key("issues");
    write_issues(out, generated.issues);
    out.plain_key("mt");
    out.string(standard::message_type_name(generated.mt));
    out.plain_key("path");
    out.string(generated.path);
    out.plain_key("template");
    out.string(generated.template_name);
    out.plain_key("user");
    out.string(generated.user);
    out.end_object();
  }
  out.end_array();
  out.plain_key("notes");
  write_strings(out, result.notes);
  out.end_object();
}

template <class Out>
void write_validation(Out& out, std::span<const std::string_view> texts) {
  out.begin_array();
  for (const std::string_view text : texts) {
    // Each text is read once, and that one parse feeds both the validation issues and the written
    // message. The original text follows them under "text".
    const standard::FinMessage message = standard::read_fin(text);
    out.begin_object();
    out.plain_key("issues");
    write_issues(out, standard::validate_message(message));
    out.plain_key("message");
    write_fin_message(out, message);
    out.plain_key("text");
    out.string(text);
    out.end_object();
  }
  out.end_array();
}

// These explicit instantiations for both writers let the template definitions stay in this file. A
// new answer writer must be added to this list to link from elsewhere.
#define QUORVANE_ANSWER_WRITERS(Out)                                                 \
  template void write_issues(Out&, std::span<const standard::Issue>);                \
  template void write_fin_message(Out&, const standard::FinMessage&);                \
  template void write_rendered_message(Out&, const drafting::RenderedMessage&);      \
  template void write_statement_row(Out&, const drafting::StatementRow&);            \
  template void write_statement_rows(Out&, std::span<const drafting::StatementRow>); \
  template void write_batch_result(Out&, const drafting::BatchResult&);              \
  template void write_generate_result(Out&, const drafting::GenerateResult&);        \
  template void write_validation(Out&, std::span<const std::string_view>);

QUORVANE_ANSWER_WRITERS(JsonWriter)
QUORVANE_ANSWER_WRITERS(ValueWriter)

#undef QUORVANE_ANSWER_WRITERS

}  // namespace quorvane::api
