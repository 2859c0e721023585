// SipHash with a 128-bit key and 64-bit output, fed incrementally: SipHash-1-3 gives the seed of
// an account-history entry and the checksum of the block 5 trailer, both with the all-zero key;
// SipHash-2-4 is here because its published vectors pin down the shared machinery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::support {

// The running state of one hash. The result depends only on the concatenated bytes written,
// not on how they were split between writes.
struct SipHasher {
  std::uint64_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
  std::uint64_t tail = 0;      // bytes not yet forming a whole word, little-endian
  std::size_t tail_len = 0;
  std::uint64_t total_len = 0;
  int compression_rounds = 1;
  int finalization_rounds = 3;
};

// Key halves k0 and k1 are the key's bytes 0-7 and 8-15 read little-endian.
SipHasher siphash13_new(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
SipHasher siphash24_new(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

void siphash_write(SipHasher& hasher, std::span<const std::uint8_t> bytes);
void siphash_write(SipHasher& hasher, std::string_view bytes);
void siphash_write_u8(SipHasher& hasher, std::uint8_t byte);
void siphash_write_u64_le(SipHasher& hasher, std::uint64_t value);
// The hash of everything written so far; the state is left as it was.
std::uint64_t siphash_finish(const SipHasher& hasher);

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
std::uint64_t siphash24(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

// The seed of one account-history entry seen from one account: SipHash-1-3, zero key, over the
// settings seed (8 bytes LE), the environment, user and account key texts each followed by 0xFF,
// and the entry id (8 bytes LE).
std::uint64_t history_entry_seed(std::uint64_t settings_seed, std::string_view environment,
                                 std::string_view user, std::string_view account_key,
                                 std::uint64_t entry_id);

// The 12 upper-case hexadecimal digits of the block 5 checksum of a FIN text: the low 48 bits of
// SipHash-1-3, zero key, over the text's bytes followed by 0xFF.
std::string trailer_checksum_digits(std::string_view fin_text);

}  // namespace quorvane::support
