// The seedable random generator behind reproducible field values: the ChaCha12 stream cipher
// used as a generator (256-bit key, 64-bit block counter, 64-bit stream number), keyed from a
// 64-bit seed or from the operating system's random source. Uniform draws are our own code so
// that a seed gives the same values with every standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quorvane::support {

using ChaChaKey = std::array<std::uint8_t, 32>;
using ChaChaBlock = std::array<std::uint8_t, 64>;

// The keystream block `counter` of stream `stream`: the original ChaCha layout (constants,
// eight key words, counter in words 12-13, stream in words 14-15), `rounds` rounds (8, 12, 20).
ChaChaBlock chacha_block(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream,
                         int rounds);

// The generator's whole state. The output is the keystream read as little-endian 32-bit words,
// block after block, starting at block 0 of stream 0.
struct ChaCha12Rng {
  ChaChaKey key{};
  std::uint64_t counter = 0;  // the next block to compute
  std::uint64_t stream = 0;
  std::array<std::uint32_t, 16> words{};
  std::size_t next_word = 16;  // 16: the current block is used up
};

// The 32-byte key of a 64-bit seed (the PCG32 expansion: eight steps, one word each).
ChaChaKey chacha_key_from_seed(std::uint64_t seed);

ChaCha12Rng chacha12_from_key(const ChaChaKey& key);
ChaCha12Rng chacha12_from_seed(std::uint64_t seed);
// Keyed with 32 bytes of the operating system's random source; its failure gives
// "from_os_rng failed: " and the system's reason.
std::expected<ChaCha12Rng, std::string> chacha12_from_os();

// Fills `out` from the operating system's random source, or answers the system's reason.
std::expected<void, std::string> os_random_bytes(std::span<std::uint8_t> out);

std::uint32_t next_u32(ChaCha12Rng& rng);
// Two consecutive words, the first as the low half.
std::uint64_t next_u64(ChaCha12Rng& rng);

// A uniform number in [0, bound); bound must not be 0. Unbiased (multiply and reject).
std::uint64_t uniform_below(ChaCha12Rng& rng, std::uint64_t bound);
// A uniform number in [low, high]; low must not exceed high.
std::uint64_t uniform_between(ChaCha12Rng& rng, std::uint64_t low, std::uint64_t high);

}  // namespace quorvane::support
