#include "core/fixed_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace ldg {
namespace {

__extension__ using Wide = unsigned __int128;

constexpr int FAST_DECIMALS_MAX = 9;
constexpr uint64_t POWERS_OF_TEN[FAST_DECIMALS_MAX + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// The scaled value must stay below 10^18, so that it fits 64 bits.
constexpr double FAST_SCALED_LIMIT = 1e18;

// The amounts of a report (a few digits, two decimals) are the common case:
// the exact value times 10^decimals is rounded to an integer, half to even
// as printf rounds, in 128-bit integer arithmetic, and its digits written
// out. False when the value is too large for that (or not finite).
bool format_small(double value, int decimals, char* out, size_t capacity, int& length) {
  if (decimals > FAST_DECIMALS_MAX || !std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  const uint64_t scale = POWERS_OF_TEN[decimals];
  if (magnitude * static_cast<double>(scale) >= FAST_SCALED_LIMIT / 2) return false;

  // value = mantissa * 2^exponent exactly.
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = 0;
  if (biased == 0) {
    exponent = -1074;  // subnormal
  } else {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  uint64_t scaled = 0;
  const Wide product = static_cast<Wide>(mantissa) * scale;
  if (exponent >= 0) {
    scaled = static_cast<uint64_t>(product << exponent);  // below the limit, so it fits
  } else if (exponent > -128) {
    const int shift = -exponent;
    const Wide quotient = product >> shift;
    const Wide rest = product - (quotient << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    scaled = static_cast<uint64_t>(quotient);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }  // else: below 2^-74, it rounds to 0 at any of these decimals

  // Digits from the last: the decimals, the point, the integer part (at
  // least one digit), the sign of a negative value (also of one that
  // rounds to zero, as printf writes it).
  char digits[32];
  char* p = digits + sizeof digits;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);
  if (std::signbit(value)) *--p = '-';
  const size_t n = static_cast<size_t>(digits + sizeof digits - p);
  length = static_cast<int>(n);
  if (capacity == 0) return true;
  const size_t kept = n < capacity ? n : capacity - 1;
  std::memcpy(out, p, kept);
  out[kept] = '\0';
  return true;
}

constexpr int EXACT_DIGITS = 15;
constexpr double EXACT_POWERS[EXACT_DIGITS + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

double read_fixed(std::string_view text) {
  // A whole text of up to 15 digits, with a point and a '-' at most: the
  // digits form an integer below 2^53 and the power of ten is exact, so
  // their one division is the correctly rounded value the library finds
  // too. Everything else (longer texts, an exponent, blanks, "0x" ...) is
  // left to the library.
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  uint64_t digits = 0;
  int digit_count = 0;
  int scale = 0;
  bool point = false;
  for (; at < text.size() && digit_count <= EXACT_DIGITS; ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++digit_count;
      scale += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (at < text.size() || digit_count == 0 || digit_count > EXACT_DIGITS) {
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
  }
  const double value = static_cast<double>(digits) / EXACT_POWERS[scale];
  return negative ? -value : value;
}

int format_fixed(double value, int decimals, char* out, size_t capacity) {
  if (decimals < 0) decimals = 6;
  int length = 0;
  if (format_small(value, decimals, out, capacity, length)) return length;
  // std::to_chars with a precision is printf's "%.*f" exactly (both give
  // the correctly rounded decimal text of the binary value). What it does
  // not cover the library does: no room, NaN and infinity spellings.
  if (capacity > 0 && std::isfinite(value)) {
    const std::to_chars_result r =
        std::to_chars(out, out + capacity - 1, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc{}) {
      *r.ptr = '\0';
      return static_cast<int>(r.ptr - out);
    }
  }
  return std::snprintf(out, capacity, "%.*f", decimals, value);
}

}  // namespace ldg
