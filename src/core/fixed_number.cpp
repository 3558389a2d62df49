#include "core/fixed_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace ldg {

int format_fixed(double value, int decimals, char* out, size_t capacity) {
  if (decimals < 0) decimals = 6;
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
