// The ChaCha generator against published vectors, and the properties its callers rely on:
// the seed expansion byte for byte, reproducible streams and unbiased bounded draws.
#include "support/chacha.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using quorvane::support::ChaChaKey;

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// draft-strombergson-chacha-test-vectors, TC1: all-zero key and IV, 256-bit key.
TEST(ChaChaBlock, MatchesPublishedZeroKeyVectors) {
  const ChaChaKey zero{};
  EXPECT_EQ(hex(quorvane::support::chacha_block(zero, 0, 0, 12)),
            "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
            "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be");
  EXPECT_EQ(hex(quorvane::support::chacha_block(zero, 1, 0, 12)),
            "0bd58841203e74fe86fc71338ce0173dc628ebb719bdcbcc151585214cc089b4"
            "42258dcda14cf111c602b8971b8cc843e91e46ca905151c02744a6b017e69316");
  // The 20-round vector of the same draft (and of RFC 7539's first test) pins the round loop.
  EXPECT_EQ(hex(quorvane::support::chacha_block(zero, 0, 0, 20)).substr(0, 64),
            "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7");
}

TEST(ChaCha12Rng, StreamReadsTheKeystreamAsLittleEndianWords) {
  auto rng = quorvane::support::chacha12_from_key(ChaChaKey{});
  EXPECT_EQ(quorvane::support::next_u64(rng), 0x53f955076a9af49bULL);
  EXPECT_EQ(quorvane::support::next_u32(rng), 0x12ce1f81U);
  // Words 3..15 of block 0, then block 1 begins.
  for (int i = 0; i < 13; ++i) quorvane::support::next_u32(rng);
  EXPECT_EQ(quorvane::support::next_u32(rng), 0x4188d50bU);
}

// The value-stability check of the Rust rand crate's StdRng (ChaCha12): the first u64 of a
// given key, then the first u64 of a generator keyed with the next eight words.
TEST(ChaCha12Rng, MatchesRandStdRngStabilityVector) {
  ChaChaKey key{1, 0, 0, 0, 23, 0, 0, 0, 200, 1, 0, 0, 210, 30, 0, 0};
  auto rng = quorvane::support::chacha12_from_key(key);
  EXPECT_EQ(quorvane::support::next_u64(rng), 10719222850664546238ULL);
  ChaChaKey child_key{};
  for (int w = 0; w < 8; ++w) {
    const std::uint32_t word = quorvane::support::next_u32(rng);
    for (int b = 0; b < 4; ++b) child_key[4 * w + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  auto child = quorvane::support::chacha12_from_key(child_key);
  EXPECT_EQ(quorvane::support::next_u64(child), 14064965282130556830ULL);
}

// Expected keys computed with a separate Python script from the PCG32 step and output function
// (multiplier 6364136223846793005, increment 11634580027462260723, xorshift 18/27, rotate by
// the top five bits).
TEST(ChaChaSeed, ExpandsU64SeedsWithPcg32) {
  struct Case {
    std::uint64_t seed;
    const char* key;
  };
  const Case cases[] = {
      {0, "ecf273f981b5cd4587f0467306ad6cadd0d0a3e33317e767f29bea72d78a7dfe"},
      {1, "ead81d725d26104e899c3bf842ce782ebad303da9997d2c2120256ac7366fb1b"},
      {42, "a48fa17b58323d0aeab8a1cc690114b82b8cc87518b4f7548d446ea1e4df20f2"},
      {UINT64_MAX, "2f4792e3d610281035542d952cf95e439ae9347b03ddc537637ac7b04320613e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(quorvane::support::chacha_key_from_seed(c.seed)), c.key) << c.seed;
  }
}

TEST(ChaCha12Rng, SameSeedSameStreamOtherSeedOtherStream) {
  auto a = quorvane::support::chacha12_from_seed(7);
  auto b = quorvane::support::chacha12_from_seed(7);
  auto c = quorvane::support::chacha12_from_seed(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {  // crosses several block boundaries
    const auto x = quorvane::support::next_u64(a);
    EXPECT_EQ(x, quorvane::support::next_u64(b));
    differs |= x != quorvane::support::next_u64(c);
  }
  EXPECT_TRUE(differs);
}

TEST(ChaCha12Rng, OsKeyedGeneratorsDiffer) {
  auto a = quorvane::support::chacha12_from_os();
  auto b = quorvane::support::chacha12_from_os();
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_NE(a->key, b->key);
}

TEST(UniformDraws, StayInRangeAndReachEveryValue) {
  auto rng = quorvane::support::chacha12_from_seed(1);
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto v = quorvane::support::uniform_below(rng, 7);
    ASSERT_LT(v, 7u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  for (int i = 0; i < 2000; ++i) {
    const auto v = quorvane::support::uniform_between(rng, 5, 9);
    ASSERT_GE(v, 5u);
    ASSERT_LE(v, 9u);
  }
  EXPECT_EQ(quorvane::support::uniform_below(rng, 1), 0u);
  EXPECT_EQ(quorvane::support::uniform_between(rng, 3, 3), 3u);
  // The full 64-bit range must not overflow the span computation.
  (void)quorvane::support::uniform_between(rng, 0, UINT64_MAX);
}

TEST(UniformDraws, LargeBoundsAreNotBiasedTowardsLowValues) {
  // With bound 3 * 2^62 a modulo reduction would give the lowest third twice the weight of
  // the rest; multiply-and-reject gives each third about the same share.
  auto rng = quorvane::support::chacha12_from_seed(99);
  const std::uint64_t bound = 3ULL << 62;
  int low_third = 0;
  const int n = 30000;
  for (int i = 0; i < n; ++i) low_third += quorvane::support::uniform_below(rng, bound) < (1ULL << 62);
  EXPECT_NEAR(low_third, n / 3, n / 30);
}

}  // namespace
