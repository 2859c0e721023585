// The vocabulary of the message standard: the five message types (with their names and what
// kind of message each is) and the 25 block-4 tags.
// Everything else in the engine names types and tags through these enumerations; their
// declared order is the fixed order in which they are listed and looked up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane::standard {

enum class MessageType : std::uint8_t { MT900, MT910, MT940, MT942, MT950 };

inline constexpr std::array<MessageType, 5> kMessageTypes = {
    MessageType::MT900, MessageType::MT910, MessageType::MT940, MessageType::MT942,
    MessageType::MT950};

// Which way a single confirmation moves its account; a statement moves none.
enum class Direction : std::uint8_t { None, Debit, Credit };

// One message type, everything the engine knows of it beside its block-4 structure.
struct MessageTypeRow {
  MessageType type;
  std::string_view name;    // "MT940"
  std::string_view number;  // "940": what block 2 and the header key MessageType carry
  std::string_view title;
  // A statement reports an account's entries over a period.
  bool statement;
  // The statement books balances, opening and closing ones (an MT942 only reports entries).
  bool books_balances;
  Direction direction;
  // The short name the interface shows the type by in its choices and menus.
  std::string_view label;
};

inline constexpr std::array<MessageTypeRow, 5> kMessageTypeRows = {{
    {MessageType::MT900, "MT900", "900", "Confirmation of Debit", false, false, Direction::Debit,
     "Debit (MT900)"},
    {MessageType::MT910, "MT910", "910", "Confirmation of Credit", false, false, Direction::Credit,
     "Credit (MT910)"},
    {MessageType::MT940, "MT940", "940", "Customer Statement Message", true, true, Direction::None,
     "Customer Statement (MT940)"},
    {MessageType::MT942, "MT942", "942", "Interim Transaction Report", true, false, Direction::None,
     "Mini-statement (MT942)"},
    {MessageType::MT950, "MT950", "950", "Statement Message", true, true, Direction::None,
     "Statement (MT950)"},
}};

constexpr const MessageTypeRow& message_type_row(MessageType type) {
  return kMessageTypeRows[static_cast<std::size_t>(type)];
}

constexpr bool is_statement(MessageType type) { return message_type_row(type).statement; }

constexpr bool books_balances(MessageType type) { return message_type_row(type).books_balances; }

constexpr Direction direction(MessageType type) { return message_type_row(type).direction; }

// Tag table order (used by name look-ups); not the structure order of any message type.
// Tag61_86 is the field 86 that directly follows a statement line 61; on the wire it is "86".
enum class Tag : std::uint8_t {
  T20, T21, T25, T28C, T34F, T13D, T32A, T50A, T50K, T52A, T52D, T56A, T56D,
  T60F, T60M, T61, T61_86, T62F, T62M, T64, T65, T72, T90D, T90C, T86
};

inline constexpr std::size_t kTagCount = 25;

}  // namespace quorvane::standard
