/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, then the UTF-8
 * encoder and decoder. The glyph tests go from byte to code point and back through
 * cp437_to_unicode and unicode_to_cp437, which answers -1 where the set has no byte. The UTF-8
 * tests feed append_utf8 and decode_utf8 from tables of valid and broken sequences. The decoder
 * takes its position by reference and moves it on, so the tests check the position along with the
 * result.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace ldg {
namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t code_point;
};

// One or more bytes from each region of the table: the control glyphs, ASCII,
// the house, the accented letters, shading, single and double box drawing,
// blocks, Greek and mathematics, and the last byte.
constexpr GlyphCase kGlyphCases[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'},
    {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
    {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x9E, U'\u20A7'},
    {0x9F, U'\u0192'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'},
    {0xBA, U'\u2551'}, {0xBF, U'\u2510'}, {0xC4, U'\u2500'}, {0xC5, U'\u253C'}, {0xC9, U'\u2554'},
    {0xCD, U'\u2550'}, {0xCE, U'\u256C'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
    {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xEC, U'\u221E'},
    {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFB, U'\u221A'}, {0xFC, U'\u207F'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};

TEST(Cp437, RepresentativeGlyphs) {
  for (const auto& c : kGlyphCases) {
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << int{c.byte});
    EXPECT_EQ(cp437_to_unicode(c.byte), c.code_point);
  }
}

TEST(Cp437, NoByteShowsAsATerminalControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << "byte " << b;
  }
}

TEST(Cp437, EveryByteButNulRoundTrips) {
  // Starts at 1 because bytes 00h and 20h both show as U+0020, and the way back can give just one
  // of them. Passing for the other 255 bytes also proves that no two of them share a glyph.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  // NUL shares the blank with the space; typing a blank gives the space.
  EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(0)), 0x20);
}

TEST(Cp437, TypedCharactersWithoutAByte) {
  // Control characters are keys, not glyphs; the rest have no byte in the set.
  for (char32_t cp : {U'\0', U'\t', U'\r', U'\x1B', U'\x1F', U'\x7F', U'\u0080', U'\u009F',
                      U'\u20AC', U'\u00C0', U'\u0152', U'\uFFFD', U'\uFFFF', U'\U0001F600',
                      U'\U0010FFFF', static_cast<char32_t>(0x110000)}) {
    // -1 lies outside 0..255, so it cannot be taken for a byte.
    EXPECT_EQ(unicode_to_cp437(cp), -1) << "U+" << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(Cp437, LookalikeLettersMapToTheirGlyph) {
  EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);  // beta shown as sharp s
  EXPECT_EQ(unicode_to_cp437(U'\u03BC'), 0xE6);  // mu shown as micro
  EXPECT_EQ(unicode_to_cp437(U'\u2126'), 0xEA);  // ohm shown as omega
}

struct Utf8Case {
  char32_t code_point;
  std::string bytes;
};

// Several cases sit where the encoded length changes: U+07FF is the last of two bytes, U+0800 the
// first of three, U+10000 the first of four and U+10FFFF the last code point there is.
const Utf8Case kUtf8Cases[] = {
    {U'A', "A"},
    {U'\u00C7', "\xC3\x87"},
    {U'\u07FF', "\xDF\xBF"},
    {U'\u0800', "\xE0\xA0\x80"},
    {U'\u2554', "\xE2\x95\x94"},
    {U'\uFFFD', "\xEF\xBF\xBD"},
    {U'\U00010000', "\xF0\x90\x80\x80"},
    {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8, EncodesAndDecodesEachLength) {
  for (const auto& c : kUtf8Cases) {
    SCOPED_TRACE(c.bytes);
    // The leading "x" shows that append_utf8 adds to the string instead of replacing it, and makes
    // decoding start at position 1, not 0.
    std::string out = "x";
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.bytes);
    size_t pos = 1;
    EXPECT_EQ(decode_utf8(out, pos), c.code_point);
    EXPECT_EQ(pos, out.size());
  }
}

TEST(Utf8, UnencodableCodePointsBecomeTheReplacement) {
  for (char32_t cp : {static_cast<char32_t>(0xD800), static_cast<char32_t>(0xDFFF),
                      static_cast<char32_t>(0x110000), static_cast<char32_t>(0xFFFFFFFF)}) {
    std::string out;
    append_utf8(out, cp);
    EXPECT_EQ(out, "\xEF\xBF\xBD");
  }
}

struct InvalidCase {
  const char* what;
  std::string bytes;
};

const InvalidCase kInvalidCases[] = {
    {"lone continuation", "\x80"},
    {"overlong lead C0", "\xC0\xAF"},
    {"overlong lead C1", "\xC1\xBF"},
    {"overlong three bytes", "\xE0\x80\xAF"},
    {"overlong four bytes", "\xF0\x80\x80\xAF"},
    {"surrogate", "\xED\xA0\x80"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead F5", "\xF5\x80\x80\x80"},
    {"byte FF", "\xFF"},
    {"truncated two", "\xC3"},
    {"truncated three", "\xE2\x95"},
    {"continuation replaced by ASCII", "\xE2\x41\x42"},
};

TEST(Utf8, InvalidSequencesDecodeAsReplacementAndAdvanceOneByte) {
  for (const auto& c : kInvalidCases) {
    SCOPED_TRACE(c.what);
    size_t pos = 0;
    EXPECT_EQ(decode_utf8(c.bytes, pos), U'\uFFFD');
    // One byte is skipped even when the broken sequence is longer, so a decoding loop moves on and
    // looks at each following byte afresh.
    EXPECT_EQ(pos, 1u);
  }
}

TEST(Utf8, DecodingResynchronisesAfterABadByte) {
  // A truncated sequence must not swallow the ASCII that follows it.
  const std::string text = "\xE2\x95" "AB\xC3\x87";
  // The literal is in two pieces because a hex escape takes as many hex digits as follow, and A
  // and B are hex digits. Decoding gives U+FFFD for E2h, U+FFFD for 95h, then A, B and U+00C7.
  std::u32string decoded;
  size_t pos = 0;
  while (pos < text.size()) decoded.push_back(decode_utf8(text, pos));
  EXPECT_EQ(decoded, std::u32string(U"\uFFFD\uFFFDAB\u00C7"));
}

TEST(Utf8, DecodingAtTheEndDoesNotReadPastIt) {
  const std::string text = "A";
  size_t pos = 1;
  EXPECT_EQ(decode_utf8(text, pos), U'\uFFFD');
  // At the end the position stays put, unlike after a bad byte. A loop must therefore test the
  // position itself, as the one in the test above does.
  EXPECT_EQ(pos, 1u);
}

}  // namespace
}  // namespace ldg
