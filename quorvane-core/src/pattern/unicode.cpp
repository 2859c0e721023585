/*
 * Unicode data from ICU, shaped as the translator needs it: Perl classes as range sets, simple
 * case folding orbits, the folding of whole sets, and the sets a \p query names. Sets taken from
 * ICU pass through ranges_of, so they come back sorted, merged and without surrogates. The fold
 * table and the Unicode Perl sets are built on first use and kept afterwards. A lone name is
 * normalised, then tried as a supported binary property, a general category and a script in that
 * order; a name=value query picks the value's kind from the property.
 */
#include "pattern/unicode.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "pattern/ranges.hpp"

namespace quorvane::pattern {
namespace {

// canonical removes any surrogate range ICU reports.
Ranges ranges_of(const icu::UnicodeSet& set) {
  Ranges out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    out.push_back({static_cast<char32_t>(set.getRangeStart(i)),
                   static_cast<char32_t>(set.getRangeEnd(i))});
  }
  return canonical(std::move(out));
}

Ranges icu_pattern_set(const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString(pattern, -1, US_INV), status);
  // A pattern ICU rejects yields an empty set, not an error.
  return U_SUCCESS(status) ? ranges_of(set) : Ranges{};
}

// Simple case folding orbits: characters that share a simple case fold, such as k, K and the
// Kelvin sign. Sorted by character, each with the index of its orbit.
struct CaseOrbits {
  std::vector<std::pair<char32_t, std::uint32_t>> members;
  std::vector<std::vector<char32_t>> orbits;
};

const CaseOrbits& case_orbits() {
  static const CaseOrbits table = [] {
    std::map<char32_t, std::vector<char32_t>> by_fold;
    // Scans every scalar once, about 1.1 million u_foldCase calls, on the first use of the table.
    for (char32_t c = 0; c <= kMaxScalar; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const auto folded =
          static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
      // Only characters that fold to another go in, grouped under their fold; the fold itself
      // joins its group below.
      if (folded != c) by_fold[folded].push_back(c);
    }
    CaseOrbits t;
    for (auto& [folded, others] : by_fold) {
      // E.g. by_fold[k] holds K (0x4B) and the Kelvin sign (0x212A); adding k and sorting gives
      // the orbit 0x4B, 0x6B, 0x212A, each member recorded with that orbit's index.
      others.push_back(folded);
      std::ranges::sort(others);
      const auto index = static_cast<std::uint32_t>(t.orbits.size());
      for (char32_t c : others) t.members.emplace_back(c, index);
      t.orbits.push_back(std::move(others));
    }
    // Sorted by character so case_orbit can search it by bisection.
    std::ranges::sort(t.members);
    return t;
  }();
  return table;
}

// Property names compare without case, spaces, '_' and '-', and an "is" prefix is ignored.
std::string normalize_name(std::string_view name) {
  std::size_t start = 0;
  bool starts_with_is = false;
  // A leading is is stripped in either case, so Is_Greek and greek both give greek.
  if (name.size() >= 2 && (name[0] == 'i' || name[0] == 'I') && (name[1] == 's' || name[1] == 'S')) {
    starts_with_is = true;
    start = 2;
  }
  std::string out;
  for (std::size_t i = start; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    // Non-ASCII bytes are dropped along with the separators, and ASCII capitals are lowered.
    if (b == ' ' || b == '_' || b == '-' || b >= 0x80) continue;
    out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  // "isc" is the alias of Other (C), not "is" + "c".
  if (starts_with_is && out == "c") out = "isc";
  return out;
}

// The binary properties a pattern may name (those of the Unicode character database files
// PropList, DerivedCoreProperties and emoji-data), in normalized form.
bool is_supported_binary(UProperty property) {
  static const std::set<std::string> names = [] {
    std::set<std::string> set;
    for (const char* n :
         {"ASCII_Hex_Digit", "Alphabetic", "Bidi_Control", "Bidi_Mirrored", "Case_Ignorable",
          "Cased", "Changes_When_Casefolded", "Changes_When_Casemapped",
          "Changes_When_Lowercased", "Changes_When_Titlecased",
          "Changes_When_Uppercased", "Dash", "Default_Ignorable_Code_Point", "Deprecated",
          "Diacritic", "Emoji", "Emoji_Component", "Emoji_Modifier", "Emoji_Modifier_Base",
          "Emoji_Presentation", "Extended_Pictographic", "Extender", "Grapheme_Base",
          "Grapheme_Extend", "Hex_Digit", "IDS_Binary_Operator", "IDS_Trinary_Operator",
          "ID_Continue", "ID_Start", "Ideographic", "Join_Control", "Logical_Order_Exception",
          "Lowercase", "Math", "Noncharacter_Code_Point", "Pattern_Syntax", "Pattern_White_Space",
          "Prepended_Concatenation_Mark", "Quotation_Mark", "Radical", "Regional_Indicator",
          "Sentence_Terminal", "Soft_Dotted", "Terminal_Punctuation", "Unified_Ideograph",
          "Uppercase", "Variation_Selector", "White_Space", "XID_Continue", "XID_Start"}) {
      set.insert(normalize_name(n));
    }
    return set;
  }();
  const char* long_name = u_getPropertyName(property, U_LONG_PROPERTY_NAME);
  // ICU's long name is normalised as the list is, so the lookup matches whatever spelling the list
  // uses.
  return long_name != nullptr && names.contains(normalize_name(long_name));
}

Ranges int_property_set(UProperty property, int32_t value) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyIntPropertyValue(property, value, status);
  return U_SUCCESS(status) ? ranges_of(set) : Ranges{};
}

std::optional<Ranges> general_category(const std::string& norm) {
  // These three are answered before ICU is asked; assigned is the complement of Cn, the unassigned
  // category.
  if (norm == "any") return Ranges{{0, kMaxScalar}};
  if (norm == "ascii") return Ranges{{0, 0x7F}};
  if (norm == "assigned") {
    return negate(int_property_set(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK), kMaxScalar);
  }
  // The mask form lets a major class such as L cover all its subcategories.
  const int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, norm.c_str());
  if (mask == UCHAR_INVALID_CODE) return std::nullopt;
  return int_property_set(UCHAR_GENERAL_CATEGORY_MASK, mask);
}

std::optional<int32_t> script_code(const std::string& norm) {
  const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, norm.c_str());
  if (code == UCHAR_INVALID_CODE) return std::nullopt;
  return code;
}

// Age values: "6.0" or the long form "V6_0" (normalized "v60"); each means every character
// assigned in that version or an earlier one.
std::optional<Ranges> age_set(const std::string& norm) {
  static const std::set<std::string> versions{
      "1.1", "2.0", "2.1", "3.0", "3.1", "3.2", "4.0", "4.1", "5.0", "5.1", "5.2", "6.0", "6.1",
      "6.2", "6.3", "7.0", "8.0", "9.0", "10.0", "11.0", "12.0", "12.1", "13.0", "14.0", "15.0"};
  std::string version = norm;
  // A long form turns back into a version: v60 gives 6.0, v100 gives 10.0 and v121 gives 12.1, the
  // last digit always becoming the minor number.
  if (norm.size() >= 3 && norm[0] == 'v' &&
      norm.find_first_not_of("0123456789", 1) == std::string::npos) {
    version = norm.substr(1, norm.size() - 2) + "." + norm.substr(norm.size() - 1);
  }
  if (!versions.contains(version)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyPropertyAlias(icu::UnicodeString("Age", -1, US_INV),
                         icu::UnicodeString(version.c_str(), -1, US_INV), status);
  if (U_FAILURE(status)) return std::nullopt;
  return ranges_of(set);
}

}  // namespace

const Ranges& perl_unicode(PerlKind kind) {
  // Each set is built from an ICU pattern on the first call and returned by reference afterwards.
  static const Ranges digit = icu_pattern_set("[\\p{Nd}]");
  static const Ranges space = icu_pattern_set("[\\p{White_Space}]");
  // Word characters: alphabetic, marks, decimal digits, connector punctuation and the join
  // controls.
  static const Ranges word =
      icu_pattern_set("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]");
  switch (kind) {
    case PerlKind::Digit: return digit;
    case PerlKind::Space: return space;
    case PerlKind::Word: return word;
  }
  return digit;
}

Ranges perl_ascii(PerlKind kind) {
  switch (kind) {
    case PerlKind::Digit: return {{'0', '9'}};
    case PerlKind::Space: return {{'\t', '\r'}, {' ', ' '}};
    case PerlKind::Word: return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
  }
  return {};
}

const std::vector<char32_t>* case_orbit(char32_t c) {
  const auto& t = case_orbits();
  // (c, 0) sorts no later than any entry for c, so lower_bound lands on c's entry if there is one;
  // nullptr means c has no other case.
  const auto it = std::ranges::lower_bound(t.members, std::make_pair(c, std::uint32_t{0}));
  if (it == t.members.end() || it->first != c) return nullptr;
  return &t.orbits[it->second];
}

void fold_unicode(Ranges& r) {
  const auto& t = case_orbits();
  Ranges extra;
  std::size_t j = 0;
  // Members and ranges are both sorted, so one forward walk tests each member against the only
  // range that could hold it.
  for (const auto& [c, orbit] : t.members) {
    while (j < r.size() && r[j].last < c) ++j;
    if (j == r.size()) break;
    if (r[j].first <= c) {
      for (char32_t m : t.orbits[orbit]) extra.push_back({m, m});
    }
  }
  // The orbit members go back in through union_of, which sorts and merges them with the set.
  if (!extra.empty()) r = union_of(std::move(r), extra);
}

void fold_ascii(Ranges& r) {
  Ranges extra;
  // Each letter range shifts by 32 into the other case: A-C adds a-c, and x-z adds X-Z.
  for (const auto& x : intersect(r, {{'A', 'Z'}})) extra.push_back({x.first + 32, x.last + 32});
  for (const auto& x : intersect(r, {{'a', 'z'}})) extra.push_back({x.first - 32, x.last - 32});
  if (!extra.empty()) r = union_of(std::move(r), extra);
}

std::expected<Ranges, const char*> unicode_property(const AstNode& node) {
  if (node.query != UnicodeQuery::NamedValue) {
    const std::string norm = normalize_name(node.name);
    // cf, sc and lc are general categories here, not the properties they also abbreviate.
    if (norm != "cf" && norm != "sc" && norm != "lc") {
      const UProperty property = u_getPropertyEnum(norm.c_str());
      // A name ICU knows as a property must be a supported binary one; any other, such as Script
      // without a value, is not found rather than tried as a category.
      if (property != UCHAR_INVALID_CODE) {
        if (property >= UCHAR_BINARY_START && property < UCHAR_BINARY_LIMIT &&
            is_supported_binary(property)) {
          return int_property_set(property, 1);
        }
        return std::unexpected(why::kUnicodePropertyNotFound);
      }
    }
    if (auto gc = general_category(norm)) return *gc;
    if (auto script = script_code(norm)) return int_property_set(UCHAR_SCRIPT, *script);
    return std::unexpected(why::kUnicodePropertyNotFound);
  }
  const std::string name = normalize_name(node.name);
  const std::string value = normalize_name(node.value);
  // The name must be a property ICU knows; its value is then read as the kind that property takes.
  const UProperty property = u_getPropertyEnum(name.c_str());
  if (property == UCHAR_INVALID_CODE) return std::unexpected(why::kUnicodePropertyNotFound);
  std::optional<Ranges> set;
  switch (property) {
    case UCHAR_GENERAL_CATEGORY:
    case UCHAR_GENERAL_CATEGORY_MASK:
      set = general_category(value);
      break;
    case UCHAR_SCRIPT:
    case UCHAR_SCRIPT_EXTENSIONS:
      // Script and Script_Extensions both take script names, and each builds its set from its own
      // property.
      if (auto script = script_code(value)) set = int_property_set(property, *script);
      break;
    case UCHAR_AGE:
      set = age_set(value);
      break;
    case UCHAR_GRAPHEME_CLUSTER_BREAK:
    case UCHAR_WORD_BREAK:
    case UCHAR_SENTENCE_BREAK: {
      const int32_t code = u_getPropertyValueEnum(property, value.c_str());
      if (code != UCHAR_INVALID_CODE) set = int_property_set(property, code);
      break;
    }
    // Any other property, binary ones included, has no value form here and ends as value not
    // found.
    default:
      break;
  }
  if (!set) return std::unexpected(why::kUnicodePropertyValueNotFound);
  return *set;
}

}  // namespace quorvane::pattern
