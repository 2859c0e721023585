// Splitting runs in three steps: line ends become LF, the tag's rule cuts the text into
// components (or gives up, keeping the text raw), and the components are composed again and
// compared with the text, so a split that would lose anything is always caught and kept raw.
// No rule needs more than the first six lines and whether more follow, and every expression
// runs in linear time, so a value of any size splits in time proportional to its length.
//
// Validation splits every field of every message, so the split itself is kept cheap: a rule
// cuts the text into views held in a small fixed array (one slot per component key of the
// tag), the composing check reads those views instead of the map, and the expressions run
// only where a hand scan cannot show that it finds exactly what they would.
#include "standard/components.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

// ---- The splitting expressions ---------------------------------------------------------------
// Field values are matched as Unicode text, where a digit is any decimal digit (\p{Nd}); the
// component patterns of validation then decide whether such a digit is acceptable.

RE2::Options utf8_options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

struct TagRegexes {
  RE2 totals{R"(^(\p{Nd}{1,5})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 statement_line{
      R"(^(?s)(\p{Nd}{6})(\p{Nd}{4})?(RC|RD|C|D)([A-Z])?(\p{Nd}[\p{Nd},]*)([SNF][A-Z0-9]{3}))"
      R"((.*?)(?://(.*?))?(?:\r?\n(.*))?$)",
      utf8_options()};
  RE2 balance{R"(^([CD])(\p{Nd}{6})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 value_date_amount{R"(^(\p{Nd}{6})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 date_time_offset{R"(^(\p{Nd}{6})(\p{Nd}{4})([+-])(\p{Nd}{4})$)", utf8_options()};
  RE2 floor_limit{R"(^([A-Z]{3})([CD])?(\p{Nd}[\p{Nd},]*)$)", utf8_options()};

  // The same expressions for texts of ASCII bytes only. The only ASCII characters of \p{Nd} are
  // 0 to 9, so on such a text each finds exactly the groups of its Unicode twin, with a much
  // smaller automaton.
  RE2 totals_ascii{R"(^([0-9]{1,5})([A-Z]{3})([0-9][0-9,]*)$)", utf8_options()};
  RE2 balance_ascii{R"(^([CD])([0-9]{6})([A-Z]{3})([0-9][0-9,]*)$)", utf8_options()};
  RE2 value_date_amount_ascii{R"(^([0-9]{6})([A-Z]{3})([0-9][0-9,]*)$)", utf8_options()};
  RE2 date_time_offset_ascii{R"(^([0-9]{6})([0-9]{4})([+-])([0-9]{4})$)", utf8_options()};
  RE2 floor_limit_ascii{R"(^([A-Z]{3})([CD])?([0-9][0-9,]*)$)", utf8_options()};
};

// Built on first use by whichever thread needs it first, read-only afterwards.
const TagRegexes& tag_regexes() {
  static const TagRegexes regexes;
  return regexes;
}

constexpr std::size_t kMaxGroups = 9;
using Groups = std::array<std::string_view, kMaxGroups>;

// The groups of a whole-text match, an empty view for a group that took no part; none when the
// expression does not match.
std::optional<Groups> match_groups(const RE2& re, std::string_view text) {
  std::array<re2::StringPiece, kMaxGroups + 1> pieces;
  const int count = std::min(re.NumberOfCapturingGroups() + 1, static_cast<int>(pieces.size()));
  if (!re.Match(text, 0, text.size(), RE2::ANCHOR_BOTH, pieces.data(), count)) {
    return std::nullopt;
  }
  Groups groups;
  for (int i = 1; i < count; ++i) {
    if (pieces[i].data() != nullptr) groups[i - 1] = std::string_view(pieces[i]);
  }
  return groups;
}

// Eight bytes at a time: a byte outside ASCII is one with its top bit set.
bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kTopBits) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

using support::is_ascii_digit;
using support::is_ascii_upper;

// The groups of statement_line_regex found by hand and written into `groups` (which start
// empty), for an ASCII text that matches it; false when the text holds another byte or does
// not match, and the expression then decides. Every choice the expression makes is taken
// here in its order of preference: the entry date is
// taken when four digits follow (without it the mark would have to start with a digit), the
// marks "RC" and "RD" win over "C" and "D" only where they can start, a letter before a digit
// is the funds code, the amount runs as far as digits and commas go (a shorter amount would
// leave a digit or comma where the type's S, N or F must stand). The rest is one lazy group
// that stops at the first place where "//", a line end or the end of the text follows: after
// "//" the bank's reference stops at the first line end or the end of the text, and after the
// first line end (CR LF counting as one) everything is the supplementary details.
bool scan_statement_line(std::string_view t, Groups& groups) {
  if (!is_ascii(t)) return false;
  const std::size_t n = t.size();
  const auto digit_at = [&](std::size_t at) { return at < n && is_ascii_digit(t[at]); };
  const auto digits_at = [&](std::size_t at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!digit_at(at + i)) return false;
    }
    return true;
  };
  if (!digits_at(0, 6)) return false;
  groups[0] = t.substr(0, 6);
  std::size_t p = 6;
  if (digit_at(p)) {
    if (!digits_at(p, 4)) return false;
    groups[1] = t.substr(p, 4);
    p += 4;
  }
  if (p < n && t[p] == 'R') {
    if (p + 1 >= n || (t[p + 1] != 'C' && t[p + 1] != 'D')) return false;
    groups[2] = t.substr(p, 2);
    p += 2;
  } else if (p < n && (t[p] == 'C' || t[p] == 'D')) {
    groups[2] = t.substr(p, 1);
    p += 1;
  } else {
    return false;
  }
  if (p < n && is_ascii_upper(t[p])) {
    groups[3] = t.substr(p, 1);
    ++p;
  }
  if (!digit_at(p)) return false;
  const std::size_t amount_start = p;
  while (p < n && (is_ascii_digit(t[p]) || t[p] == ',')) ++p;
  groups[4] = t.substr(amount_start, p - amount_start);
  if (p + 4 > n || (t[p] != 'S' && t[p] != 'N' && t[p] != 'F')) return false;
  for (std::size_t i = 1; i < 4; ++i) {
    if (!is_ascii_upper(t[p + i]) && !is_ascii_digit(t[p + i])) return false;
  }
  groups[5] = t.substr(p, 4);
  p += 4;

  // The length of a line end at `at` (CR LF or LF), 0 when none starts there.
  const auto line_end_at = [&](std::size_t at) -> std::size_t {
    if (at < n && t[at] == '\n') return 1;
    if (at + 1 < n && t[at] == '\r' && t[at + 1] == '\n') return 2;
    return 0;
  };
  const std::size_t owners_start = p;
  std::size_t k = p;
  while (k < n && line_end_at(k) == 0 && !(t[k] == '/' && k + 1 < n && t[k + 1] == '/')) ++k;
  groups[6] = t.substr(owners_start, k - owners_start);
  if (k < n && t[k] == '/' && line_end_at(k) == 0) {
    const std::size_t banks_start = k + 2;
    std::size_t q = banks_start;
    while (q < n && line_end_at(q) == 0) ++q;
    groups[7] = t.substr(banks_start, q - banks_start);
    k = q;
  }
  if (const std::size_t end = line_end_at(k); end != 0) groups[8] = t.substr(k + end);
  return true;
}

// ---- Component slots ---------------------------------------------------------------------------
// Every tag writes a fixed list of component keys, the same list on every split that stores
// anything; a slot is a position in that list. Rules fill slots with views into the text, and
// composing reads slots, from those views while splitting or from the map otherwise.

constexpr std::size_t kMaxSlots = kMaxFieldComponents;

// A tag's slots are its components in the field specification, in field order: the editor, the
// validation and the split all name the same keys because they read them from the same rows.
const std::vector<std::string>& slot_keys(Tag tag) {
  static const std::array<std::vector<std::string>, kTagCount> keys = [] {
    std::array<std::vector<std::string>, kTagCount> table;
    for (std::size_t i = 0; i < kTagCount; ++i) {
      for (ComponentSpec& component : tag_spec(static_cast<Tag>(i)).components) {
        table[i].push_back(std::move(component.key));
      }
    }
    return table;
  }();
  return keys[static_cast<std::size_t>(tag)];
}

const std::string& raw_base_key(Tag tag) {
  static const std::array<std::string, kTagCount> keys = [] {
    std::array<std::string, kTagCount> table;
    for (std::size_t i = 0; i < kTagCount; ++i) {
      table[i] = std::string(tag_name(static_cast<Tag>(i))) + "_Raw";
    }
    return table;
  }();
  return keys[static_cast<std::size_t>(tag)];
}

// `key` "#" occurrence written into `out`; occurrence 0 is handled by the callers.
void append_occurrence_key(std::string& out, std::string_view key, unsigned occurrence) {
  std::array<char, 16> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), occurrence).ptr;
  out.reserve(key.size() + 1 + static_cast<std::size_t>(end - digits.data()));
  out.append(key);
  out.push_back('#');
  out.append(digits.data(), end);
}

// The slots of one split: views into the text being split, or into constant text.
using Slots = std::array<std::string_view, kMaxSlots>;

// Slot reading over the map, for composing outside a split.
class MapSlots {
 public:
  MapSlots(const FieldValues& values, Tag tag, unsigned occurrence)
      : values_(values), keys_(slot_keys(tag)), occurrence_(occurrence) {}

  std::string_view operator[](std::size_t slot) const {
    const std::string& key = keys_[slot];
    FieldValues::const_iterator found;
    if (occurrence_ == 0) {
      found = values_.find(key);
    } else {
      key_.clear();
      append_occurrence_key(key_, key, occurrence_);
      found = values_.find(key_);
    }
    return found == values_.end() ? std::string_view() : std::string_view(found->second);
  }

 private:
  const FieldValues& values_;
  const std::vector<std::string>& keys_;
  unsigned occurrence_;
  mutable std::string key_;
};

// ---- Lines -------------------------------------------------------------------------------------

// No rule looks past the sixth line: a seventh entry, when present, holds the rest of the text,
// so a huge pasted value is never cut into a million pieces.
constexpr std::size_t kMaxRuleLines = 6;

struct Lines {
  std::array<std::string_view, kMaxRuleLines + 1> line;
  std::size_t count = 0;

  std::size_t size() const { return count; }
  std::string_view operator[](std::size_t i) const { return line[i]; }
};

// The lines of a text cut at LF (empty lines kept; the empty text is one empty line).
Lines cut_lines(std::string_view text) {
  Lines lines;
  std::size_t start = 0;
  while (lines.count < kMaxRuleLines) {
    const std::size_t end = support::find_byte(text, '\n', start);
    if (end == std::string_view::npos) {
      lines.line[lines.count++] = text.substr(start);
      return lines;
    }
    lines.line[lines.count++] = text.substr(start, end - start);
    start = end + 1;
  }
  lines.line[lines.count++] = text.substr(start);
  return lines;
}

// A line that opens with "/" carries an account or a party identifier.
bool opens_with_slash(std::string_view line) { return !line.empty() && line.front() == '/'; }

// Where composed text goes: into a string, or straight into a comparison with the split text.
class StringOut {
 public:
  void append(std::string_view piece) { text_.append(piece); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Compares composed text, with every CR LF made LF, with `text` as the pieces arrive, so the
// check that a split composes back builds no string. A CR at the end of one piece waits for the
// next to show whether an LF follows it; the runs between CRs are compared whole.
class LfComparer {
 public:
  explicit LfComparer(std::string_view text) : text_(text) {}

  void append(std::string_view piece) {
    while (!piece.empty() && equal_) {
      if (pending_cr_) {
        pending_cr_ = false;
        if (piece.front() == '\n') {
          compare("\n");
          piece.remove_prefix(1);
          continue;
        }
        compare("\r");
      }
      const std::size_t cr = support::find_byte(piece, '\r');
      compare(piece.substr(0, cr));
      if (cr == std::string_view::npos) return;
      pending_cr_ = true;
      piece.remove_prefix(cr + 1);
    }
  }

  bool equal() {
    if (pending_cr_) {
      pending_cr_ = false;
      compare("\r");
    }
    return equal_ && at_ == text_.size();
  }

 private:
  void compare(std::string_view run) {
    if (text_.size() - at_ < run.size()) {
      equal_ = false;
      return;
    }
    // Runs are short (a component, a line), so a plain loop beats calling out to memcmp.
    const char* here = text_.data() + at_;
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (here[i] != run[i]) {
        equal_ = false;
        return;
      }
    }
    at_ += run.size();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool pending_cr_ = false;
  bool equal_ = true;
};

// The lines that are not blank, joined by CR LF; answers whether any was written. A line may
// come in parts (an account line is "/" and the account), blank only when all parts are.
template <typename Out>
bool join_nonblank(Out& out, std::initializer_list<std::string_view> lines) {
  bool any = false;
  for (const std::string_view line : lines) {
    if (support::is_blank(line)) continue;
    if (any) out.append("\r\n");
    out.append(line);
    any = true;
  }
  return any;
}

// ---- Splitting rules ---------------------------------------------------------------------------

// What a rule did: stored nothing and gave up, stored every slot of the tag and gave up, or
// stored every slot for the composing check to judge.
enum class Cut { Raw, StoredRaw, Stored };

Cut split_single_line(Slots& slots, std::string_view text) {
  slots[0] = text;
  return support::find_byte(text, '\n') != std::string_view::npos ? Cut::StoredRaw : Cut::Stored;
}

Cut split_statement_number(Slots& slots, std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    slots[0] = text;
  } else {
    slots[0] = text.substr(0, slash);
    slots[1] = text.substr(slash + 1);
  }
  return Cut::Stored;
}

// An ASCII text runs on the ASCII twin of the expression, which finds the same groups.
Cut split_by_regex(Slots& slots, const RE2& re, const RE2& ascii_re, std::string_view text) {
  const RE2& used = is_ascii(text) ? ascii_re : re;
  const auto groups = match_groups(used, text);
  if (!groups) return Cut::Raw;
  const int count = used.NumberOfCapturingGroups();
  for (int i = 0; i < count; ++i) slots[i] = (*groups)[i];
  return Cut::Stored;
}

Cut split_50a(Slots& slots, const Lines& lines) {
  if (lines.size() == 1) {
    slots[1] = lines[0];
    return Cut::Stored;
  }
  if (lines.size() == 2 && opens_with_slash(lines[0])) {
    slots[0] = lines[0].substr(1);
    slots[1] = lines[1];
    return Cut::Stored;
  }
  return Cut::Raw;
}

Cut split_50k(Slots& slots, const Lines& lines) {
  const std::size_t first_name = opens_with_slash(lines[0]) ? 1 : 0;
  if (lines.size() - first_name > 4) return Cut::Raw;
  if (first_name == 1) slots[0] = lines[0].substr(1);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = first_name + i;
    if (at < lines.size()) slots[i + 1] = lines[at];
  }
  return Cut::Stored;
}

struct PartyIdentifier {
  std::string_view mark;
  std::string_view identifier;
};

// A line that begins with "/". It is what "^(?:/([A-Z]))?(?:/(.*))?$" finds, read by hand: the
// mark letter is taken when the line ends after it or a "/" follows it (otherwise the mark group
// gives way and the whole line after its "/" is the identifier).
PartyIdentifier read_party_line(std::string_view line) {
  if (line.starts_with("//")) return {{}, line.substr(1)};  // "/" and the text after "//"
  if (line.size() >= 2 && is_ascii_upper(line[1])) {
    if (line.size() == 2) return {{}, line.substr(1)};  // "/D" alone is an identifier, not a mark
    if (line[2] == '/') return {line.substr(1, 1), line.substr(3)};
  }
  return {{}, line.substr(1)};
}

Cut split_party(Tag tag, Slots& slots, const Lines& lines) {
  const bool a_option = tag == Tag::T52A || tag == Tag::T56A;
  const bool clearing = tag == Tag::T52A || tag == Tag::T52D;

  const bool has_party_line = lines.size() >= 2 && opens_with_slash(lines[0]);
  const PartyIdentifier party = has_party_line ? read_party_line(lines[0]) : PartyIdentifier{};
  const std::size_t first_remaining = has_party_line ? 1 : 0;
  const std::size_t remaining = lines.size() - first_remaining;
  if (a_option ? remaining != 1 : remaining > 4) return Cut::Raw;

  std::string_view code;
  std::string_view number = party.identifier;
  if (clearing && party.identifier.size() >= 3 && party.identifier.front() == '/' &&
      is_clearing_code(party.identifier.substr(1, 2))) {
    code = party.identifier.substr(1, 2);
    number = party.identifier.substr(3);
  }

  std::size_t slot = 0;
  slots[slot++] = party.mark;
  if (clearing) {
    slots[slot++] = code.empty() ? std::string_view("-") : code;
    slots[slot++] = number;
  } else {
    slots[slot++] = number;
  }
  const std::size_t line_count = a_option ? 1 : 4;
  for (std::size_t i = 0; i < line_count; ++i) {
    const std::size_t at = first_remaining + i;
    if (at < lines.size()) slots[slot] = lines[at];
    ++slot;
  }
  return Cut::Stored;
}

// The scan writes straight into the slots; only when it gives up do they start again empty.
Cut split_statement_line(Slots& slots, std::string_view text) {
  if (!scan_statement_line(text, slots)) {
    const auto groups = match_groups(tag_regexes().statement_line, text);
    if (!groups) {
      slots = {};
      return Cut::Raw;
    }
    slots = *groups;
  }
  const std::string_view owners_ref = slots[6];
  const std::string_view details = slots[8];
  if (owners_ref.empty() || details.find('\n') != std::string_view::npos) return Cut::StoredRaw;
  return Cut::Stored;
}

Cut split_narrative(Slots& slots, const Lines& lines) {
  if (lines.size() > kMaxRuleLines) return Cut::Raw;
  for (std::size_t i = 0; i < lines.size(); ++i) slots[i] = lines[i];
  return Cut::Stored;
}

// Only the rules that work on lines have the text cut into lines.
Cut apply_split_rule(Tag tag, Slots& slots, std::string_view text) {
  const TagRegexes& re = tag_regexes();
  switch (tag) {
    case Tag::T20:
    case Tag::T21:
    case Tag::T25:
      return split_single_line(slots, text);
    case Tag::T28C:
      return split_statement_number(slots, text);
    case Tag::T34F:
      return split_by_regex(slots, re.floor_limit, re.floor_limit_ascii, text);
    case Tag::T13D:
      return split_by_regex(slots, re.date_time_offset, re.date_time_offset_ascii, text);
    case Tag::T32A:
      return split_by_regex(slots, re.value_date_amount, re.value_date_amount_ascii, text);
    case Tag::T90D:
    case Tag::T90C:
      return split_by_regex(slots, re.totals, re.totals_ascii, text);
    case Tag::T60F:
    case Tag::T60M:
    case Tag::T62F:
    case Tag::T62M:
    case Tag::T64:
    case Tag::T65:
      return split_by_regex(slots, re.balance, re.balance_ascii, text);
    case Tag::T50A:
      return split_50a(slots, cut_lines(text));
    case Tag::T50K:
      return split_50k(slots, cut_lines(text));
    case Tag::T52A:
    case Tag::T52D:
    case Tag::T56A:
    case Tag::T56D:
      return split_party(tag, slots, cut_lines(text));
    case Tag::T61:
      return split_statement_line(slots, text);
    case Tag::T61_86:
    case Tag::T72:
    case Tag::T86:
      return split_narrative(slots, cut_lines(text));
  }
  return Cut::Raw;
}

// Writes `text` under `key`, reusing the entry (and its text's storage) when the key is there.
void store(FieldValues& values, const std::string& key, std::string_view text) {
  const auto at = values.lower_bound(key);
  if (at != values.end() && at->first == key) {
    at->second.assign(text);
  } else {
    values.emplace_hint(at, key, text);
  }
}

void store_slots(Tag tag, const Slots& slots, unsigned occurrence, FieldValues& values) {
  const std::vector<std::string>& keys = slot_keys(tag);
  if (occurrence == 0) {
    for (std::size_t i = 0; i < keys.size(); ++i) store(values, keys[i], slots[i]);
    return;
  }
  std::string key;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    key.clear();
    append_occurrence_key(key, keys[i], occurrence);
    store(values, key, slots[i]);
  }
}

// ---- Composing ---------------------------------------------------------------------------------

// Writes the field value from the slots alone, the raw value left aside, into `out`; `s[i]`
// reads slot i. Answers false when there is no value (a multi-line tag whose lines are all
// blank).
template <typename SlotSource, typename Out>
bool compose_to(Tag tag, const SlotSource& s, Out& out) {
  const auto run_together = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out.append(s[i]);
    return true;
  };
  switch (tag) {
    case Tag::T20:
    case Tag::T21:
    case Tag::T25:
      out.append(s[0]);
      return true;
    case Tag::T28C: {
      out.append(s[0]);
      if (const std::string_view sequence = s[1]; !sequence.empty()) {
        out.append("/");
        out.append(sequence);
      }
      return true;
    }
    case Tag::T34F:
    case Tag::T32A:
    case Tag::T90D:
    case Tag::T90C:
      return run_together(3);
    case Tag::T13D:
    case Tag::T60F:
    case Tag::T60M:
    case Tag::T62F:
    case Tag::T62M:
    case Tag::T64:
    case Tag::T65:
      return run_together(4);
    case Tag::T50A: {
      const std::string_view account = s[0];
      if (account.empty()) {
        out.append(s[1]);
        return true;
      }
      out.append("/");
      out.append(account);
      out.append("\r\n");
      out.append(s[1]);
      return true;
    }
    case Tag::T50K: {
      const std::string_view account = s[0];
      std::string account_line;
      if (!account.empty()) {
        account_line.reserve(account.size() + 1);
        account_line += '/';
        account_line += account;
      }
      return join_nonblank(out, {account_line, s[1], s[2], s[3], s[4]});
    }
    case Tag::T52A:
      return join_nonblank(out, {compose_party_identifier(s[0], s[1], s[2]), s[3]});
    case Tag::T52D:
      return join_nonblank(out, {compose_party_identifier(s[0], s[1], s[2]), s[3], s[4], s[5], s[6]});
    case Tag::T56A:
      return join_nonblank(out, {compose_party_identifier(s[0], {}, s[1]), s[2]});
    case Tag::T56D:
      return join_nonblank(out, {compose_party_identifier(s[0], {}, s[1]), s[2], s[3], s[4], s[5]});
    case Tag::T61: {
      run_together(6);
      const std::string_view owners_ref = s[6];
      out.append(owners_ref.empty() ? std::string_view("NONREF") : owners_ref);
      if (const std::string_view banks_ref = s[7]; !banks_ref.empty()) {
        out.append("//");
        out.append(banks_ref);
      }
      if (const std::string_view details = s[8]; !details.empty()) {
        out.append("\r\n");
        out.append(details);
      }
      return true;
    }
    case Tag::T61_86:
    case Tag::T72:
    case Tag::T86:
      return join_nonblank(out, {s[0], s[1], s[2], s[3], s[4], s[5]});
  }
  return false;
}

// The field value from the slots alone, the raw value left aside. `s[i]` reads slot i.
template <typename SlotSource>
std::optional<std::string> compose_slots(Tag tag, const SlotSource& s) {
  StringOut out;
  if (!compose_to(tag, s, out)) return std::nullopt;
  return out.take();
}

// Whether slots that a rule stored compose back to `text` (compared with CR LF made LF). The
// slots hold exactly what split_components stores under the tag's keys, so composing from them
// gives what composing from the map would. Where the rule's own shape settles the answer it is
// not composed at all:
// - an expression's groups run through the whole text in order and hold no CR or LF, so joined
//   they are the text;
// - a statement line is its groups in order, where the owner's reference, the bank's reference
//   and the details hold no CR LF, with a "//" before a bank's reference and a line end before
//   the details. Composing writes "//" only before a non-empty bank's reference and CR LF (one
//   character once made LF) only before non-empty details, so it can only come out shorter than
//   the text (a "//" without a reference, a line end without details, or a CR LF line end), and
//   it is the text exactly when the lengths agree.
// The common narrative settled without composing: with no CR in the text, every line stored
// and none of them blank, joining the lines by CR LF and making that LF gives the text again.
// Answers false when it cannot tell, never when the text does compose back.
bool narrative_composes_back(const Slots& slots, std::string_view text) {
  if (support::find_byte(text, '\r') != std::string_view::npos) return false;
  std::size_t line = 0;
  std::size_t start = 0;
  while (true) {
    if (line == kMaxRuleLines || support::is_blank(slots[line])) return false;
    const std::size_t end = support::find_byte(text, '\n', start);
    if (end == std::string_view::npos) return true;
    ++line;
    start = end + 1;
  }
}

bool composes_back(Tag tag, const Slots& slots, std::string_view text) {
  switch (tag) {
    case Tag::T34F:
    case Tag::T13D:
    case Tag::T32A:
    case Tag::T90D:
    case Tag::T90C:
    case Tag::T60F:
    case Tag::T60M:
    case Tag::T62F:
    case Tag::T62M:
    case Tag::T64:
    case Tag::T65:
      return true;
    case Tag::T61: {
      std::size_t length = 0;
      for (std::size_t i = 0; i <= 6; ++i) length += slots[i].size();
      if (!slots[7].empty()) length += 2 + slots[7].size();
      if (!slots[8].empty()) length += 1 + slots[8].size();
      return length == text.size();
    }
    case Tag::T61_86:
    case Tag::T72:
    case Tag::T86:
      if (narrative_composes_back(slots, text)) return true;
      [[fallthrough]];
    default: {
      LfComparer comparer(text);
      compose_to(tag, slots, comparer);
      return comparer.equal();
    }
  }
}

}  // namespace

// ---- Field keys
// ----------------------------------------------------------------------------------

std::string occurrence_key(std::string_view key, unsigned occurrence) {
  if (occurrence == 0) return std::string(key);
  std::string out;
  append_occurrence_key(out, key, occurrence);
  return out;
}

std::string component_key(Tag tag, Role role, unsigned occurrence) {
  return occurrence_key(component_key(tag, role), occurrence);
}

FieldKeyParts split_occurrence_key(std::string_view key) {
  const std::size_t hash = key.rfind('#');
  if (hash == std::string_view::npos) return {key, 0};
  const std::string_view digits = key.substr(hash + 1);
  if (digits.empty() || digits.front() == '0') return {key, 0};
  unsigned occurrence = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), occurrence);
  if (error != std::errc{} || end != digits.data() + digits.size()) return {key, 0};
  return {key.substr(0, hash), occurrence};
}

std::string raw_key(Tag tag) { return raw_base_key(tag); }

// ---- Reading and writing components ------------------------------------------------------------

void set_component(FieldValues& values, std::string_view key, unsigned occurrence,
                   std::string text) {
  values.insert_or_assign(occurrence_key(key, occurrence), std::move(text));
}

void set_raw_component(Tag tag, std::string text, unsigned occurrence, FieldValues& values) {
  set_component(values, raw_base_key(tag), occurrence, std::move(text));
}

std::string get_component(const FieldValues& values, std::string_view key, unsigned occurrence) {
  const auto found = values.find(occurrence_key(key, occurrence));
  return found == values.end() ? std::string() : found->second;
}

// ---- Splitting and composing -------------------------------------------------------------------

ComponentSplit split_component_views(Tag tag, std::string_view value, std::string& buffer) {
  ComponentSplit split;
  split.text = value;
  // Only a value with a CR can change; the others are split where they stand.
  if (support::find_byte(value, '\r') != std::string_view::npos) {
    support::crlf_to_lf(value, buffer);
    split.text = buffer;
  }
  const Cut cut = apply_split_rule(tag, split.components, split.text);
  split.stored = cut != Cut::Raw;
  if (cut == Cut::Stored) split.composes_back = composes_back(tag, split.components, split.text);
  return split;
}

std::span<const std::string> component_keys(Tag tag) { return slot_keys(tag); }

bool split_components(Tag tag, std::string_view value, unsigned occurrence, FieldValues& values) {
  std::string buffer;
  const ComponentSplit split = split_component_views(tag, value, buffer);
  // A raw value left from an earlier split of the same field would win over the components
  // stored now; the split alone decides whether the field stays raw.
  if (occurrence == 0) {
    values.erase(raw_base_key(tag));
  } else {
    values.erase(occurrence_key(raw_base_key(tag), occurrence));
  }
  if (split.stored) store_slots(tag, split.components, occurrence, values);
  if (!split.composes_back) {
    set_raw_component(tag, std::string(split.text), occurrence, values);
  }
  return split.composes_back;
}

std::optional<std::string> compose_field(Tag tag, const FieldValues& values, unsigned occurrence) {
  const std::string& raw = raw_base_key(tag);
  const auto found =
      occurrence == 0 ? values.find(raw) : values.find(occurrence_key(raw, occurrence));
  if (found != values.end() && !found->second.empty()) return support::lf_to_crlf(found->second);
  return compose_slots(tag, MapSlots(values, tag, occurrence));
}

std::string compose_party_identifier(std::string_view mark, std::string_view code,
                                     std::string_view number) {
  std::string line;
  if (!mark.empty()) {
    line += '/';
    line += mark;
  }
  if (code.empty() || code == "-") {
    if (!number.empty()) {
      line += '/';
      line += number;
    }
  } else {
    line += "//";
    line += code;
    line += number;
  }
  return line;
}

// A text is all white space exactly when trimming its start leaves nothing, and that walk stops
// at the first character that is not white space.
std::optional<std::string> join_nonblank_lines(std::span<const std::string> lines) {
  std::optional<std::string> joined;
  for (const std::string& line : lines) {
    if (support::is_blank(line)) continue;
    if (joined) {
      *joined += "\r\n";
      *joined += line;
    } else {
      joined = line;
    }
  }
  return joined;
}

std::optional<std::string> collect_component_lines(const FieldValues& values, unsigned occurrence) {
  return compose_slots(Tag::T61_86, MapSlots(values, Tag::T61_86, occurrence));
}

}  // namespace quorvane::standard
