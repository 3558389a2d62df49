#include "index/keys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "console/prompts.h"
#include "core/settings.h"
#include "index/index_file.h"
#include "index/key_order.h"

namespace ldg {

namespace {

// Length of a pattern up to its NUL, looking at no more than limit bytes:
// a pattern held in a full field of a criteria image has no NUL.
int bounded_length(const char* text, int limit) {
  if (text == nullptr || limit <= 0) return 0;
  int n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

uint8_t byte_at(const char* text, int index) { return static_cast<uint8_t>(text[index]); }

// The operator's test of a comparison result d (d > 0: the value is greater).
bool operator_accepts(int op, int d) {
  if (op == OP_NE) return d != 0;
  if (d == 0) return (op & 1) != 0;
  if (d > 0) return (op & 2) != 0;
  return (op & 4) != 0;
}

bool valid_operator(int op) { return op >= OP_NE && op <= OP_LE; }

bool compare_numbers(double v, double p, int op) {
  switch (op) {
    case OP_NE: return v != p;
    case OP_EQ: return v == p;
    case OP_GT: return v > p;
    case OP_GE: return v >= p;
    case OP_LT: return v < p;
    default: return v <= p;  // OP_LE; the operator was checked before
  }
}

bool compare_numeric(const char* value, const char* pattern, int op, int length, bool numeric_keys) {
  if (numeric_keys) {
    // Both operands are stored doubles. The "*" rule of typed criteria does
    // not apply: the bytes of a double may well read as "*" and a NUL, and
    // the index search never converts a "*" criterion into a key.
    if (length < NUMERIC_KEY_LENGTH) return show_error(PLACE_KEY_COMPARE, " ");
    if (!valid_operator(op)) return show_error(PLACE_NUMERIC_OPERATOR, " ");
    return compare_numbers(decode_number_key(reinterpret_cast<const uint8_t*>(value)),
                           decode_number_key(reinterpret_cast<const uint8_t*>(pattern)), op);
  }
  if (!valid_operator(op)) return show_error(PLACE_NUMERIC_OPERATOR, " ");
  if (bounded_length(pattern, length) == 1 && pattern[0] == '*') {
    // "*" alone asks for any value; NE "*" for the empty ones.
    if (op != OP_NE) return true;
    return length <= 0 || value[0] == 0;
  }
  return compare_numbers(parse_number(value, length), parse_number(pattern, length), op);
}

bool compare_by_sound(const char* value, const char* pattern, int length) {
  // The pattern's length bounds both texts, so "@Sm" asks only whether the
  // value begins with a sound like "Sm".
  const int n = std::min(bounded_length(pattern, length), length) - 1;
  char value_code[SOUNDS_LIKE_DIGITS + 1];
  char pattern_code[SOUNDS_LIKE_DIGITS + 1];
  sounds_like_code(value, n, value_code);
  sounds_like_code(pattern + 1, n, pattern_code);
  return std::strncmp(value_code, pattern_code, SOUNDS_LIKE_DIGITS) == 0;
}

bool compare_text(const char* value, const char* pattern, int op, int length) {
  if (!valid_operator(op)) return show_error(PLACE_KEY_COMPARE, " ");
  int lv = std::max(length, 0);
  int lp = bounded_length(pattern, lv);
  int vs = 0;  // blanks skipped at the start of the value
  int ps = 0;  // and of the pattern
  if (settings().ignore_initial_spaces) {
    while (lp > 0 && pattern[ps] == ' ') { ++ps; --lp; }
    while (lv > 0 && value[vs] == ' ') { ++vs; --lv; }
  }

  // "*" alone: any value; under NE only an empty one (blanks that were
  // skipped count as empty).
  if (lp == 1 && pattern[ps] == '*') {
    if (op != OP_NE) return true;
    return lv == 0 || value[vs] == 0;
  }

  int d = 0;
  if (lv == 0) {
    d = lp > 0 ? -1 : 0;
    return operator_accepts(op, d);
  }
  if (lp == 0) {
    d = value[vs] != 0 ? 1 : 0;
    return operator_accepts(op, d);
  }

  // Value characters past its end read as NUL, as the field's padding
  // would. Only skipped blanks make the value shorter than the pattern, and
  // then a pattern longer than the rest of the value must not match it
  // (two blanks and "ab" are not EQ "abc").
  auto value_char = [&](int position) -> uint8_t {
    return position < lv ? byte_at(value, vs + position) : uint8_t{0};
  };

  int span = 0;
  if (pattern[ps] == '*') {
    ++ps;
    --lp;
    if (op != OP_NE) op = OP_EQ;
    span = std::max(lv - lp, 0);
    if (pattern[ps + lp - 1] == '*') ++span;  // a trailing "*" may sit right at the end
  }

  bool star_met = false;
  for (int s = 0; s <= span; ++s) {
    d = 0;
    star_met = false;
    for (int k = 0; k < lp; ++k) {
      const uint8_t pc = byte_at(pattern, ps + k);
      if (pc == '*') {
        star_met = true;  // the rest of the pattern matches anything
        break;
      }
      const uint8_t vc = value_char(s + k);
      if (pc == '?' && vc != 0) continue;
      const int folded_v = fold_key_byte(vc);
      const int folded_p = fold_key_byte(pc);
      if (folded_v != folded_p) {
        d = folded_v - folded_p;
        break;
      }
    }
    if (d == 0) break;
  }

  // EQ asks for the whole value: a value that goes on after the compared
  // part is greater than the pattern.
  if (d == 0 && span == 0 && !star_met && op == OP_EQ && lp < lv && value_char(lp) != 0) d = 1;
  return operator_accepts(op, d);
}

}  // namespace

namespace {

// The reading of numbers that stored indexes were built with: only digits,
// '.' and '-' are kept, then the digits are taken one step at a time in
// doubles (times 10 plus the digit, the divisor times 10).
double parse_number_stepwise(const char* text, int limit) {
  char kept[NUMBER_TEXT_LIMIT];
  int count = 0;
  for (int i = 0; i < limit && text[i] != 0; ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') kept[count++] = c;
  }
  if (count == 0) return 0.0;
  int at = 0;
  double sign = 1.0;
  if (kept[0] == '-') {
    sign = -1.0;
    ++at;
  }
  double value = 0.0;
  while (at < count && kept[at] >= '0' && kept[at] <= '9') value = value * 10.0 + (kept[at++] - '0');
  double divisor = 1.0;
  if (at < count && kept[at] == '.') {
    ++at;
    while (at < count && kept[at] >= '0' && kept[at] <= '9') {
      value = value * 10.0 + (kept[at++] - '0');
      divisor *= 10.0;
    }
  }
  // "-" or "-0" alone: plain zero, so that it never shows as "-0".
  if (value == 0.0) return 0.0;
  return sign * value / divisor;
}

constexpr int EXACT_DIGITS = 15;

}  // namespace

double parse_number(const char* text, int length) {
  if (text == nullptr || length <= 0) return 0.0;
  const int limit = std::min(length, NUMBER_TEXT_LIMIT);
  // Up to 15 digits every step of the stepwise reading is a whole number
  // below 2^53, so exact: gathering the digits in an integer, in one pass
  // over the kept characters, gives the same double. Longer numbers are
  // read stepwise, whose roundings they depend on.
  enum class Part { start, whole, fraction } part = Part::start;
  bool negative = false;
  uint64_t digits = 0;
  int digit_count = 0;
  int scale = 0;
  for (int i = 0; i < limit && text[i] != 0; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digit_count > EXACT_DIGITS) return parse_number_stepwise(text, limit);
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (part == Part::fraction) ++scale;
      else part = Part::whole;
    } else if (c == '.') {
      if (part == Part::fraction) break;  // "1.2.3" is 1.2
      part = Part::fraction;
    } else if (c == '-') {
      if (part != Part::start || negative) break;  // "12-34" is 12, "--5" is 0
      negative = true;
    }
  }
  if (digits == 0) return 0.0;
  constexpr double POWERS[EXACT_DIGITS + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return (negative ? -1.0 : 1.0) * static_cast<double>(digits) / POWERS[scale];
}

void encode_number_key(double value, uint8_t* key) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < NUMERIC_KEY_LENGTH; ++i) key[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double decode_number_key(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < NUMERIC_KEY_LENGTH; ++i) bits |= static_cast<uint64_t>(key[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

bool make_index_key(const uint8_t* field, int field_size, int key_length, char field_type,
                    uint8_t* key) {
  if (field == nullptr || key == nullptr || field_size <= 0) return false;
  if (field_type == FIELD_NUMERIC) {
    if (key_length != NUMERIC_KEY_LENGTH) return false;
    encode_number_key(parse_number(reinterpret_cast<const char*>(field), field_size), key);
    return true;
  }
  if (field_type != FIELD_TEXT || key_length <= 0) return false;
  const int copied = std::min(key_length, field_size);
  std::memcpy(key, field, static_cast<size_t>(copied));
  std::memset(key + copied, 0, static_cast<size_t>(key_length - copied));
  // A stored text key never begins with NUL: an empty field is a blank.
  if (key[0] == 0) key[0] = ' ';
  return true;
}

bool compare_key(const char* value, const char* pattern, int op, int length, char field_type,
                 bool numeric_keys) {
  if (op == OP_NONE) return true;
  if (value == nullptr || pattern == nullptr) return false;  // nothing to compare

  if (field_type == FIELD_NUMERIC || field_type == FIELD_CALCULATED)
    return compare_numeric(value, pattern, op, length, numeric_keys);
  if (length > 0 && pattern[0] == '@') {
    if (!valid_operator(op)) return show_error(PLACE_KEY_COMPARE, " ");
    return compare_by_sound(value, pattern, length);
  }
  return compare_text(value, pattern, op, length);
}

void sounds_like_code(const char* text, int length, char* code) {
  int written = 0;
  int p = 0;
  for (int i = 0; text != nullptr && i < length && p < SOUNDS_LIKE_DIGITS; ++i) {
    const uint8_t c = fold_key_byte(static_cast<uint8_t>(text[i]));
    if (c == 'W' || c == 'H' || c == ' ') continue;
    if (c == 0) break;
    char digit = 0;
    switch (c) {
      case 'B': case 'F': case 'P': case 'V': digit = '1'; break;
      case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': digit = '2'; break;
      case 'D': case 'T': digit = '3'; break;
      case 'L': digit = '4'; break;
      case 'M': case 'N': digit = '5'; break;
      case 'R': digit = '6'; break;
      default: digit = p == 0 ? '0' : 0; break;  // vowels and the rest only hold the first place
    }
    if (digit != 0 && written < SOUNDS_LIKE_DIGITS) code[written++] = digit;
    if (p > 1 && written >= 2 && code[written - 1] == code[written - 2]) {
      --written;
      --p;
    }
    ++p;
  }
  while (p < SOUNDS_LIKE_DIGITS) {
    if (written < SOUNDS_LIKE_DIGITS) code[written++] = '0';
    ++p;
  }
  code[written] = 0;
}

int compare_sort_keys(const uint8_t* a, const uint8_t* b, int key_length, char field_type) {
  return key_order::compare(a, b, key_length, field_type);
}

SortKeyOrder active_index_key_order() {
  const IndexHeader header = index_header();
  SortKeyOrder order;
  order.key_length = header.key_length;
  IndexFieldLayout layout;
  if (index_field_layout(header.index_field, layout)) order.field_type = layout.type;
  return order;
}

int compare_sort_keys(const uint8_t* a, const uint8_t* b) { return active_index_key_order()(a, b); }

SortComparator index_entry_comparator() { return active_index_key_order(); }

namespace {

constexpr size_t FIXED_TEXT_KEY_MIN = 8;  // the shortest text key sorted with a fixed length
constexpr size_t FIXED_TEXT_KEYS = 17;    // ... up to 24 bytes

// Sorts text entries with a key of exactly FIXED_TEXT_KEY_MIN + I bytes for
// the I that matches `length`; false (nothing done) when none does.
template <size_t... I>
bool sort_text_of_fixed_length(std::span<uint8_t> area, size_t count, size_t length, bool& sorted,
                               std::index_sequence<I...>) {
  const auto one = [&]<size_t KEY>() {
    if (length != KEY) return false;
    sorted = sort_entries_by<KEY + 2>(area, count, KEY + 2, [](const uint8_t* a, const uint8_t* b) {
      return key_order::compare_text<(KEY + 7) / 8>(a, b, KEY);
    });
    return true;
  };
  return (one.template operator()<FIXED_TEXT_KEY_MIN + I>() || ...);
}

}  // namespace

bool sort_index_entries(std::span<uint8_t> area, size_t count, int key_length, char field_type) {
  if (key_length <= 0) return false;
  const size_t entry_size = static_cast<size_t>(key_length) + 2;
  // The comparator is chosen once and compiled into the sort; numeric
  // entries are also exchanged as items of a size fixed at compile time.
  if (key_order::is_numeric(field_type)) {
    if (key_length < NUMERIC_KEY_LENGTH) {
      return sort_entries_by(area, count, entry_size, [](const uint8_t*, const uint8_t*) { return 0; });
    }
    const auto number_order = [](const uint8_t* a, const uint8_t* b) { return key_order::compare_numbers(a, b); };
    if (key_length == NUMERIC_KEY_LENGTH) {
      return sort_entries_by<NUMERIC_KEY_LENGTH + 2>(area, count, entry_size, number_order);
    }
    return sort_entries_by(area, count, entry_size, number_order);
  }
  // Text keys of 8 to 24 bytes, the usual index keys, get a sort compiled
  // for their length: the comparison unrolled and the exchanges of fixed
  // size (about an eighth less time than for a length known only at run
  // time); other lengths a comparison unrolled for their number of words.
  const size_t length = static_cast<size_t>(key_length);
  bool sorted = false;
  if (sort_text_of_fixed_length(area, count, length, sorted, std::make_index_sequence<FIXED_TEXT_KEYS>())) {
    return sorted;
  }
  const auto text_order = [&]<size_t WORDS>() {
    return sort_entries_by(area, count, entry_size, [length](const uint8_t* a, const uint8_t* b) {
      return key_order::compare_text<WORDS>(a, b, length);
    });
  };
  switch ((length + 7) / 8) {
    case 1: return text_order.operator()<0>();
    case 2: return text_order.operator()<2>();
    case 3: return text_order.operator()<3>();
    case 4: return text_order.operator()<4>();
    default: return text_order.operator()<0>();
  }
}

bool sort_index_entries(std::span<uint8_t> area, size_t count) {
  const SortKeyOrder order = active_index_key_order();
  return sort_index_entries(area, count, order.key_length, order.field_type);
}

}  // namespace ldg
