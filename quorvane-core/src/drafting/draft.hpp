// Drafts: the one-off messages of the message editor. A draft comes into being for a message type
// and a tag list, filled with defaults that render plausible varied data, or from an existing FIN
// or XML text whose values it takes over; the engine keeps no draft between calls, so both ways
// are pure functions, and drafts travel whole with every command (their JSON form is the
// command interface's, api/value_forms.hpp).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/builtins.hpp"  // EditorContext travels beside every draft
#include "standard/field_values.hpp"
#include "standard/types.hpp"

namespace quorvane::drafting {

// A draft with more statement lines than this is refused when read: the line count alone (not
// the size of the input) would drive how many field keys a render lists and evaluates, and a
// draft beyond it is too large to send or show.
inline constexpr std::size_t kMaxDraftLines = 10'000;

// The random amount a new draft's amount components start with: two decimals, which the render
// draws again with the minor units of the amount's currency when they differ (render.hpp).
inline constexpr std::string_view kRandomAmount = "<!RegEx>[1-9][0-9]{2,5},[0-9]{2}";

// How many statement lines a draft has. A count of its own type, so that the draft's record
// declaration reads it by its own rule (a count, at most kMaxDraftLines) where any other count
// is read as a plain number; everywhere else it is the number it holds.
struct StatementLines {
  std::size_t count = 0;
  constexpr StatementLines(std::size_t lines = 0) : count(lines) {}  // NOLINT: a plain count
  constexpr operator std::size_t() const { return count; }           // NOLINT: a plain count
  constexpr StatementLines& operator++() {
    ++count;
    return *this;
  }
};

// One message under construction.
struct Draft {
  standard::MessageType mt = standard::MessageType::MT900;
  // The fields the message carries; a render sorts its own copy into structure order. 61 and
  // 61+86 stand once each; `lines` says how many statement lines there are.
  std::vector<standard::Tag> tags;
  // Statement line k uses the keys of 61 (and of 61+86) with "#k" appended for k >= 1.
  StatementLines lines = 0;
  // Field key -> typed text or expression, header keys included.
  standard::FieldMap fields;
  std::string template_name;  // JSON key "template"; empty when none
  // A render completes balances, totals and floor limits and reports those keys as computed.
  bool auto_balance = false;

  bool operator==(const Draft&) const = default;
};

// A fresh draft: the tags sorted into structure order, two statement lines when the tags hold 61,
// the type's default fields overlaid with the editor's per-tag defaults, automatic balances on.
// Never fails.
Draft new_draft(standard::MessageType mt, std::span<const standard::Tag> tags,
                std::string_view template_name);

// A FIN text (or, when it starts with "<" after white space, an XML text) as a draft holding the
// message's own values; no template, no automatic balances. A FIN text that reads badly still
// gives a draft of whatever could be read. Fails with the XML reader's text, or with
// "MT{} is not a message type Quorvane edits (900, 910, 940, 942, 950)" naming the header's type.
// A later statement line without an 86 gets empty narrative keys of its own, so that it renders
// without one, as it was read.
std::expected<Draft, std::string> open_message(std::string_view text);

}  // namespace quorvane::drafting
