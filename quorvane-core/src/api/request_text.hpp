// Reading a command's arguments straight from the request text. A text read here must give
// exactly the records the value form would give after the request is parsed into a tree, so this
// reader vouches only for what it can read the same way: any doubt (a syntax error, a key given
// twice, text that is not UTF-8, a number the tree would classify or refuse differently, any
// value its reader refuses) answers "not read", and the caller then takes the value path, which
// gives the exact error text. Nothing here ever produces an error text of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/json_text.hpp"

namespace quorvane::workspace {

// null gives none; any other value is read as T (the value form's rule for optional members).
template <class T>
Read<void> read_text(JsonTextReader& in, std::optional<T>& out) {
  if (in.peek_ws() == 'n') {
    in.eat();
    out.reset();
    return in.parse_ident("ull");
  }
  T item{};
  if (!read_text(in, item)) return stopped();
  out = std::move(item);
  return {};
}

}  // namespace quorvane::workspace

namespace quorvane::api {

// One member of an object as written: its key (without quotes) and its value's text.
struct TextMember {
  std::string_view key;
  std::string_view value;
};

// The members of the object that is the whole of `text` (white space around it allowed), in
// text order. None unless every key is plain (no escapes), no key repeats and, with
// `check_values`, the text is plain_json_text. The values themselves are only delimited here;
// their readers check them.
std::optional<std::vector<TextMember>> scan_object_members(std::string_view text,
                                                           bool check_values);

// Whether nothing in `text` is one of the few things the tree's parser reads differently from
// the text reader: bytes that are not UTF-8, and numbers with an exponent or of some 300 bytes
// (a number too large for a double is a parse error there, while a value the text reader skips
// is never converted). Exponents are refused outright: no argument holds one, so this costs
// nothing and spares an exact model of the conversion. Only numbers count: whatever a string
// holds (E2E4089, 1E5, digits of any length) is text. The grammar is the readers' to check.
bool plain_json_text(std::string_view text);

// Reads the whole of `text` as one T with the workspace's text rules.
template <class T>
bool read_value_text(std::string_view text, T& out) {
  workspace::JsonTextReader in(text);
  return read_text(in, out) && in.end();
}

// read_value_text, but true only when plain_json_text would vouch for `text` as well: the
// reader notes what that check refuses as it goes, so the text is crossed once, not twice.
template <class T>
bool read_plain_value_text(std::string_view text, T& out) {
  workspace::JsonTextReader in(text);
  in.watch_plain();
  return read_text(in, out) && in.end() && !in.doubtful();
}

// Reads the whole of `text` as one JSON string into `out`, decoding its escapes; the same
// result as read_value_text, written once into a buffer of the right size (a pasted text may
// be many megabytes).
bool read_string_text(std::string_view text, std::string& out);

// Whether `text` is one well-formed JSON value (nested no deeper than the text reader allows).
bool well_formed_value_text(std::string_view text);

// The arguments object of one command, taken member by member by the command table's readers. A
// member is found by its key; a missing member and a null count as missing, as for the value
// form.
class TextArguments {
 public:
  // None when `text` is not an object that scan_object_members vouches for with checked values.
  static std::optional<TextArguments> scan(std::string_view text);

  // The member's value text, marked as looked at; none when missing.
  std::optional<std::string_view> take(std::string_view key);

  // Whether every member no reader looked at is well-formed; the value path skips them unread.
  bool rest_well_formed() const;

 private:
  explicit TextArguments(std::vector<TextMember> members)
      : members_(std::move(members)), taken_(members_.size(), false) {}

  std::vector<TextMember> members_;
  std::vector<bool> taken_;
};

}  // namespace quorvane::api
