// The benchmarks' shared corpus: clean MT940 statements from a seed, each with a given number of
// statement lines whose debits and credits add up to the closing balance and whose narratives
// read like real SEPA ones, and the pasted text of many of them one after another (CR LF between
// messages), as a tester would paste a day's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quorvane::bench {

// SplitMix64: a small seeded source, so the same seed always gives the same corpus.
class CorpusRandom {
 public:
  explicit CorpusRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

 private:
  std::uint64_t state_;
};

inline std::string corpus_amount(std::int64_t cents) {
  return fmt::format("{},{:02}", cents / 100, cents % 100);
}

// Payers and payees as SEPA narratives name them.
inline constexpr std::string_view kCorpusNames[] = {
    "MUELLER UND SOEHNE GMBH", "JEAN-PIERRE DUPONT",     "STADTWERKE E2 NORD AG",
    "A. VAN DER BERG",         "OY SUOMEN E-KAUPPA AB", "ROSSI E FIGLI SRL",
};

// The narrative of one statement line as banks write SEPA credit transfers and direct debits:
// "/" separated codes with an end-to-end reference (E2E followed by digits, which reads like a
// number's exponent), a mandate, an IBAN, a name and remittance text with long digit runs.
inline std::string corpus_narrative(CorpusRandom& random, std::uint64_t number, int line) {
  const std::string_view name = kCorpusNames[random.below(std::size(kCorpusNames))];
  return fmt::format(
      ":86:/EREF/E2E{:04}{:08}/MREF/M{:06}E{:01}\r\n/IBAN/DE{:02}{:018}/NAME/{}\r\n"
      "/REMI/INVOICE 2503/{:06}/1E5 LOT {:012}\r\n",
      4089 + line, random.below(100000000), number % 1000000, line % 10, random.below(100),
      random.below(1000000000000000000ULL), name, random.below(1000000),
      random.below(1000000000000ULL));
}

// One statement: number `number` of the corpus, `lines` statement lines, amounts from `random`.
inline std::string corpus_mt940(CorpusRandom& random, std::uint64_t number, int lines) {
  std::string text = fmt::format(
      "{{1:F01BANKBEBBAXXX{:04}{:06}}}{{2:O9401200250314BANKDEFFAXXX00000000002503141200N}}{{4:\r\n",
      number % 10000, number % 1000000);
  const std::int64_t opening = static_cast<std::int64_t>(1'000'000'00 + random.below(50'000'000'00));
  std::int64_t balance = opening;
  text += fmt::format(":20:STMT{:08}\r\n:25:DE44500105175407324931\r\n:28C:{:05}/001\r\n", number,
                      number % 100000);
  text += fmt::format(":60F:C250313EUR{}\r\n", corpus_amount(opening));
  for (int i = 0; i < lines; ++i) {
    const auto cents = static_cast<std::int64_t>(1 + random.below(5'000'000));
    const bool debit = random.below(2) == 0;
    balance += debit ? -cents : cents;
    text += fmt::format(
        ":61:2503140314{}{}NTRFE2E{:06}-{:04}//BANK{:08}\r\nINVOICE {:06} 1E5 SEPA\r\n",
        debit ? "D" : "C", corpus_amount(cents), number % 1000000, i, random.below(100000000),
        random.below(1000000));
    text += corpus_narrative(random, number, i);
  }
  const char mark = balance < 0 ? 'D' : 'C';
  const std::int64_t magnitude = balance < 0 ? -balance : balance;
  text += fmt::format(":62F:{}250314EUR{}\r\n:64:{}250314EUR{}\r\n", mark,
                      corpus_amount(magnitude), mark, corpus_amount(magnitude));
  text += ":86:END OF STATEMENT\r\n-}";
  return text;
}

// `count` statements of `lines` lines each, joined by CR LF. The benchmarks' standard corpus is
// 3,150 statements of 20 lines (about 15 MB) from seed 940.
inline std::string corpus_mt940_text(std::uint64_t seed, std::size_t count, int lines) {
  CorpusRandom random(seed);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += "\r\n";
    text += corpus_mt940(random, i, lines);
  }
  return text;
}

inline constexpr std::size_t kCorpusMessages = 3150;
inline constexpr int kCorpusLines = 20;
inline constexpr std::uint64_t kCorpusSeed = 940;

}  // namespace quorvane::bench
