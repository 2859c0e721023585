// The engine's answers in their two forms: a compact JSON text writer whose output is byte for
// byte what the value form gives when dumped (keys in byte order, the same escapes and number
// forms), a value writer with the same calls that builds that value form, and the one writer of
// each answer record that has a text path (validation, rendered messages, statement rows,
// batches, generation runs), which writes into either. The text path exists for speed: its
// answers are written straight from the records without a tree.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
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

// The same calls building the value form: objects keep their keys in byte order whatever order
// they come in, so a record writer that is wrong about the order still gives the right value
// and only its text shows the fault; debug builds assert the order here, where the record
// writers are run most.
class ValueWriter {
 public:
  void begin_object() { open(nlohmann::json::object()); }
  void end_object() { stack_.pop_back(); }
  void begin_array() { open(nlohmann::json::array()); }
  void end_array() { stack_.pop_back(); }
  void key(std::string_view key) { key_.assign(key); }
  void plain_key(std::string_view key) { key_.assign(key); }

  void string(std::string_view text) { put(nlohmann::json(std::string(text))); }
  void null() { put(nlohmann::json(nullptr)); }
  void boolean(bool value) { put(nlohmann::json(value)); }
  void unsigned_number(std::uint64_t value) { put(nlohmann::json(value)); }
  void signed_number(std::int64_t value) { put(nlohmann::json(value)); }

  // The value written, once every container is closed.
  nlohmann::json take() { return std::move(root_); }

 private:
  // Places `value` where the next value goes and answers it there.
  nlohmann::json& put(nlohmann::json value);
  void open(nlohmann::json container) { stack_.push_back(&put(std::move(container))); }

  nlohmann::json root_;
  // The open containers, innermost last; each stays in place while one inside it is open.
  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

// ---- Answer records -------------------------------------------------------------------------
// Each is written once, for both writers (Out is JsonWriter or ValueWriter), every object's keys
// in byte order.

template <class Out>
void write_issues(Out& out, std::span<const standard::Issue> issues);
template <class Out>
void write_fin_message(Out& out, const standard::FinMessage& message);
template <class Out>
void write_rendered_message(Out& out, const drafting::RenderedMessage& message);
template <class Out>
void write_statement_row(Out& out, const drafting::StatementRow& row);
template <class Out>
void write_statement_rows(Out& out, std::span<const drafting::StatementRow> rows);
template <class Out>
void write_batch_result(Out& out, const drafting::BatchResult& result);
template <class Out>
void write_generate_result(Out& out, const drafting::GenerateResult& result);

// The validate answer: one {"issues", "message", "text"} element per text, in order, each text
// read and validated as it is written.
template <class Out>
void write_validation(Out& out, std::span<const std::string_view> texts);

}  // namespace quorvane::api
