// SipHash against published vectors, the streaming writer against one-shot hashing, and the
// two zero-key uses (entry seeds, block 5 checksums).
#include "support/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint64_t kK0 = 0x0706050403020100ULL;  // key 00 01 .. 0f
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

// SipHash-2-4, key 00..0f, messages 00 01 .. (n-1): the reference vectors of the SipHash
// authors (vectors.h of the reference implementation); length 15 is the paper's Appendix A.
TEST(SipHash24, MatchesReferenceVectors) {
  const std::uint64_t expected[] = {
      0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
      0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
      0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
      0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
      0x3f2acc7f57c29bdbULL, 0x699ae9f52cbe4794ULL, 0x4bc1b3f0968dd39cULL, 0xbb6dc91da77961bdULL,
  };
  for (std::size_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(quorvane::support::siphash24(counting_bytes(n), kK0, kK1), expected[n]) << n;
  }
  EXPECT_EQ(quorvane::support::siphash24(counting_bytes(63), kK0, kK1), 0x958a324ceb064572ULL);
}

// SipHash-1-3 with the all-zero key over 00 01 .. (n-1): values produced with the SipHash
// authors' reference code (as listed in OCaml's test suite for its SipHash-1-3 string hash),
// checked again here against CPython 3.11's bytes hash, which is SipHash-1-3 with the zero key
// when PYTHONHASHSEED=0.
TEST(SipHash13, MatchesZeroKeyReferenceVectors) {
  const std::uint64_t expected[] = {
      0xd1fba762150c532cULL, 0x68a914128e01e473ULL, 0x010bac45c41e3669ULL, 0x4d4c9a4a8ef6e0adULL,
      0x7cc43f98813e4dbdULL, 0x5abe2169dff36275ULL, 0xe3c25f87624f1cdbULL, 0x2f098ab0c751325aULL,
      0xead411e67ebe2eeaULL, 0x75927f9d95124362ULL, 0xaf9f77a65ab51a1dULL, 0xfe64ce8b6617fcffULL,
      0xa6baf4fb0f9fe1c2ULL, 0xa0cf3211850f8e0dULL, 0x7f86049379fbfe67ULL, 0xf30eb725bb91c9eaULL,
      0x8972188433a5c5b7ULL, 0x4883c49a2c009c1dULL, 0xadc2c0b63044067dULL, 0x091f4a3329f87d19ULL,
  };
  for (std::size_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(quorvane::support::siphash13(counting_bytes(n)), expected[n]) << n;
  }
  EXPECT_EQ(quorvane::support::siphash13("hello"), 0xe2e77b41cb4e1f9eULL);  // CPython check
}

TEST(SipHasher, SplittingTheInputDoesNotChangeTheHash) {
  const std::string text = counting_bytes(37);
  const auto whole = quorvane::support::siphash13(text);
  for (std::size_t cut1 = 0; cut1 <= text.size(); cut1 += 3) {
    for (std::size_t cut2 = cut1; cut2 <= text.size(); cut2 += 5) {
      auto h = quorvane::support::siphash13_new();
      quorvane::support::siphash_write(h, std::string_view(text).substr(0, cut1));
      quorvane::support::siphash_write(h, std::string_view(text).substr(cut1, cut2 - cut1));
      for (char c : text.substr(cut2)) {
        quorvane::support::siphash_write_u8(h, static_cast<std::uint8_t>(c));
      }
      ASSERT_EQ(quorvane::support::siphash_finish(h), whole) << cut1 << "," << cut2;
    }
  }
  auto h = quorvane::support::siphash13_new();
  quorvane::support::siphash_write_u64_le(h, 0x0706050403020100ULL);
  EXPECT_EQ(quorvane::support::siphash_finish(h), quorvane::support::siphash13(counting_bytes(8)));
}

// Expected values from CPython's zero-key SipHash-1-3 over the same byte layout.
TEST(HistoryEntrySeed, HashesTheDocumentedByteLayout) {
  EXPECT_EQ(quorvane::support::history_entry_seed(7, "Prod", "alice", "BANKDEFFXXX/12345", 3),
            5106115441882284692ULL);
  // The 0xFF after each text keeps shifted boundaries apart.
  EXPECT_NE(quorvane::support::history_entry_seed(7, "ab", "c", "x", 1),
            quorvane::support::history_entry_seed(7, "a", "bc", "x", 1));
  EXPECT_NE(quorvane::support::history_entry_seed(7, "Prod", "alice", "K", 1),
            quorvane::support::history_entry_seed(8, "Prod", "alice", "K", 1));
}

TEST(TrailerChecksum, TwelveUpperCaseDigitsOfTheLow48Bits) {
  const std::string fin =
      "{1:F01BANKBEBBAXXX0000000000}{2:O9401200230101BANKDEFFXXXX00000000002301011200N}"
      "{4:\r\n:20:REF\r\n-}";
  EXPECT_EQ(quorvane::support::trailer_checksum_digits(fin), "5274858319C0");
  std::string changed = fin;
  changed[40] = 'X';
  EXPECT_NE(quorvane::support::trailer_checksum_digits(changed), "5274858319C0");
  // Leading zero digits are kept: search a short text whose checksum starts with 0.
  bool found_leading_zero = false;
  for (int i = 0; i < 200 && !found_leading_zero; ++i) {
    const auto digits = quorvane::support::trailer_checksum_digits(std::to_string(i));
    ASSERT_EQ(digits.size(), 12u);
    ASSERT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    found_leading_zero = digits[0] == '0';
  }
  EXPECT_TRUE(found_leading_zero);
}

}  // namespace
