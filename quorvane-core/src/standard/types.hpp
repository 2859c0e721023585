// The vocabulary of the message standard: the five message types (with what kind of message
// each is) and the 25 block-4 tags.
// Everything else in the engine names types and tags through these enumerations; their
// declared order is the fixed order in which they are listed and looked up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane::standard {

enum class MessageType : std::uint8_t { MT900, MT910, MT940, MT942, MT950 };

inline constexpr std::array<MessageType, 5> kMessageTypes = {
    MessageType::MT900, MessageType::MT910, MessageType::MT940, MessageType::MT942,
    MessageType::MT950};

// Statements report an account's entries over a period: MT940, MT942 and MT950.
constexpr bool is_statement(MessageType type) {
  return type == MessageType::MT940 || type == MessageType::MT942 || type == MessageType::MT950;
}

// The statements that book balances, opening and closing ones: MT940 and MT950 (an MT942 only
// reports entries).
constexpr bool books_balances(MessageType type) {
  return type == MessageType::MT940 || type == MessageType::MT950;
}

// Tag table order (used by name look-ups); not the structure order of any message type.
// Tag61_86 is the field 86 that directly follows a statement line 61; on the wire it is "86".
enum class Tag : std::uint8_t {
  T20, T21, T25, T28C, T34F, T13D, T32A, T50A, T50K, T52A, T52D, T56A, T56D,
  T60F, T60M, T61, T61_86, T62F, T62M, T64, T65, T72, T90D, T90C, T86
};

inline constexpr std::size_t kTagCount = 25;

}  // namespace quorvane::standard
