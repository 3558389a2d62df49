// The order of index keys (compare_sort_keys, see keys.h), inline, so that
// the sort and the merge of an index build, which compare keys hundreds of
// thousands of times, have it compiled into their loops.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index/keys.h"

namespace ldg {

namespace key_order {

// fold_key_byte for every byte value, for the byte-by-byte comparison of
// keys shorter than a word.
struct FoldTable {
  uint8_t folded[256];
  constexpr FoldTable() : folded{} {
    for (int b = 0; b < 256; ++b) folded[b] = fold_key_byte(static_cast<uint8_t>(b));
  }
};
inline constexpr FoldTable FOLD_TABLE;

constexpr uint64_t BYTES_01 = 0x0101010101010101ULL;
constexpr uint64_t BYTES_7F = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t BYTES_80 = 0x8080808080808080ULL;

// Eight key bytes as one word, the first byte in the lowest bits: a single
// load on a little-endian machine.
inline uint64_t load_word(const uint8_t* p) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, 8);
  } else {
    for (int i = 0; i < 8; ++i) word |= static_cast<uint64_t>(p[i]) << (8 * i);
  }
  return word;
}

// fold_key_byte on eight bytes at once: 0x80 in each byte of 'a'..'z'
// (bytes of 0x80 and above are never letters), then 0x20 off those bytes.
// No sum carries into the next byte: each stays below 0x100.
constexpr uint64_t fold_word(uint64_t word) {
  const uint64_t low7 = word & BYTES_7F;
  const uint64_t from_a = low7 + 0x1F * BYTES_01;  // 0x80 set from 'a' (0x61) on
  const uint64_t past_z = low7 + 0x05 * BYTES_01;  // 0x80 set from '{' (0x7B) on
  const uint64_t letters = from_a & ~past_z & ~word & BYTES_80;
  return word - (letters >> 2);
}

// 0x80 in every byte of the word that is not zero.
constexpr uint64_t nonzero_bytes(uint64_t word) { return (((word & BYTES_7F) + BYTES_7F) | word) & BYTES_80; }

// 0x80 in the lowest zero byte of the word; bytes above a zero byte may be
// marked too, which does not matter to a search for the lowest.
constexpr uint64_t zero_bytes(uint64_t word) { return (word - BYTES_01) & ~word & BYTES_80; }

// Eight bytes of each key, folded: `stopped` when they hold the first byte
// that differs or is NUL in both, and then the difference of that byte
// (0 for a NUL in both). Found without a branch per byte, since the sort's
// own branch on the result is the one it cannot predict.
inline int compare_words(const uint8_t* a, const uint8_t* b, bool& stopped) {
  const uint64_t x = fold_word(load_word(a));
  const uint64_t y = fold_word(load_word(b));
  const uint64_t stops = nonzero_bytes(x ^ y) | zero_bytes(x);
  stopped = stops != 0;
  if (!stopped) return 0;
  const int shift = std::countr_zero(stops) & ~7;  // the first stop's lowest bit
  return static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
}

// The text order: folded bytes, the first difference decides (a - b), a
// NUL in both at the same place or the end of the key makes the keys equal.
// Keys are compared a word at a time; the last word may overlap the one
// before, whose bytes were then equal and not NUL, so they change nothing.
// WORDS, when not 0, is the number of words of a key of key_length, fixed
// at compile time for the common short keys.
template <size_t WORDS = 0>
inline int compare_text(const uint8_t* a, const uint8_t* b, size_t key_length) {
  if (WORDS != 0 || key_length >= 8) {
    const size_t words = WORDS != 0 ? WORDS : (key_length + 7) / 8;
    bool stopped = false;
    for (size_t w = 0; w + 1 < words; ++w) {
      const int d = compare_words(a + 8 * w, b + 8 * w, stopped);
      if (stopped) return d;
    }
    return compare_words(a + key_length - 8, b + key_length - 8, stopped);
  }
  for (size_t i = 0; i < key_length; ++i) {
    const int x = FOLD_TABLE.folded[a[i]];
    const int y = FOLD_TABLE.folded[b[i]];
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

// The first eight bytes of a text key as a number in the key order: folded,
// the first byte highest, every byte after the first NUL cleared. Where the
// heads of two keys differ, they order the keys as compare_text does; where
// they agree, only compare_text can tell. A merge computes each key's head
// once and mostly compares heads.
inline uint64_t text_head(const uint8_t* key, size_t key_length) {
  uint64_t word = 0;
  if (key_length >= 8) {
    word = fold_word(load_word(key));
  } else {
    for (size_t i = 0; i < key_length; ++i) word |= static_cast<uint64_t>(FOLD_TABLE.folded[key[i]]) << (8 * i);
  }
  const uint64_t zero = zero_bytes(word) & (zero_bytes(word) ^ (zero_bytes(word) - 1));  // the lowest only
  if (zero != 0) word &= (zero << 1) - 1;  // up to the NUL's own byte (all when it is the last)
  uint64_t head = 0;
  for (int i = 0; i < 8; ++i) head = (head << 8) | ((word >> (8 * i)) & 0xFF);
  return head;
}

// The numeric order: the stored doubles, -1, 0 or 1.
inline int compare_numbers(const uint8_t* a, const uint8_t* b) {
  const double x = decode_number_key(a);
  const double y = decode_number_key(b);
  if (x == y) return 0;
  return x > y ? 1 : -1;
}

constexpr bool is_numeric(char field_type) { return field_type == FIELD_NUMERIC || field_type == FIELD_CALCULATED; }

// compare_sort_keys itself.
inline int compare(const uint8_t* a, const uint8_t* b, int key_length, char field_type) {
  if (is_numeric(field_type)) return key_length < NUMERIC_KEY_LENGTH ? 0 : compare_numbers(a, b);
  if (key_length <= 0) return 0;
  return compare_text(a, b, static_cast<size_t>(key_length));
}

}  // namespace key_order
}  // namespace ldg
