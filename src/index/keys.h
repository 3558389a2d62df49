// Index keys and the one comparison routine: how field text reads as a
// number, how a key is formed from a field, how a value stands against a
// search pattern (prefix matching, "*", "?", "@" sounds-like, numbers), and
// the order in which extracted index entries are sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "index/sort.h"

namespace ldg {

// Operator codes shared with the search criteria. Codes 1..5 are bit sets
// over the comparison result d: bit 0 accepts d = 0, bit 1 d > 0, bit 2 d < 0.
constexpr int OP_NONE = -1;  // no criterion: always true
constexpr int OP_NE = 0;
constexpr int OP_EQ = 1;
constexpr int OP_GT = 2;
constexpr int OP_GE = 3;
constexpr int OP_LT = 4;
constexpr int OP_LE = 5;

// Field type letters.
constexpr char FIELD_TEXT = 'A';
constexpr char FIELD_NUMERIC = 'N';
constexpr char FIELD_CALCULATED = 'C';

constexpr int NUMBER_TEXT_LIMIT = 30;  // parse_number looks at no more characters
constexpr int NUMERIC_KEY_LENGTH = 8;  // a numeric key: one little-endian IEEE 754 double
constexpr int SOUNDS_LIKE_DIGITS = 4;  // sounds_like_code writes at most this many, plus NUL

// Place codes of the comparison's (debug-only) errors.
constexpr int PLACE_NUMERIC_OPERATOR = 42;  // operator outside 0..5 in a numeric comparison
constexpr int PLACE_KEY_COMPARE = 55;       // the same in a text or sounds-like comparison,
                                            // or numeric-keys mode with a key shorter than 8

// Reads field text as a number: at most min(length, 30) characters, up to a
// NUL; only digits, '.' and '-' count. "1,234.50" -> 1234.5, "$-5" -> -5,
// "12-34" -> 12, "abc" -> 0, "1.2.3" -> 1.2. A null text or length <= 0 -> 0.
double parse_number(const char* text, int length);

// The 8-byte key of a numeric index, encoded and decoded only here.
void encode_number_key(double value, uint8_t* key);
double decode_number_key(const uint8_t* key);

// Forms the index key of one field: for a text field its first key_length
// bytes (a NUL first byte stored as a blank, bytes past the field's size as
// NUL); for a numeric field the double of parse_number over the field's size
// (key_length must then be 8). key must hold key_length bytes. False (key
// untouched) for a bad length or a type that cannot be indexed.
bool make_index_key(const uint8_t* field, int field_size, int key_length, char field_type,
                    uint8_t* key);

// True when value stands in relation op to pattern. value is the record's
// field text (length bytes, not NUL-terminated) or a key; pattern is the
// NUL-terminated search text or a key, never read past length bytes either.
// length is the key length for index keys and the field's size otherwise.
// numeric_keys: both operands are stored keys of a numeric index (8-byte
// doubles); the caller sets it only while it compares such keys, otherwise
// both operands are text and numeric fields are parsed.
// Leading blanks are skipped in text comparisons while
// settings().ignore_initial_spaces is on.
bool compare_key(const char* value, const char* pattern, int op, int length, char field_type,
                 bool numeric_keys = false);

// The phonetic code behind "@" patterns: at most 4 digits, NUL-terminated,
// over at most length characters of text (up to a NUL). code must hold 5
// bytes. "Smith" -> "253", "Robert" -> "61", "Lee" -> "40", "abc" -> "0120",
// "" -> "0000".
void sounds_like_code(const char* text, int length, char* code);

// The byte folding of key ordering: a-z count as A-Z, every other byte as
// its unsigned value (0xFF is 255, the highest).
constexpr uint8_t fold_key_byte(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// Order of two index entries (key first; the record number after the key
// plays no part): negative, zero or positive. Text keys compare folded
// bytes up to key_length or a NUL in both; numeric keys compare their
// doubles (-1, 0, 1). Leading blanks always count.
int compare_sort_keys(const uint8_t* a, const uint8_t* b, int key_length, char field_type);

// The same for entries of the active index: key length from the index
// header, field type from the index field's place in the field table.
int compare_sort_keys(const uint8_t* a, const uint8_t* b);

// compare_sort_keys with the key form bound once, for callers that compare
// many entries of one index (a merge of run files).
struct SortKeyOrder {
  int key_length = 0;
  char field_type = FIELD_TEXT;
  int operator()(const uint8_t* a, const uint8_t* b) const {
    return compare_sort_keys(a, b, key_length, field_type);
  }
};

// The key form of the active index: key length from the index header, field
// type from the index field (a text index when the field is unusable).
SortKeyOrder active_index_key_order();

// The comparator for sort_entries over entries of the active index, with
// key length and field type looked up once.
SortComparator index_entry_comparator();

// Sorts count index entries (key_length bytes of key, then the 2-byte record
// number) lying at the start of area into compare_sort_keys order, exactly
// as sort_entries with that comparator would, only with the comparison
// inlined (text entries by way of stand-ins that carry the key's head, and
// two heap buffers of the batch's size). False as sort_entries gives it,
// or for a key_length below 1.
bool sort_index_entries(std::span<uint8_t> area, size_t count, int key_length, char field_type);

// The same for entries of the active index (active_index_key_order).
bool sort_index_entries(std::span<uint8_t> area, size_t count);

}  // namespace ldg
