// The tables here are data first: the tag names by enumeration index, then the block-4
// structure of each type (a type's name, number and kind are its row in types.hpp). Everything else
// (look-ups, the structure order, the template check) is derived from them.
#include "standard/message_types.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "support/text.hpp"

namespace quorvane::standard {

namespace {

// Row i of kMessageTypeRows must describe kMessageTypes[i], and both arrays must be equally long.
// The static_assert below makes a reordered or missing row a compile error rather than a wrong
// name or number at run time.
constexpr bool rows_in_enumeration_order() {
  for (std::size_t i = 0; i < kMessageTypeRows.size(); ++i) {
    if (kMessageTypeRows[i].type != kMessageTypes[i]) return false;
  }
  return kMessageTypeRows.size() == kMessageTypes.size();
}
static_assert(rows_in_enumeration_order());

// The array is indexed by the Tag enumeration value, so its order must match the enumeration.
// tag_name and the packed look-up both take position i to name the tag with value i.
constexpr std::array<std::string_view, kTagCount> kTagNames = {
    "20",  "21",  "25",  "28C", "34F", "13D",   "32A", "50A", "50K", "52A", "52D", "56A", "56D",
    "60F", "60M", "61",  "61+86", "62F", "62M", "64",  "65",  "72",  "90D", "90C", "86"};

constexpr std::size_t index_of(MessageType type) { return static_cast<std::size_t>(type); }
constexpr std::size_t index_of(Tag tag) { return static_cast<std::size_t>(tag); }

// The defaults make a position that a template may list once and that is not unbounded. The
// options keep the order given, and joined_names repeats that order in problem texts.
StructureEntry entry(std::vector<Tag> options, std::string name, bool optional,
                     std::uint8_t max = 1, bool unbounded = false) {
  return StructureEntry{std::move(options), std::move(name), optional, max, unbounded};
}

// Each type's structure is stored at index_of(type). A type left out here would keep an empty
// structure, so every one of its tags would "not belong" and no position would be mandatory.
std::vector<std::vector<StructureEntry>> build_structures() {
  using enum Tag;
  constexpr bool M = false;
  constexpr bool O = true;
  constexpr bool kRepeats = true;  // without limit in a message
  std::vector<std::vector<StructureEntry>> all(kMessageTypes.size());
  all[index_of(MessageType::MT900)] = {
      entry({T20}, "Transaction Reference Number", M),
      entry({T21}, "Related Reference", M),
      entry({T25}, "Account Identification", M),
      entry({T13D}, "Date/Time Indication", O),
      entry({T32A}, "Value Date, Currency Code, Amount", M),
      entry({T52A, T52D}, "Ordering Institution", O),
      entry({T72}, "Sender to Receiver Information", O),
  };
  all[index_of(MessageType::MT910)] = {
      entry({T20}, "Transaction Reference Number", M),
      entry({T21}, "Related Reference", M),
      entry({T25}, "Account Identification", M),
      entry({T13D}, "Date/Time Indication", O),
      entry({T32A}, "Value Date, Currency Code, Amount", M),
      entry({T50A, T50K}, "Ordering Customer", O),
      entry({T52A, T52D}, "Ordering Institution", O),
      entry({T56A, T56D}, "Intermediary", O),
      entry({T72}, "Sender to Receiver Information", O),
  };
  // In MT940, 65 may be listed up to three times in a template and is also unbounded, so a message
  // may carry more. 61 and 61+86 are listed once but are unbounded too.
  all[index_of(MessageType::MT940)] = {
      entry({T20}, "Transaction Reference Number", M),
      entry({T21}, "Related Reference", O),
      entry({T25}, "Account Identification", M),
      entry({T28C}, "Statement Number/Sequence Number", M),
      entry({T60F, T60M}, "Opening Balance", M),
      entry({T61}, "Statement Line", O, 1, kRepeats),
      entry({T61_86}, "Information to Account Owner (per statement line)", O, 1, kRepeats),
      entry({T62F, T62M}, "Closing Balance (Booked Funds)", M),
      entry({T64}, "Closing Available Balance (Available Funds)", O),
      entry({T65}, "Forward Available Balance", O, 3, kRepeats),
      entry({T86}, "Information to Account Owner", O),
  };
  // Here 34F is mandatory and a template may list it twice; check_floor_limit_marks expects the
  // two to be marked D and then C.
  all[index_of(MessageType::MT942)] = {
      entry({T20}, "Transaction Reference Number", M),
      entry({T21}, "Related Reference", O),
      entry({T25}, "Account Identification", M),
      entry({T28C}, "Statement Number/Sequence Number", M),
      entry({T34F}, "Floor Limit Indicator", M, 2),
      entry({T13D}, "Date/Time Indication", M),
      entry({T61}, "Statement Line", O, 1, kRepeats),
      entry({T61_86}, "Information to Account Owner (per statement line)", O, 1, kRepeats),
      entry({T90D}, "Number and Sum of Entries (Debit)", O),
      entry({T90C}, "Number and Sum of Entries (Credit)", O),
      entry({T86}, "Information to Account Owner", O),
  };
  all[index_of(MessageType::MT950)] = {
      entry({T20}, "Transaction Reference Number", M),
      entry({T25}, "Account Identification", M),
      entry({T28C}, "Statement Number/Sequence Number", M),
      entry({T60F, T60M}, "Opening Balance", M),
      entry({T61}, "Statement Line", O, 1, kRepeats),
      entry({T62F, T62M}, "Closing Balance (Booked Funds)", M),
      entry({T64}, "Closing Available Balance (Available Funds)", O),
  };
  return all;
}

const std::vector<std::vector<StructureEntry>>& structures() {
  // The table is built on first use; a function-local static is initialized once, even when
  // several threads make the first call.
  static const std::vector<std::vector<StructureEntry>> all = build_structures();
  return all;
}

// Position of every tag in every structure, so sorting never rescans the structure per
// comparison. kNoPosition marks a tag the structure does not hold.
constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

using PositionTable = std::array<std::array<std::size_t, kTagCount>, 5>;

// t[type][tag] holds the index of the first structure entry listing the tag, or kNoPosition.
// Entries are walked from last to first, so the first entry's write comes last and wins: a tag
// listed by entries 2 and 5 ends with 2.
const PositionTable& positions() {
  static const PositionTable table = [] {
    PositionTable t;
    for (std::size_t type = 0; type < t.size(); ++type) {
      t[type].fill(kNoPosition);
      const auto& structure = structures()[type];
      for (std::size_t i = structure.size(); i-- > 0;) {
        for (const Tag tag : structure[i].options) t[type][index_of(tag)] = i;
      }
    }
    return t;
  }();
  return table;
}

// Options are joined in their listed order, so {60F, 60M} gives "60F or 60M"; empty options give
// an empty string.
std::string joined_names(const std::vector<Tag>& tags) {
  std::string out;
  for (const Tag tag : tags) {
    if (!out.empty()) out += " or ";
    out += tag_name(tag);
  }
  return out;
}

}  // namespace

std::string_view message_type_name(MessageType type) { return message_type_row(type).name; }
std::string_view message_type_number(MessageType type) { return message_type_row(type).number; }
std::string_view message_type_title(MessageType type) { return message_type_row(type).title; }

std::optional<MessageType> message_type_code(std::string_view text) {
  while (text.starts_with("MT")) text.remove_prefix(2);
  // After stripping, "MTMT940" and "940" both match MT940, while " 940" and "mt940" match nothing.
  for (const MessageType type : kMessageTypes) {
    if (text == message_type_number(type)) return type;
  }
  return std::nullopt;
}

std::optional<MessageType> message_type_from_name(std::string_view name) {
  for (const MessageType type : kMessageTypes) {
    if (name == message_type_name(type)) return type;
  }
  return std::nullopt;
}

std::string_view tag_name(Tag tag) { return kTagNames[index_of(tag)]; }

// T61_86 and T86 are both written as "86", so the wire name alone cannot tell them apart; tag_name
// keeps "61+86" for the per-line field.
std::string_view tag_wire_name(Tag tag) { return tag == Tag::T61_86 ? "86" : tag_name(tag); }

std::optional<Tag> tag_from_name(std::string_view text) {
  // The "61_86" rewrite comes after "TAG_" is stripped, so "TAG_61_86" and " 61_86 " also yield
  // T61_86.
  text = support::trim(text);
  while (text.starts_with("TAG_")) text.remove_prefix(4);
  if (text == "61_86") text = "61+86";
  return tag_from_exact_name(text);
}

namespace {

// A name of up to seven bytes as one number (its length in the top byte), so that looking a tag
// up, once for every field a message has, compares numbers instead of texts.
constexpr std::uint64_t packed_name(std::string_view name) {
  // The length goes in first and each byte then shifts in at the bottom. With at most seven bytes,
  // nothing overflows 64 bits, and two names pack to the same number only when they are equal.
  std::uint64_t packed = name.size();
  for (const char c : name) packed = (packed << 8) | static_cast<unsigned char>(c);
  return packed;
}

constexpr std::array<std::uint64_t, kTagCount> kPackedTagNames = [] {
  std::array<std::uint64_t, kTagCount> packed{};
  for (std::size_t i = 0; i < kTagCount; ++i) packed[i] = packed_name(kTagNames[i]);
  return packed;
}();

}  // namespace

std::optional<Tag> tag_from_exact_name(std::string_view name) {
  // Eight or more bytes would not fit beside the length in 64 bits and could collide with a real
  // name once shifted.
  if (name.size() > 7) return std::nullopt;  // longer than every tag name
  const std::uint64_t packed = packed_name(name);
  for (std::size_t i = 0; i < kPackedTagNames.size(); ++i) {
    if (packed == kPackedTagNames[i]) return static_cast<Tag>(i);
  }
  return std::nullopt;
}

const std::vector<StructureEntry>& message_structure(MessageType type) {
  return structures()[index_of(type)];
}

// For MT940 this yields 61, 61+86 and 65; for MT900 and MT910 it yields an empty list.
std::vector<Tag> unbounded_tags(MessageType type) {
  std::vector<Tag> tags;
  for (const StructureEntry& entry : message_structure(type)) {
    if (entry.unbounded) tags.insert(tags.end(), entry.options.begin(), entry.options.end());
  }
  return tags;
}

std::optional<std::size_t> structure_position(MessageType type, Tag tag) {
  const std::size_t position = positions()[index_of(type)][index_of(tag)];
  if (position == kNoPosition) return std::nullopt;
  return position;
}

bool tag_order_less(MessageType type, Tag a, Tag b) {
  // kNoPosition is the largest size_t, so a tag without a position is never less.
  const auto& table = positions()[index_of(type)];
  return table[index_of(a)] < table[index_of(b)];
}

void sort_tags(MessageType type, std::span<Tag> tags) {
  // Tags of equal position (one entry's options, repeats, and every tag without a position) keep
  // their incoming order. Each comparison costs two table reads.
  std::stable_sort(tags.begin(), tags.end(),
                   [type](Tag a, Tag b) { return tag_order_less(type, a, b); });
}

std::vector<std::string> structure_problems(MessageType type, std::span<const Tag> tags) {
  std::vector<std::string> problems;
  const auto& structure = message_structure(type);
  const auto has = [&](Tag tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };

  for (const Tag tag : tags) {
    if (!structure_position(type, tag)) {
      problems.push_back(
          fmt::format("{} does not belong in an {}", tag_name(tag), message_type_name(type)));
    }
  }

  // n counts the tags that are any option of the entry, so 60F and 60M together count as two.
  for (const StructureEntry& position : structure) {
    const auto n = std::count_if(tags.begin(), tags.end(), [&](Tag tag) {
      return std::find(position.options.begin(), position.options.end(), tag) !=
             position.options.end();
    });
    const std::string names = joined_names(position.options);
    // max also applies to unbounded entries, because it bounds the template list. Five 65 tags in
    // an MT940 give "65 may appear at most 3 times", and 60F with 60M gives "use one of 60F or
    // 60M, not both".
    if (n == 0 && !position.optional) {
      problems.push_back(fmt::format("{} ({}) is mandatory", names, position.name));
    } else if (n > position.max) {
      if (position.max == 1 && position.options.size() > 1) {
        problems.push_back(fmt::format("use one of {}, not both", names));
      } else {
        problems.push_back(fmt::format("{} may appear at most {} times", names, position.max));
      }
    }
  }

  if (has(Tag::T61_86) && !has(Tag::T61)) {
    problems.emplace_back("a field 86 per statement line needs statement lines (61)");
  }

  // This is the same condition as check_ordering_party in network_rules.cpp, applied here to a
  // template's tag list.
  if (type == MessageType::MT910 && !has(Tag::T50A) && !has(Tag::T50K) && !has(Tag::T52A) &&
      !has(Tag::T52D)) {
    problems.emplace_back(
        "an MT910 needs an ordering customer (50a) or an ordering institution (52a): network "
        "rule C1");
  }
  return problems;
}

}  // namespace quorvane::standard
