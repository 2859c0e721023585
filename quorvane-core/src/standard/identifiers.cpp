// BIC shape and country checks, and the logical terminal built from a BIC. The country table is
// ISO 3166-1 alpha-2 (every officially assigned code) plus XK, which SWIFT uses for Kosovo.
#include "standard/identifiers.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using support::is_ascii_digit;
using support::is_ascii_upper;

// Keep this table in ascending byte order with no repeats. is_country_code finds entries by binary
// search, so a code added out of place would never be matched.
constexpr std::array<std::string_view, 250> kCountryCodes = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN",
    "CO", "CR", "CU", "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE",
    "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF",
    "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM",
    "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM",
    "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC",
    "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK",
    "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA",
    "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF", "PG",
    "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU", "RW",
    "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS",
    "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO",
    "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI",
    "VN", "VU", "WF", "WS", "XK", "YE", "YT", "ZA", "ZM", "ZW",
};


// The predicate is a plain function pointer, so is_ascii_upper and a lambda without captures can
// both be passed. An empty text passes.
bool all_of(std::string_view text, bool (*predicate)(char)) {
  return std::all_of(text.begin(), text.end(), predicate);
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const std::string_view> country_codes() { return kCountryCodes; }

bool is_country_code(std::string_view text) {
  // Only an exact match counts. "gb" or "GBR" is not found, because the table holds only
  // two-letter upper-case texts.
  return std::binary_search(kCountryCodes.begin(), kCountryCodes.end(), text);
}

// The rules are checked in order and the first one broken is reported. For example, a 10-byte text
// fails on length before its letters are looked at, and "ABCD1EFG" fails the country-code rule.
std::optional<std::string> check_bic(std::string_view text) {
  if (text.size() != 8 && text.size() != 11) {
    return fmt::format("a BIC has 8 or 11 characters, \"{}\" has {}", support::quoted_value(text),
                       text.size());
  }
  if (!all_of(text.substr(0, 4), is_ascii_upper)) {
    return "the party prefix (characters 1-4) must be letters A-Z";
  }
  if (!all_of(text.substr(4, 2), is_ascii_upper)) {
    return "the country code (characters 5-6) must be letters A-Z";
  }
  // From byte 7 on come the location characters and, in an 11-byte BIC, the branch characters.
  if (!all_of(text.substr(6), [](char c) { return is_ascii_upper(c) || is_ascii_digit(c); })) {
    return "location and branch codes must be A-Z or 0-9";
  }
  return std::nullopt;
}

std::optional<std::string> check_country_code(std::string_view text) {
  // Texts shorter than 6 bytes pass here because they have no country code to check. The code is
  // bytes 5-6, counting from 1.
  if (text.size() < 6) return std::nullopt;
  const std::string_view code = text.substr(4, 2);
  if (is_country_code(code)) return std::nullopt;
  // UK gets its own message, which points the user to GB.
  if (code == "UK") return "country code UK is not ISO 3166; the United Kingdom is GB";
  return fmt::format("country code {} is not an ISO 3166 code", code);
}

std::string logical_terminal_from_bic(std::string_view text) {
  // Trimming comes before the length test, so " abcdefgh " counts as 8 bytes and becomes
  // "ABCDEFGHAXXX".
  std::string bic(support::trim(text));
  for (char& c : bic) {
    // Only ASCII letters are changed. Bytes of multi-byte characters are kept as they are, so
    // lengths stay counted in bytes.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (bic.size() == 8) return bic + "AXXX";
  // A UTF-8 continuation byte at the cut means the split would fall inside a character.
  const bool cut_inside_character =
      bic.size() == 11 && (static_cast<unsigned char>(bic[8]) & 0xC0) == 0x80;
  // For example, "ABCDEFGHXYZ" becomes "ABCDEFGH" + "A" + "XYZ", which is "ABCDEFGHAXYZ", 12
  // bytes.
  if (bic.size() == 11 && !cut_inside_character) return bic.substr(0, 8) + "A" + bic.substr(8);
  // Any other length, or a cut inside a character, is returned unchanged apart from trimming and
  // upper-casing.
  return bic;
}

}  // namespace quorvane::standard
