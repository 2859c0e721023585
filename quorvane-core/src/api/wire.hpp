// The engine's answers as JSON text: a compact writer whose output is byte for byte what the
// value form gives when dumped (keys in byte order, the same escapes and number forms), and the
// text forms of the answer records that grow with the work (validation, rendered messages,
// statement rows), written straight from the records without a tree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/batch.hpp"
#include "drafting/generate.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"

namespace quorvane::api {

// Compact JSON text appended to a string the caller owns. Keys are written in the order given:
// a caller writes an object's keys in byte order, as the value form keeps them. A string that
// is not UTF-8 is written as it stands but marks the text invalid: the value form refuses such a
// string with its own error, so the caller answers through that form instead.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // An object member's key; its value follows.
  void key(std::string_view key);
  // A key that needs no escapes (the records' own member names), copied as it stands.
  void plain_key(std::string_view key);

  void string(std::string_view text);
  void null();
  void boolean(bool value);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);

  // Whether every string written so far was UTF-8.
  bool valid() const { return valid_; }

 private:
  void separate() {
    if (need_comma_) out_ += ',';
  }
  void open(char bracket);
  void close(char bracket);
  void escaped(std::string_view text);

  std::string& out_;
  bool need_comma_ = false;
  bool valid_ = true;
};

// Makes the `size` bytes at `begin`, which are about to be written, ready in one step: a large
// range is asked for in huge pages and faulted in at once. A fresh page costs a fault on first
// touch, and where memory is itself mapped lazily (a virtual machine whose host backs its memory
// on demand) faulting tens of megabytes a page at a time costs several times the work done on
// them; in one step and in huge pages it costs a small part of it.
void prepare_memory(char* begin, std::size_t size);

// Reserves room for `size` more bytes of a text that is about to be written, made ready as
// prepare_memory does.
void reserve_text(std::string& text, std::size_t size);

// The first position at or after `from` whose byte a JSON string cannot hold as it stands: a
// control byte, a quote or a backslash, and with `stop_at_non_ascii` any byte of 0x80 or more;
// text.size() when there is none.
std::size_t plain_text_end(std::string_view text, std::size_t from, bool stop_at_non_ascii);

// ---- Answer records -------------------------------------------------------------------------

void write_issues(JsonWriter& out, std::span<const standard::Issue> issues);
void write_fin_message(JsonWriter& out, const standard::FinMessage& message);
void write_rendered_message(JsonWriter& out, const drafting::RenderedMessage& message);
void write_statement_rows(JsonWriter& out, std::span<const drafting::StatementRow> rows);
void write_batch_result(JsonWriter& out, const drafting::BatchResult& result);
void write_generate_result(JsonWriter& out, const drafting::GenerateResult& result);

// The validate answer: one {"issues", "message", "text"} element per text, in order.
void write_validation(JsonWriter& out, std::span<const std::string_view> texts);

}  // namespace quorvane::api
