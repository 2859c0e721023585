// A fixed, seeded set of damaged messages and a canonical dump of everything validation makes of
// each: the split of the pasted text, the message record the reader builds and every finding with
// all its fields. Two builds of this program (see compare-validation.sh) over the same cases must
// write the same bytes; a difference is a change in behaviour.
//
// The cases start from clean statements of the shared corpus and from clean MT900, MT910, MT942
// and MT950 messages, and damage them in the ways pasted text goes wrong: flipped, inserted and
// lost bytes, moved or lost lines, cut-off text, characters outside the set, wrong amounts,
// dates, currencies and balances, other line ends, broken headers and bytes that are not UTF-8.
//
// It uses only read_fin, validate_message and split_fin_messages, reading their results through
// `auto`, so the same file builds against older versions of the library.
//
//   bench_validate_compare [--cases N] [--show N] > dump
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/corpus.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/validate.hpp"

namespace {

using quorvane::bench::CorpusRandom;
using quorvane::bench::corpus_amount;

// ---- Clean messages ---------------------------------------------------------------------------

std::string header(std::string_view type) {
  // The type goes right after the O of block 2, so header("950") gives "{2:O950...". Doubled
  // braces are fmt's escape for a literal brace. The text ends inside block 4, after its opening
  // line end, ready for the fields.
  return fmt::format(
      "{{1:F01BANKBEBBAXXX0000000000}}{{2:O{}1200250314BANKDEFFAXXX00000000002503141200N}}{{4:\r\n",
      type);
}

// Clean MT900. Both references and the 72 text come from `number`, and the amount comes from one
// draw below 1,000,000 passed to corpus_amount. The 72 field runs onto a second line, so
// continuation lines are covered too.
std::string mt900(CorpusRandom& random, std::uint64_t number) {
  return header("900") +
         fmt::format(":20:C{:010}\r\n:21:REL{:08}\r\n:25:9-9876543\r\n:13D:2503141200+0100\r\n"
                     ":32A:250314USD{}\r\n:52A:/D/12345678\r\nBANKDEFF\r\n:72:/ACC/TEST {}\r\n"
                     "//CONTINUED\r\n-}}",
                     number, number, corpus_amount(static_cast<std::int64_t>(random.below(1000000))),
                     number);
}

// Clean MT910. The 50K, 52D and 56A parties span several lines, so the reader sees multi-line
// values in several tags of one message.
std::string mt910(CorpusRandom& random, std::uint64_t number) {
  return header("910") +
         fmt::format(":20:C{:010}\r\n:21:REL{:08}\r\n:25:DE44500105175407324931\r\n"
                     ":32A:250314JPY{}\r\n:50K:/12345678\r\nJOHN DOE\r\nMAIN STREET 1\r\n"
                     ":52D://BL12345678\r\nSOME BANK\r\nSOME CITY\r\n:56A:/C/998877\r\nBANKDEFF\r\n"
                     ":72:/BNF/INVOICE {}\r\n-}}",
                     number, number, random.below(100000), number);
}

// Clean MT942. The :90D and :90C entries carry the count and sum of the debit and credit :61 lines
// drawn below, so the undamaged message agrees with itself.
std::string mt942(CorpusRandom& random, std::uint64_t number) {
  std::string text = header("942");
  text += fmt::format(":20:INT{:08}\r\n:25:DE44500105175407324931\r\n:28C:{:05}/001\r\n", number,
                      number % 100000);
  text += ":34F:EURD10,00\r\n:34F:EURC20,00\r\n:13D:2503141200+0100\r\n";
  std::int64_t debits = 0;
  std::int64_t credits = 0;
  int debit_count = 0;
  int credit_count = 0;
  // Zero to four entries. Each entry draws its amount first and then its mark, and that fixed
  // order of draws is part of what keeps every case repeatable.
  const int lines = static_cast<int>(random.below(5));
  for (int i = 0; i < lines; ++i) {
    const auto cents = static_cast<std::int64_t>(500 + random.below(100000));
    const bool debit = random.below(2) == 0;
    (debit ? debits : credits) += cents;
    ++(debit ? debit_count : credit_count);
    text += fmt::format(":61:250314{}{}NTRFREF{:06}//B{:04}\r\n:86:LINE {}\r\n", debit ? "D" : "C",
                        corpus_amount(cents), i, i, i);
  }
  text += fmt::format(":90D:{}EUR{}\r\n:90C:{}EUR{}\r\n:86:END\r\n-}}", debit_count,
                      corpus_amount(debits), credit_count, corpus_amount(credits));
  return text;
}

// Clean MT950. The opening balance of 100000 goes down by each debit line, and the 62F, 64 and 65
// balances all carry the final running value. Example: debits of 300 and 200 leave 99500 in all
// three.
std::string mt950(CorpusRandom& random, std::uint64_t number) {
  std::string text = header("950");
  text += fmt::format(":20:S{:08}\r\n:25:12345678\r\n:28C:{}\r\n", number, number % 1000);
  std::int64_t balance = 100000;
  text += fmt::format(":60F:C250313USD{}\r\n", corpus_amount(balance));
  const int lines = static_cast<int>(random.below(4));
  for (int i = 0; i < lines; ++i) {
    const auto cents = static_cast<std::int64_t>(1 + random.below(50000));
    balance -= cents;
    text += fmt::format(":61:250314D{}S103REF{}\r\n", corpus_amount(cents), i);
  }
  text += fmt::format(":62F:C250314USD{}\r\n:64:C250314USD{}\r\n:65:C250315USD{}\r\n-}}",
                      corpus_amount(balance), corpus_amount(balance), corpus_amount(balance));
  return text;
}

// Draws 4 to 7, half of all, give an MT940 from the shared corpus; one in ten of those has 20
// entries and the rest have zero to four. Each of the other four types gets one draw in eight.
std::string clean_message(CorpusRandom& random, std::uint64_t number) {
  switch (random.below(8)) {
    case 0:
      return mt900(random, number);
    case 1:
      return mt910(random, number);
    case 2:
      return mt942(random, number);
    case 3:
      return mt950(random, number);
    default: {
      const int lines = random.below(10) == 0 ? 20 : static_cast<int>(random.below(5));
      return quorvane::bench::corpus_mt940(random, number, lines);
    }
  }
}

// ---- Damage -----------------------------------------------------------------------------------

template <std::size_t N>
std::string_view pick(CorpusRandom& random, const std::array<std::string_view, N>& choices) {
  // N comes from the array's type, so a list can grow without the call changing. Every entry is
  // equally likely.
  return choices[random.below(N)];
}

std::size_t position(CorpusRandom& random, const std::string& text) {
  // Any point from 0 to the size inclusive, so an insertion or cut can fall after the last byte.
  // On empty text no number is drawn, which shifts every later draw compared with a non-empty
  // text.
  return text.empty() ? 0 : random.below(text.size() + 1);
}

// Lines are views into the text they came from; the joined text is built before it replaces it.
std::string join_lines(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // CRLF goes only between lines, so the joined text never ends with a line end of its own.
    if (i != 0) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Replaces the first occurrence at or after a random point (else the first at all) of `from`.
bool replace_some(CorpusRandom& random, std::string& text, std::string_view from,
                  std::string_view to) {
  std::size_t at = text.find(from, position(random, text));
  // With the fallback to the start, the call fails only when `from` occurs nowhere. The `||` in
  // case 9 and the loop in case 11 rely on that.
  if (at == std::string::npos) at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

// A run of digits and commas (an amount or a date) somewhere after a random point.
bool replace_number(CorpusRandom& random, std::string& text, std::string_view with) {
  std::size_t at = position(random, text);
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
  if (at >= text.size()) return false;
  std::size_t end = at;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ',')) ++end;
  text.replace(at, end - at, with);
  return true;
}

// Bytes inserted by cases 1 and 16. Each entry is drawn equally.
constexpr std::array<std::string_view, 30> kOddBytes = {
    "\r", "\n", "{", "}", ":", "-", "/", ",", " ", "\t", "\x00", "\x7F", "\x80", "\xBF", "\xC0",
    "\xC3", "\xE2\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xFF", "\xEF\xBB\xBF", "\xC2\xA0",
    "\xE2\x80\x83", "\xC2\x85", "\xE3\x80\x80", "\xC3\xA9", "\xE2\x82\xAC", "_", "@", "'"};

// Replacement tags for case 14, written without colons because the surrounding text keeps them.
constexpr std::array<std::string_view, 28> kTags = {
    "20",  "21",  "25", "28C", "34F", "13D", "32A", "50A", "50K", "52A", "52D", "56A", "56D", "60F",
    "60M", "61",  "62F", "62M", "64",  "65",  "72",  "90D", "90C", "86",  "99",  "2",   "ABCD", "6l"};

// Replacement first-line values for case 15. Some contain CRLF, so they add lines of their own
// ahead of whatever followed.
constexpr std::array<std::string_view, 24> kValues = {
    "",         "/",        "//X",       "A//B",      "-X",         ":X:",     "X/",
    "0,",       "0,00",     "00000000000000,1", "1234567890123456,00", "250230", "C250314EUR",
    "D991231XXX1,", "2503140314RCX12,NTRF", "250314C1,NMSCNONREF//X\r\nDETAILS",
    "2503141200-1400",      "EURX1,0",   "+3EUR1,00", "/D/1\r\nBANKDEFF",
    "/X\r\nA\r\nB\r\nC\r\nD\r\nE",
    "LINE\r\n-LINE\r\n:LINE",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    "/ACC/\r\nNOT A CODE\r\n//GOOD"};

// Replacements for the digit-and-comma run that replace_number finds in case 7.
constexpr std::array<std::string_view, 14> kAmounts = {
    "0,",  "0,00", "1,", "1,2", "1,234", "12", ",5", "123456789012345,", "12345678901234,5",
    "99999999999999999999,99", "1,,2", "00,01", "5,1234", "7"};

// Replacements for the same kind of run in case 8. The run hit need not be a date, so these land
// in amounts too.
constexpr std::array<std::string_view, 12> kDates = {
    "250229", "240229", "251301", "250132", "250100", "000000", "991231", "2503", "25031",
    "2503140", "250431", "251231"};

// Case 9 puts one of these in place of one EUR, or of one USD when the text has no EUR.
constexpr std::array<std::string_view, 14> kCurrencies = {
    "USD", "JPY", "KWD", "BHD", "EUX", "XXX", "ABC", "eur", "EU", "EURO", "123", "CHF", "GBP", "E R"};

// Message types written after "{2:O" by case 13, including empty and wrong-length ones.
constexpr std::array<std::string_view, 12> kTypes = {"900", "910", "940", "942", "950", "999",
                                                     "94",  "9400", "103", "",   "9a0", "O940"};

void damage(CorpusRandom& random, std::string& text) {
  // Twenty cases are drawn equally, with 19 going to the default. Changing this count or any draw
  // inside changes every later case, so two builds being compared must run the same cases.
  switch (random.below(20)) {
    case 0:  // flip a bit
      // XOR with one of eight single-bit masks, so exactly one bit of one byte changes.
      if (!text.empty()) text[random.below(text.size())] ^= static_cast<char>(1u << random.below(8));
      break;
    case 1:
      text.insert(position(random, text), pick(random, kOddBytes));
      break;
    case 2:
      if (!text.empty()) {
        const std::size_t at = random.below(text.size());
        // Removes one to four bytes from a point before the end; erase stops at the end of the
        // text.
        text.erase(at, 1 + random.below(4));
      }
      break;
    case 3: {
      auto lines = quorvane::standard::split_crlf_lines(text);
      // The two indices are drawn independently and can be equal, which leaves the text as it was.
      std::swap(lines[random.below(lines.size())], lines[random.below(lines.size())]);
      text = join_lines(lines);
      break;
    }
    case 4: {
      auto lines = quorvane::standard::split_crlf_lines(text);
      const std::size_t at = random.below(lines.size());
      // Inserts a copy of line `at` before it, so that line appears twice in a row.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
      text = join_lines(lines);
      break;
    }
    case 5: {
      auto lines = quorvane::standard::split_crlf_lines(text);
      // Drops one whole line together with its line end.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(random.below(lines.size())));
      text = join_lines(lines);
      break;
    }
    case 6:
      // Cuts the text at a random point. The point can equal the length, which leaves the text
      // whole.
      text.resize(position(random, text));
      break;
    case 7:
      replace_number(random, text, pick(random, kAmounts));
      break;
    case 8:
      replace_number(random, text, pick(random, kDates));
      break;
    case 9:
      replace_some(random, text, "EUR", pick(random, kCurrencies)) ||
          replace_some(random, text, "USD", pick(random, kCurrencies));
      break;
    case 10: {  // balances: marks, kinds, an extra forward balance
      // kFrom and kTo are paired by index and must stay the same length. The pairs turn a credit
      // mark into a debit or back, a final balance into an interim one, or 64 into 65. The last
      // pair adds a 65 balance before the end of block 4.
      constexpr std::array<std::string_view, 8> kFrom = {":60F:C", ":62F:C", ":64:C", ":62F:D",
                                                         ":60F:", ":62F:", ":64:", "\r\n-}"};
      constexpr std::array<std::string_view, 8> kTo = {
          ":60F:D", ":62F:D", ":64:D", ":62F:C", ":60M:", ":62M:", ":65:",
          "\r\n:65:C250301EUR1,00\r\n-}"};
      const std::size_t which = random.below(kFrom.size());
      replace_some(random, text, kFrom[which], kTo[which]);
      break;
    }
    case 11: {  // line ends
      constexpr std::array<std::string_view, 5> kEnds = {"\n", "\r", "\r\r\n", "\n\r", "\r\n\r\n"};
      const std::string_view to = pick(random, kEnds);
      // Half the time the line ends change repeatedly. The doubled end is written as a lone "\n"
      // and stops after one change. Other ends repeat until no CRLF is found or a one-in-eight
      // draw ends the loop. Otherwise a single CRLF is changed.
      if (random.below(2) == 0) {
        while (replace_some(random, text, "\r\n", to == "\r\n\r\n" ? "\n" : to) && to != "\r\n\r\n" &&
               random.below(8) != 0) {
        }
      } else {
        replace_some(random, text, "\r\n", to);
      }
      break;
    }
    case 12: {  // block headers
      // Paired by index like the balance pairs. Some pairs add block 3 or block 5, and one drops
      // the line end that opens block 4.
      constexpr std::array<std::string_view, 10> kFrom = {"{1:F01", "{2:O", "0000000000}",
                                                          "{4:\r\n", "}{2:", "BANKBEBB",
                                                          "1200N}", "{1:", "-}", "BANKDEFF"};
      constexpr std::array<std::string_view, 10> kTo = {"{1:X21", "{2:I", "00000}",
                                                        "{4:", "}{3:{108:REF}}{2:", "BANK1EBB",
                                                        "1299U}", "{1:{", "-}{5:{CHK:1}}",
                                                        "BANKQQFF"};
      const std::size_t which = random.below(kFrom.size());
      replace_some(random, text, kFrom[which], kTo[which]);
      break;
    }
    case 13:
      // The first step prefixes a picked type to the existing one; if there is no output block 2,
      // it turns "{2:" into "{2:O". The second step overwrites the three bytes after the first
      // "{2:O" (fewer at the text's end). Example: "{2:O940" becomes "{2:O999940", then
      // "{2:O94940" when "94" is picked.
      replace_some(random, text, "{2:O", fmt::format("{{2:O{}", pick(random, kTypes))) ||
          replace_some(random, text, "{2:", "{2:O");
      if (const std::size_t at = text.find("{2:O"); at != std::string::npos) {
        text.replace(at + 4, std::min<std::size_t>(3, text.size() - at - 4), pick(random, kTypes));
      }
      break;
    case 14: {  // a field's tag
      // Finds a line that opens with a colon after a random point, or else the first such line.
      // The tag runs to the next colon anywhere after it, so on a line with no second colon the
      // cut reaches into later lines. Example: "\r\n:32A:250314" with "6l" picked gives
      // "\r\n:6l:250314".
      std::size_t at = text.find("\r\n:", position(random, text));
      if (at == std::string::npos) at = text.find("\r\n:");
      if (at == std::string::npos) break;
      const std::size_t end = text.find(':', at + 3);
      if (end == std::string::npos) break;
      text.replace(at + 3, end - at - 3, pick(random, kTags));
      break;
    }
    case 15: {  // a field's value
      // Only the value's first line is replaced, from the colon after the tag to the next CRLF.
      // Continuation lines stay, so a kValues entry containing CRLF adds lines instead of
      // replacing them.
      std::size_t at = text.find("\r\n:", position(random, text));
      if (at == std::string::npos) at = text.find("\r\n:");
      if (at == std::string::npos) break;
      const std::size_t colon = text.find(':', at + 3);
      const std::size_t next = text.find("\r\n", colon == std::string::npos ? at + 3 : colon);
      if (colon == std::string::npos || next == std::string::npos) break;
      text.replace(colon + 1, next - colon - 1, pick(random, kValues));
      break;
    }
    case 16:  // a character outside the set or outside UTF-8 inside a value
      if (const std::size_t at = text.find("\r\n:", position(random, text)); at != std::string::npos) {
        // The insert lands 6 to 13 bytes after the CRLF that opens a line, clamped to the text's
        // end, so it falls inside that field's tag or value or a later one. With no line start
        // after the point, nothing is inserted.
        text.insert(std::min(text.size(), at + 6 + random.below(8)), pick(random, kOddBytes));
      }
      break;
    case 17:  // white space and marks around the message
      // Adds text before the first block or after the last. The default inner case adds a trailer
      // block.
      switch (random.below(4)) {
        case 0:
          text.insert(0, random.below(2) == 0 ? "\xEF\xBB\xBF \r\n" : "\xE2\x80\x83\t");
          break;
        case 1:
          text += random.below(2) == 0 ? " \r\n\xC2\xA0" : "\r\n\xC3";
          break;
        case 2:
          text.insert(0, "junk ");
          break;
        default:
          text += "{5:{CHK:123456789ABC}}";
          break;
      }
      break;
    case 18: {  // an amount made longer or shorter by digits
      // A run of one to eighteen copies of one digit goes before or after a comma found from a
      // random point, or else the first comma. Example: "1,00" with "777" becomes "1777,00" or
      // "1,77700".
      const std::string digits(1 + random.below(18), static_cast<char>('0' + random.below(10)));
      replace_some(random, text, ",", random.below(2) == 0 ? digits + "," : "," + digits);
      break;
    }
    default: {  // a field's digit changed, which unbalances a statement
      // The digit before a comma gets a new draw, which can equal the old digit and leave the text
      // as it was. A comma that does not follow a digit is left alone.
      std::size_t at = text.find(',', position(random, text));
      if (at == std::string::npos) at = text.find(',');
      if (at != std::string::npos && at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') {
        text[at - 1] = static_cast<char>('0' + random.below(10));
      }
      break;
    }
  }
}

// ---- The dump ---------------------------------------------------------------------------------

void put_escaped(std::string& out, std::string_view text) {
  // Bytes below 0x20, bytes from 0x7F up, the quote and the backslash become \xHH in capitals.
  // Each dumped string is then ASCII on one line, and its closing quote is never ambiguous.
  // Example: A, CR, LF is written as "A\x0D\x0A".
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      out += fmt::format("\\x{:02X}", byte);
    } else {
      out += c;
    }
  }
  out += '"';
}

std::uint64_t fnv1a(std::string_view text) {
  // These are the 64-bit FNV-1a offset basis and prime, with each byte XORed in before the
  // multiply. The hash only labels a case's text in the dump.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

void dump_message(std::string& out, std::string_view text) {
  // Every part of the reader's record and every finding is written in a fixed order, so the same
  // behaviour gives the same bytes. A finding without a field index prints "-".
  const auto message = quorvane::standard::read_fin(text);
  out += "  direction ";
  put_escaped(out, message.direction);
  out += '\n';
  for (const auto& [key, value] : message.header) {
    out += "  header ";
    put_escaped(out, key);
    out += ' ';
    put_escaped(out, value);
    out += '\n';
  }
  out += "  block3 ";
  if (message.block3) {
    put_escaped(out, *message.block3);
  } else {
    out += "none";
  }
  out += '\n';
  for (const auto& field : message.fields) {
    out += "  field ";
    put_escaped(out, field.tag);
    out += ' ';
    put_escaped(out, field.value);
    out += '\n';
  }
  out += "  block5 ";
  if (message.block5) {
    put_escaped(out, *message.block5);
  } else {
    out += "none";
  }
  out += '\n';
  for (const auto& problem : message.problems) {
    out += "  problem ";
    put_escaped(out, problem);
    out += '\n';
  }
  for (const auto& issue : quorvane::standard::validate_message(message)) {
    // Severity is written as its numeric value, so renaming an enumerator leaves the dump
    // unchanged but changing its value does not.
    out += fmt::format("  issue {} {} ", static_cast<int>(issue.severity),
                       issue.field ? fmt::format("{}", *issue.field) : std::string("-"));
    put_escaped(out, issue.tag);
    out += ' ';
    put_escaped(out, issue.component);
    out += ' ';
    put_escaped(out, issue.code);
    out += ' ';
    put_escaped(out, issue.message);
    out += '\n';
  }
}

// One case: one to three messages, each damaged zero to three times, pasted with a separator.
std::string make_case(CorpusRandom& random, std::uint64_t number) {
  // A separator goes only between messages. "\r\n" is listed twice, so it is drawn twice as often,
  // and "" lets two messages abut.
  constexpr std::array<std::string_view, 8> kSeparators = {"\r\n", "\r\n", "", "\n", " \r\n\r\n",
                                                           "JUNK", "{", "\xC2\xA0"};
  // One message five times in six, otherwise two or three.
  const std::size_t count = random.below(6) == 0 ? 2 + random.below(2) : 1;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // Message numbers never collide across cases, because a case holds at most three messages and
    // each case owns four numbers.
    std::string message = clean_message(random, number * 4 + i);
    // One message in eight stays clean. The rest get one to three damages applied in turn, each
    // working on what the earlier ones left.
    const std::size_t damages = random.below(8) == 0 ? 0 : 1 + random.below(3);
    for (std::size_t d = 0; d < damages; ++d) damage(random, message);
    if (i != 0) text += pick(random, kSeparators);
    text += message;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t cases = 40000;
  long show = -1;
  // Options come in pairs. An unknown option or a trailing lone argument is ignored, and a number
  // strtoull or strtol cannot read becomes 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--cases") cases = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--show") show = std::strtol(argv[i + 1], nullptr, 10);
  }
  // One random stream serves the whole run, and each case draws from where the previous one
  // stopped. Case N therefore depends on every case before it, and the same seed gives the same
  // cases on every run.
  CorpusRandom random(0x5eed940);
  std::string out;
  std::uint64_t messages = 0;
  for (std::uint64_t number = 0; number < cases; ++number) {
    const std::string text = make_case(random, number);
    // With --show, every case up to N is still built, which keeps the stream in step. Only case
    // N's raw bytes are written and nothing is dumped, and a number at or past --cases writes
    // nothing.
    if (show >= 0) {
      if (static_cast<std::uint64_t>(show) == number) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
      }
      continue;
    }
    // The size and hash identify the case's text in the dump without printing it; --show prints
    // the text itself.
    out += fmt::format("case {} bytes {} hash {:016x}\n", number, text.size(), fnv1a(text));
    const auto pieces = quorvane::standard::split_fin_messages(text);
    for (const auto& piece : pieces) {
      const std::string_view view(piece);
      // The offset is the first place the piece's bytes occur in the case, which for a repeated
      // message is the earlier copy.
      out += fmt::format(" piece at {} bytes {}\n", text.find(view), view.size());
      dump_message(out, view);
      ++messages;
    }
    // When the splitter finds no message, the whole case is read as one, so every case reaches
    // read_fin and validate_message.
    if (pieces.empty()) {
      out += " whole\n";
      dump_message(out, text);
      ++messages;
    }
    // The dump is flushed in chunks of a little over 1 MiB to bound memory. Chunk boundaries do
    // not change the bytes written.
    if (out.size() > (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  out += fmt::format("cases {} messages {}\n", cases, messages);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The summary goes to stderr, so stdout carries only the dump being compared.
  std::fprintf(stderr, "validate_compare: %llu cases, %llu messages\n",
               static_cast<unsigned long long>(cases), static_cast<unsigned long long>(messages));
  return 0;
}
