// Splitting runs in three steps: line ends become LF, the tag's rule cuts the text into
// components (or gives up, keeping the text raw), and the components are composed again and
// compared with the text, so a split that would lose anything is always caught and kept raw.
// No rule needs more than the first six lines and whether more follow, and every expression
// runs in linear time, so a value of any size splits in time proportional to its length.
#include "standard/components.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "standard/message_types.hpp"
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

// The party identifier line is matched byte by byte: the pattern needs no Unicode class, and so
// it matches every line that begins with "/", even one that is not valid UTF-8.
RE2::Options latin1_options() {
  RE2::Options options = utf8_options();
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

struct TagRegexes {
  RE2 party_line{R"(^(?:/([A-Z]))?(?:/(.*))?$)", latin1_options()};
  RE2 totals{R"(^(\p{Nd}{1,5})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 statement_line{
      R"(^(?s)(\p{Nd}{6})(\p{Nd}{4})?(RC|RD|C|D)([A-Z])?(\p{Nd}[\p{Nd},]*)([SNF][A-Z0-9]{3}))"
      R"((.*?)(?://(.*?))?(?:\r?\n(.*))?$)",
      utf8_options()};
  RE2 balance{R"(^([CD])(\p{Nd}{6})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 value_date_amount{R"(^(\p{Nd}{6})([A-Z]{3})(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
  RE2 date_time_offset{R"(^(\p{Nd}{6})(\p{Nd}{4})([+-])(\p{Nd}{4})$)", utf8_options()};
  RE2 floor_limit{R"(^([A-Z]{3})([CD])?(\p{Nd}[\p{Nd},]*)$)", utf8_options()};
};

// Built on first use by whichever thread needs it first, read-only afterwards.
const TagRegexes& tag_regexes() {
  static const TagRegexes regexes;
  return regexes;
}

constexpr std::size_t kMaxGroups = 9;

// The groups of a whole-text match, an empty view for a group that took no part; none when the
// expression does not match.
std::optional<std::array<std::string_view, kMaxGroups>> match_groups(const RE2& re,
                                                                     std::string_view text) {
  std::array<re2::StringPiece, kMaxGroups + 1> pieces;
  const int count = std::min(re.NumberOfCapturingGroups() + 1, static_cast<int>(pieces.size()));
  if (!re.Match(text, 0, text.size(), RE2::ANCHOR_BOTH, pieces.data(), count)) {
    return std::nullopt;
  }
  std::array<std::string_view, kMaxGroups> groups;
  for (int i = 1; i < count; ++i) {
    if (pieces[i].data() != nullptr) groups[i - 1] = std::string_view(pieces[i]);
  }
  return groups;
}

constexpr std::array<std::string_view, 18> kClearingCodes = {"AT", "AU", "BL", "CC", "CH", "CP",
                                                             "ES", "FW", "GR", "HK", "IE", "IN",
                                                             "IT", "PL", "PT", "RU", "SC", "SW"};

constexpr std::array<std::string_view, 9> kStatementLineKeys = {
    "61_ValueDate", "61_EntryDate", "61_CreditIndicator",
    "61_FundsCode", "61_Amount",    "61_TransactionType",
    "61_OwnersRef", "61_BanksRef",  "61_SupplementaryDetails"};

// ---- Lines -------------------------------------------------------------------------------------

// No rule looks past the sixth line: a seventh entry, when present, holds the rest of the text,
// so a huge pasted value is never cut into a million pieces.
constexpr std::size_t kMaxRuleLines = 6;

// The lines of a text cut at LF (empty lines kept; the empty text is one empty line).
std::vector<std::string_view> cut_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(kMaxRuleLines + 1);
  std::size_t start = 0;
  while (lines.size() < kMaxRuleLines) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// A line that opens with "/" carries an account or a party identifier.
bool opens_with_slash(std::string_view line) { return !line.empty() && line.front() == '/'; }

// CR LF pairs become LF, then every LF becomes CR LF; a lone CR stays as it is.
std::string crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    const std::size_t line_end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    out.append(text.substr(start, line_end - start));
    out += "\r\n";
    start = lf + 1;
  }
  if (start < text.size()) out.append(text.substr(start));
  return out;
}

// ---- Splitting rules ---------------------------------------------------------------------------

enum class Cut { Stored, Raw };

// Where one split writes: the tag's key prefix and the occurrence.
struct Target {
  std::string_view name;
  unsigned occurrence;
  FieldValues& values;

  void put(std::string_view key, std::string_view text) const {
    set_component(values, key, occurrence, std::string(text));
  }
  void put_numbered(int n, std::string_view text) const {
    put(fmt::format("{}_Component{}", name, n), text);
  }
};

Cut split_single_line(const Target& target, std::string_view text,
                      const std::vector<std::string_view>& lines) {
  target.put_numbered(1, text);
  return lines.size() > 1 ? Cut::Raw : Cut::Stored;
}

Cut split_statement_number(const Target& target, std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    target.put_numbered(1, text);
    target.put_numbered(2, "");
  } else {
    target.put_numbered(1, text.substr(0, slash));
    target.put_numbered(2, text.substr(slash + 1));
  }
  return Cut::Stored;
}

Cut split_by_regex(const Target& target, const RE2& re, std::string_view text) {
  const auto groups = match_groups(re, text);
  if (!groups) return Cut::Raw;
  const int count = re.NumberOfCapturingGroups();
  for (int i = 0; i < count; ++i) target.put_numbered(i + 1, (*groups)[i]);
  return Cut::Stored;
}

Cut split_50a(const Target& target, const std::vector<std::string_view>& lines) {
  if (lines.size() == 1) {
    target.put_numbered(1, "");
    target.put_numbered(2, lines[0]);
    return Cut::Stored;
  }
  if (lines.size() == 2 && opens_with_slash(lines[0])) {
    target.put_numbered(1, lines[0].substr(1));
    target.put_numbered(2, lines[1]);
    return Cut::Stored;
  }
  return Cut::Raw;
}

Cut split_50k(const Target& target, const std::vector<std::string_view>& lines) {
  const std::size_t first_name = opens_with_slash(lines[0]) ? 1 : 0;
  if (lines.size() - first_name > 4) return Cut::Raw;
  target.put_numbered(1, first_name == 1 ? lines[0].substr(1) : std::string_view{});
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = first_name + i;
    target.put_numbered(static_cast<int>(i) + 2, at < lines.size() ? lines[at] : "");
  }
  return Cut::Stored;
}

struct PartyIdentifier {
  std::string_view mark;
  std::string_view identifier;
};

PartyIdentifier read_party_line(std::string_view line) {
  if (line.starts_with("//")) return {{}, line.substr(1)};  // "/" and the text after "//"
  const auto groups = match_groups(tag_regexes().party_line, line);
  if (groups && !(*groups)[0].empty()) {
    if (line.size() == 2) return {{}, (*groups)[0]};  // "/D" alone is an identifier, not a mark
    return {(*groups)[0], (*groups)[1]};
  }
  return {{}, line.substr(1)};
}

Cut split_party(Tag tag, const Target& target, const std::vector<std::string_view>& lines) {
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

  target.put_numbered(1, party.mark);
  if (clearing) {
    target.put(fmt::format("{}_Component2P", target.name), code.empty() ? "-" : code);
    target.put(fmt::format("{}_Component2S", target.name), number);
  } else {
    target.put_numbered(2, number);
  }
  const std::size_t line_count = a_option ? 1 : 4;
  for (std::size_t i = 0; i < line_count; ++i) {
    const std::size_t at = first_remaining + i;
    target.put_numbered(static_cast<int>(i) + 3, at < lines.size() ? lines[at] : "");
  }
  return Cut::Stored;
}

Cut split_statement_line(const Target& target, std::string_view text) {
  const auto groups = match_groups(tag_regexes().statement_line, text);
  if (!groups) return Cut::Raw;
  for (std::size_t i = 0; i < kStatementLineKeys.size(); ++i) {
    target.put(kStatementLineKeys[i], (*groups)[i]);
  }
  const std::string_view owners_ref = (*groups)[6];
  const std::string_view details = (*groups)[8];
  if (owners_ref.empty() || details.find('\n') != std::string_view::npos) return Cut::Raw;
  return Cut::Stored;
}

Cut split_narrative(const Target& target, std::string_view prefix,
                    const std::vector<std::string_view>& lines) {
  if (lines.size() > kMaxRuleLines) return Cut::Raw;
  for (std::size_t i = 0; i < kMaxRuleLines; ++i) {
    target.put(fmt::format("{}{}", prefix, i + 1), i < lines.size() ? lines[i] : "");
  }
  return Cut::Stored;
}

Cut apply_split_rule(Tag tag, const Target& target, std::string_view text,
                     const std::vector<std::string_view>& lines) {
  const TagRegexes& re = tag_regexes();
  switch (tag) {
    case Tag::T20:
    case Tag::T21:
    case Tag::T25:
      return split_single_line(target, text, lines);
    case Tag::T28C:
      return split_statement_number(target, text);
    case Tag::T34F:
      return split_by_regex(target, re.floor_limit, text);
    case Tag::T13D:
      return split_by_regex(target, re.date_time_offset, text);
    case Tag::T32A:
      return split_by_regex(target, re.value_date_amount, text);
    case Tag::T90D:
    case Tag::T90C:
      return split_by_regex(target, re.totals, text);
    case Tag::T60F:
    case Tag::T60M:
    case Tag::T62F:
    case Tag::T62M:
    case Tag::T64:
    case Tag::T65:
      return split_by_regex(target, re.balance, text);
    case Tag::T50A:
      return split_50a(target, lines);
    case Tag::T50K:
      return split_50k(target, lines);
    case Tag::T52A:
    case Tag::T52D:
    case Tag::T56A:
    case Tag::T56D:
      return split_party(tag, target, lines);
    case Tag::T61:
      return split_statement_line(target, text);
    case Tag::T61_86:
      return split_narrative(target, "61_86_Line", lines);
    case Tag::T72:
      return split_narrative(target, "72_Component", lines);
    case Tag::T86:
      return split_narrative(target, "86_Component", lines);
  }
  return Cut::Raw;
}

// ---- Composing ---------------------------------------------------------------------------------

std::optional<std::string> collect_lines(const FieldValues& values, std::string_view prefix,
                                         unsigned occurrence) {
  std::vector<std::string> lines;
  lines.reserve(kMaxRuleLines);
  for (std::size_t n = 1; n <= kMaxRuleLines; ++n) {
    lines.push_back(get_component(values, fmt::format("{}{}", prefix, n), occurrence));
  }
  return join_nonblank_lines(lines);
}

// The field value from the components alone, the raw value left aside.
std::optional<std::string> compose_components(Tag tag, const FieldValues& values,
                                              unsigned occurrence) {
  const std::string_view name = tag_name(tag);
  const auto component = [&](std::string_view suffix) {
    return get_component(values, fmt::format("{}_Component{}", name, suffix), occurrence);
  };
  const auto run_together = [&](int last) {
    std::string out;
    for (int n = 1; n <= last; ++n) out += component(std::to_string(n));
    return out;
  };
  // The party line and the name-and-address lines of 52A, 52D, 56A and 56D.
  const auto party = [&](bool clearing, int last_line) {
    std::vector<std::string> lines;
    lines.push_back(clearing
                        ? compose_party_identifier(component("1"), component("2P"), component("2S"))
                        : compose_party_identifier(component("1"), {}, component("2")));
    for (int n = 3; n <= last_line; ++n) lines.push_back(component(std::to_string(n)));
    return join_nonblank_lines(lines);
  };

  switch (tag) {
    case Tag::T20:
    case Tag::T21:
    case Tag::T25:
      return component("1");
    case Tag::T28C: {
      std::string out = component("1");
      if (const std::string sequence = component("2"); !sequence.empty()) {
        out += '/';
        out += sequence;
      }
      return out;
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
      const std::string account = component("1");
      if (account.empty()) return component("2");
      return fmt::format("/{}\r\n{}", account, component("2"));
    }
    case Tag::T50K: {
      std::vector<std::string> lines;
      if (const std::string account = component("1"); !account.empty()) {
        lines.push_back("/" + account);
      }
      for (int n = 2; n <= 5; ++n) lines.push_back(component(std::to_string(n)));
      return join_nonblank_lines(lines);
    }
    case Tag::T52A:
      return party(true, 3);
    case Tag::T52D:
      return party(true, 6);
    case Tag::T56A:
      return party(false, 3);
    case Tag::T56D:
      return party(false, 6);
    case Tag::T61: {
      std::string out;
      for (std::size_t i = 0; i < 6; ++i) {
        out += get_component(values, kStatementLineKeys[i], occurrence);
      }
      const std::string owners_ref = get_component(values, "61_OwnersRef", occurrence);
      out += owners_ref.empty() ? "NONREF" : owners_ref;
      if (const std::string banks_ref = get_component(values, "61_BanksRef", occurrence);
          !banks_ref.empty()) {
        out += "//";
        out += banks_ref;
      }
      if (const std::string details = get_component(values, "61_SupplementaryDetails", occurrence);
          !details.empty()) {
        out += "\r\n";
        out += details;
      }
      return out;
    }
    case Tag::T61_86:
      return collect_component_lines(values, occurrence);
    case Tag::T72:
      return collect_component_lines_72(values, occurrence);
    case Tag::T86:
      return collect_component_lines_86(values, occurrence);
  }
  return std::nullopt;
}

}  // namespace

// ---- Field keys
// ----------------------------------------------------------------------------------

std::string occurrence_key(std::string_view key, unsigned occurrence) {
  if (occurrence == 0) return std::string(key);
  return fmt::format("{}#{}", key, occurrence);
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

std::string raw_key(Tag tag) { return fmt::format("{}_Raw", tag_name(tag)); }

bool is_clearing_code(std::string_view code) {
  return std::ranges::find(kClearingCodes, code) != kClearingCodes.end();
}

// ---- Reading and writing components ------------------------------------------------------------

void set_component(FieldValues& values, std::string_view key, unsigned occurrence,
                   std::string text) {
  values.insert_or_assign(occurrence_key(key, occurrence), std::move(text));
}

void set_raw_component(Tag tag, std::string text, unsigned occurrence, FieldValues& values) {
  set_component(values, raw_key(tag), occurrence, std::move(text));
}

std::string get_component(const FieldValues& values, std::string_view key, unsigned occurrence) {
  const auto found = values.find(occurrence_key(key, occurrence));
  return found == values.end() ? std::string() : found->second;
}

// ---- Splitting and composing -------------------------------------------------------------------

bool split_components(Tag tag, std::string_view value, unsigned occurrence, FieldValues& values) {
  std::string text = support::crlf_to_lf(value);
  // A raw value left from an earlier split of the same field would win over the components
  // stored now; the split alone decides whether the field stays raw.
  values.erase(occurrence_key(raw_key(tag), occurrence));

  const Target target{tag_name(tag), occurrence, values};
  const std::vector<std::string_view> lines = cut_lines(text);
  if (apply_split_rule(tag, target, text, lines) == Cut::Stored) {
    const std::optional<std::string> composed = compose_components(tag, values, occurrence);
    if (support::crlf_to_lf(composed.value_or(std::string())) == text) return true;
  }
  set_raw_component(tag, std::move(text), occurrence, values);
  return false;
}

std::optional<std::string> compose_field(Tag tag, const FieldValues& values, unsigned occurrence) {
  if (const std::string raw = get_component(values, raw_key(tag), occurrence); !raw.empty()) {
    return crlf_line_ends(raw);
  }
  return compose_components(tag, values, occurrence);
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

bool is_blank_line(std::string_view line) { return support::trim(line).empty(); }

std::optional<std::string> join_nonblank_lines(std::span<const std::string> lines) {
  std::optional<std::string> joined;
  for (const std::string& line : lines) {
    if (is_blank_line(line)) continue;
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
  return collect_lines(values, "61_86_Line", occurrence);
}

std::optional<std::string> collect_component_lines_72(const FieldValues& values,
                                                      unsigned occurrence) {
  return collect_lines(values, "72_Component", occurrence);
}

std::optional<std::string> collect_component_lines_86(const FieldValues& values,
                                                      unsigned occurrence) {
  return collect_lines(values, "86_Component", occurrence);
}

}  // namespace quorvane::standard
