// Code page 437, the character set of the screen and of every stored text.
#pragma once

#include <cstdint>
#include <string>

namespace ldg {

// The Unicode glyph a terminal shows for a code page 437 byte. Control codes
// 01h-1Fh and 7Fh show as their glyphs (such as U+263A and U+2302), so that no
// control character ever reaches the terminal; NUL shows as a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// Printable ASCII maps to itself; control characters are not mapped here.
int unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);

// Decodes one UTF-8 sequence starting at text[pos]; advances pos. An invalid
// byte decodes as U+FFFD and advances by one.
char32_t decode_utf8(const std::string& text, size_t& pos);

}  // namespace ldg
