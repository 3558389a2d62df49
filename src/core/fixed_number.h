// Numbers in fixed notation, as the C library's "%.*f" writes them, without
// going through printf: a report prints a few numbers for every record,
// and printf's general machinery (its format parsing, its arbitrary-
// precision digits) cost more than the rest of a printed line.
#pragma once

#include <cstddef>
#include <string_view>

namespace ldg {

// Writes `value` with `decimals` decimals (negative: 6, as printf's default
// precision) into out[0 .. capacity), NUL-terminated, byte for byte what
// std::snprintf(out, capacity, "%.*f", decimals, value) writes, and returns
// what snprintf returns: the length of the whole text, which is capacity or
// more when the text did not fit (the text is then cut).
int format_fixed(double value, int decimals, char* out, size_t capacity);

// The number a text in fixed notation stands for, as std::strtod reads it
// in the "C" locale (an optional '-', digits, an optional point and more
// digits; it stops at anything else; no digits read as 0): the same double,
// bit for bit.
double read_fixed(std::string_view text);

}  // namespace ldg
