// SipHash-c-d as published by Aumasson and Bernstein, written as a streaming hasher.
#include "support/siphash.hpp"

namespace quorvane::support {
namespace {

// n must stay within 1 to 63, since a shift by 64 is undefined; sip_round passes only 13, 16, 17,
// 21 and 32.
constexpr std::uint64_t rotl(std::uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

// One round: add-rotate-xor steps on the pairs (v0, v1) and (v2, v3), then crossed between them;
// the order and rotation counts are the algorithm itself, and any change alters every hash.
void sip_round(SipHasher& h) {
  h.v0 += h.v1; h.v1 = rotl(h.v1, 13); h.v1 ^= h.v0; h.v0 = rotl(h.v0, 32);
  h.v2 += h.v3; h.v3 = rotl(h.v3, 16); h.v3 ^= h.v2;
  h.v0 += h.v3; h.v3 = rotl(h.v3, 21); h.v3 ^= h.v0;
  h.v2 += h.v1; h.v1 = rotl(h.v1, 17); h.v1 ^= h.v2; h.v2 = rotl(h.v2, 32);
}

// Absorbs one 64-bit message word: xored into v3 before the rounds and into v0 after them.
void compress(SipHasher& h, std::uint64_t word) {
  h.v3 ^= word;
  for (int i = 0; i < h.compression_rounds; ++i) sip_round(h);
  h.v0 ^= word;
}

// The round counts are kept in the state, so compress and siphash_finish serve both variants.
SipHasher make(std::uint64_t k0, std::uint64_t k1, int c, int d) {
  SipHasher h;
  h.v0 = k0 ^ 0x736f6d6570736575ULL;  // "somepseudorandomlygeneratedbytes"
  h.v1 = k1 ^ 0x646f72616e646f6dULL;
  h.v2 = k0 ^ 0x6c7967656e657261ULL;
  h.v3 = k1 ^ 0x7465646279746573ULL;
  h.compression_rounds = c;
  h.finalization_rounds = d;
  return h;
}

}  // namespace

SipHasher siphash13_new(std::uint64_t k0, std::uint64_t k1) { return make(k0, k1, 1, 3); }
SipHasher siphash24_new(std::uint64_t k0, std::uint64_t k1) { return make(k0, k1, 2, 4); }

// Bytes fill the tail from its low end, so the word compressed is the next eight bytes read
// little-endian; the tail is compressed and emptied as soon as it reaches 8, so it holds at most 7
// between calls.
void siphash_write_u8(SipHasher& hasher, std::uint8_t byte) {
  hasher.tail |= static_cast<std::uint64_t>(byte) << (8 * hasher.tail_len);
  ++hasher.tail_len;
  ++hasher.total_len;
  if (hasher.tail_len == 8) {
    compress(hasher, hasher.tail);
    hasher.tail = 0;
    hasher.tail_len = 0;
  }
}

void siphash_write(SipHasher& hasher, std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && hasher.tail_len != 0) siphash_write_u8(hasher, bytes[i++]);
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    for (int b = 0; b < 8; ++b) word |= static_cast<std::uint64_t>(bytes[i + b]) << (8 * b);
    compress(hasher, word);
    // Whole words bypass siphash_write_u8, so their length is counted here.
    hasher.total_len += 8;
  }
  while (i < bytes.size()) siphash_write_u8(hasher, bytes[i++]);
}

void siphash_write(SipHasher& hasher, std::string_view bytes) {
  siphash_write(hasher, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size()));
}

void siphash_write_u64_le(SipHasher& hasher, std::uint64_t value) {
  std::uint8_t bytes[8];
  for (int b = 0; b < 8; ++b) bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
  siphash_write(hasher, std::span<const std::uint8_t>(bytes));
}

// Works on a copy, so more bytes may be written afterwards and the hash finished again.
std::uint64_t siphash_finish(const SipHasher& hasher) {
  SipHasher h = hasher;
  // The last word carries the total length modulo 256 in its top byte (the shift drops the rest)
  // and the up to seven pending bytes below it.
  const std::uint64_t last = (h.total_len << 56) | h.tail;
  compress(h, last);
  h.v2 ^= 0xff;
  for (int i = 0; i < h.finalization_rounds; ++i) sip_round(h);
  return h.v0 ^ h.v1 ^ h.v2 ^ h.v3;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher h = siphash13_new(k0, k1);
  siphash_write(h, bytes);
  return siphash_finish(h);
}

std::uint64_t siphash24(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher h = siphash24_new(k0, k1);
  siphash_write(h, bytes);
  return siphash_finish(h);
}

std::uint64_t history_entry_seed(std::uint64_t settings_seed, std::string_view environment,
                                 std::string_view user, std::string_view account_key,
                                 std::uint64_t entry_id) {
  // Each text ends in 0xFF, a byte UTF-8 never holds, so ("ab", "c") and ("a", "bc") differ.
  SipHasher h = siphash13_new();
  // Fields go in this fixed order and at fixed widths; reordering them or changing the width of
  // either number changes every seed.
  siphash_write_u64_le(h, settings_seed);
  for (std::string_view text : {environment, user, account_key}) {
    siphash_write(h, text);
    siphash_write_u8(h, 0xff);
  }
  siphash_write_u64_le(h, entry_id);
  return siphash_finish(h);
}

std::string trailer_checksum_digits(std::string_view fin_text) {
  SipHasher h = siphash13_new();
  siphash_write(h, fin_text);
  siphash_write_u8(h, 0xff);
  // 48 bits fill exactly 12 hexadecimal digits.
  const std::uint64_t low48 = siphash_finish(h) & 0xFFFFFFFFFFFFULL;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits(12, '0');
  // Digit i from the right takes bits 4i to 4i+3, so a low48 of 0x2F gives "00000000002F".
  for (int i = 0; i < 12; ++i) digits[11 - i] = kHex[(low48 >> (4 * i)) & 0xF];
  return digits;
}

}  // namespace quorvane::support
