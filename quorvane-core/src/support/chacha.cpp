// ChaCha block function, the generator built on it, and the operating system's random source.
#include "support/chacha.hpp"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace quorvane::support {
namespace {

// Valid for n from 1 to 31 only; quarter_round passes 16, 12, 8 and 7, so the right shift by 32 -
// n never reaches 32.
constexpr std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr void quarter_round(std::array<std::uint32_t, 16>& s, int a, int b, int c, int d) {
  s[a] += s[b]; s[d] ^= s[a]; s[d] = rotl(s[d], 16);
  s[c] += s[d]; s[b] ^= s[c]; s[b] = rotl(s[b], 12);
  s[a] += s[b]; s[d] ^= s[a]; s[d] = rotl(s[d], 8);
  s[c] += s[d]; s[b] ^= s[c]; s[b] = rotl(s[b], 7);
}

// Assembles the word from bytes least significant first, so the key gives the same state whatever
// the host's byte order.
std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::array<std::uint32_t, 16> block_words(const ChaChaKey& key, std::uint64_t counter,
                                          std::uint64_t stream, int rounds) {
  // "expand 32-byte k"
  std::array<std::uint32_t, 16> input{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) input[4 + i] = load_le32(key.data() + 4 * i);
  input[12] = static_cast<std::uint32_t>(counter);
  input[13] = static_cast<std::uint32_t>(counter >> 32);
  input[14] = static_cast<std::uint32_t>(stream);
  input[15] = static_cast<std::uint32_t>(stream >> 32);

  std::array<std::uint32_t, 16> s = input;
  // Each pass is a double round, four column and four diagonal quarter rounds, so 12 rounds run
  // six passes; an odd count would run one round more.
  for (int i = 0; i < rounds; i += 2) {
    quarter_round(s, 0, 4, 8, 12);
    quarter_round(s, 1, 5, 9, 13);
    quarter_round(s, 2, 6, 10, 14);
    quarter_round(s, 3, 7, 11, 15);
    quarter_round(s, 0, 5, 10, 15);
    quarter_round(s, 1, 6, 11, 12);
    quarter_round(s, 2, 7, 8, 13);
    quarter_round(s, 3, 4, 9, 14);
  }
  // Adding the input words back is the ChaCha feed-forward; without it the output could be run
  // backwards to the key.
  for (int i = 0; i < 16; ++i) s[i] += input[i];
  return s;
}

}  // namespace

ChaChaBlock chacha_block(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream,
                         int rounds) {
  const auto words = block_words(key, counter, stream, rounds);
  ChaChaBlock out{};
  for (int i = 0; i < 16; ++i) {
    // Word i becomes bytes 4i to 4i+3, least significant first: a word 0x04030201 gives bytes 01
    // 02 03 04.
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
  return out;
}

ChaChaKey chacha_key_from_seed(std::uint64_t seed) {
  constexpr std::uint64_t kMul = 6364136223846793005ULL;
  constexpr std::uint64_t kInc = 11634580027462260723ULL;
  ChaChaKey key{};
  std::uint64_t s = seed;
  // Each step advances a 64-bit linear congruential state and outputs one 32-bit word with the PCG
  // permutation: xorshift, take bits 27 to 58, then rotate right by the state's top five bits.
  for (int i = 0; i < 8; ++i) {
    s = s * kMul + kInc;  // unsigned: wraps modulo 2^64 as intended
    const auto x = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
    const auto r = static_cast<unsigned>(s >> 59);
    // The & 31 keeps the left shift below 32 when r is 0, where shifting a 32-bit word by 32 would
    // be undefined.
    const std::uint32_t word = (x >> r) | (x << ((32 - r) & 31));
    for (int b = 0; b < 4; ++b) key[4 * i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  return key;
}

ChaCha12Rng chacha12_from_key(const ChaChaKey& key) {
  ChaCha12Rng rng;
  rng.key = key;
  return rng;
}

ChaCha12Rng chacha12_from_seed(std::uint64_t seed) {
  return chacha12_from_key(chacha_key_from_seed(seed));
}

std::expected<void, std::string> os_random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked, so it is called again for the rest; an interrupted
  // call is simply retried.
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()).message());
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

std::expected<ChaCha12Rng, std::string> chacha12_from_os() {
  ChaChaKey key{};
  if (auto filled = os_random_bytes(key); !filled) {
    return std::unexpected("from_os_rng failed: " + filled.error());
  }
  return chacha12_from_key(key);
}

std::uint32_t next_u32(ChaCha12Rng& rng) {
  // next_word starts at 16, so the first draw computes block 0; counter then names the block after
  // the one just loaded.
  if (rng.next_word >= rng.words.size()) {
    rng.words = block_words(rng.key, rng.counter, rng.stream, 12);
    ++rng.counter;
    rng.next_word = 0;
  }
  return rng.words[rng.next_word++];
}

std::uint64_t next_u64(ChaCha12Rng& rng) {
  const std::uint64_t low = next_u32(rng);
  const std::uint64_t high = next_u32(rng);
  // For example, words 1 then 2 give 0x0000000200000001.
  return (high << 32) | low;
}

std::uint64_t uniform_below(ChaCha12Rng& rng, std::uint64_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-and-reject: the high half of x * bound is uniform once the low half
  // is outside the short first stretch of 2^64 mod bound values.
  __extension__ typedef unsigned __int128 Wide;
  Wide product = static_cast<Wide>(next_u64(rng)) * bound;
  auto low = static_cast<std::uint64_t>(product);
  // threshold is 2^64 mod bound and below bound, so a low half at or above bound can never be
  // rejected and the modulo is skipped; for bound 3, threshold is 1 and only a low half of 0 is
  // drawn again.
  if (low < bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      product = static_cast<Wide>(next_u64(rng)) * bound;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t uniform_between(ChaCha12Rng& rng, std::uint64_t low, std::uint64_t high) {
  // An inverted or empty range gives low rather than failing.
  if (low >= high) return low;
  const std::uint64_t span = high - low;
  // For the whole 64-bit range span + 1 would wrap to 0, so a raw draw is returned instead.
  if (span == UINT64_MAX) return next_u64(rng);
  return low + uniform_below(rng, span + 1);
}

}  // namespace quorvane::support
