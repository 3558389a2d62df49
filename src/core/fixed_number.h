// Numbers in fixed notation, as the C library's "%.*f" writes them, without
// going through printf: a report prints a few numbers for every record,
// and printf's general machinery (its format parsing, its arbitrary-
// precision digits) cost more than the rest of a printed line.
#pragma once

#include <cstddef>

namespace ldg {

// Writes `value` with `decimals` decimals (negative: 6, as printf's default
// precision) into out[0 .. capacity), NUL-terminated, byte for byte what
// std::snprintf(out, capacity, "%.*f", decimals, value) writes, and returns
// what snprintf returns: the length of the whole text, which is capacity or
// more when the text did not fit (the text is then cut).
int format_fixed(double value, int decimals, char* out, size_t capacity);

}  // namespace ldg
