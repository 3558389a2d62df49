/*
 * Tests the step that turns a key reported by curses into the bytes a PC keyboard would give.
 * decode_key takes the key and a flag for a preceding Esc, and returns up to two bytes along with
 * marks for shift, for a refused character and for a window resize. combines_with_alt tells which
 * keys form one Alt key with that Esc. A large table covers the normal mappings, and the later
 * tests cover keys that give no bytes, each for a different reason.
 */
#include "console/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ldg {
namespace {

// The first member separates characters from curses key codes, which overlap as numbers: in
// ncurses KEY_DOWN is 258, the same value as the character U+0102.
TermKey ch(int value) { return TermKey{false, value, nullptr}; }
TermKey fn(int code, const char* name = nullptr) { return TermKey{true, code, name}; }

struct KeyCase {
  const char* what;
  TermKey key;
  bool alt;
  std::vector<int> bytes;
  bool shifted;
};

// Copies just the bytes that count covers, so a key without bytes compares equal to an empty list.
std::vector<int> bytes_of(const DecodedKey& k) {
  std::vector<int> v;
  for (int i = 0; i < k.count; ++i) v.push_back(k.bytes[i]);
  return v;
}

// ncurses numbers function keys in steps of 12 per modifier: Shift-F10 is KEY_F(22), 12 + 10, and
// Alt-F1 is KEY_F(49), 48 + 1. The PC codes go in runs of ten instead, with Shift from 84, Ctrl
// from 94 and Alt from 104. Ctrl-@ needs two bytes because a lone 0 announces an extended key.
// Codes above KEY_MAX match no fixed constant, so those keys have to be recognised by name.
const KeyCase kKeyCases[] = {
    // Ordinary characters and control keys.
    {"letter", ch('a'), false, {'a'}, false},
    {"capital", ch('Q'), false, {'Q'}, false},
    {"space", ch(' '), false, {' '}, false},
    {"tilde", ch('~'), false, {'~'}, false},
    {"Enter", ch('\r'), false, {13}, false},
    {"Tab", ch('\t'), false, {9}, false},
    {"Esc alone", ch(27), false, {27}, false},
    {"Backspace as DEL", ch(127), false, {8}, false},
    {"Backspace as BS", ch(8), false, {8}, false},
    {"Backspace key", fn(KEY_BACKSPACE), false, {8}, false},
    {"keypad Enter", fn(KEY_ENTER), false, {13}, false},
    {"Ctrl-A", ch(1), false, {1}, false},
    {"Ctrl-C is a key, not a signal", ch(3), false, {3}, false},
    {"Ctrl-P reaches the toggle", ch(16), false, {16}, false},
    {"Ctrl-Z", ch(26), false, {26}, false},
    {"Ctrl-@", ch(0), false, {0, 3}, false},
    // Characters beyond ASCII become their code page 437 byte.
    {"c cedilla", ch(0x00C7), false, {0x80}, false},
    {"u umlaut", ch(0x00FC), false, {0x81}, false},
    {"pound sign", ch(0x00A3), false, {0x9C}, false},
    {"box corner", ch(0x2554), false, {0xC9}, false},
    {"sharp s", ch(0x00DF), false, {0xE1}, false},
    // Extended keys.
    {"F1", fn(KEY_F(1)), false, {0, 59}, false},
    {"F10", fn(KEY_F(10)), false, {0, 68}, false},
    {"Shift-F1", fn(KEY_F(13)), false, {0, 84}, true},
    {"Shift-F10", fn(KEY_F(22)), false, {0, 93}, true},
    {"Ctrl-F1", fn(KEY_F(25)), false, {0, 94}, false},
    {"Alt-F1 as one key", fn(KEY_F(49)), false, {0, 104}, false},
    {"Alt-F10 as one key", fn(KEY_F(58)), false, {0, 113}, false},
    {"Home", fn(KEY_HOME), false, {0, 71}, false},
    {"Home as Find", fn(KEY_FIND), false, {0, 71}, false},
    {"Up", fn(KEY_UP), false, {0, 72}, false},
    {"PgUp", fn(KEY_PPAGE), false, {0, 73}, false},
    {"Left", fn(KEY_LEFT), false, {0, 75}, false},
    {"Shift-Left", fn(KEY_SLEFT), false, {0, 75}, true},
    {"Right", fn(KEY_RIGHT), false, {0, 77}, false},
    {"End", fn(KEY_END), false, {0, 79}, false},
    {"End as Select", fn(KEY_SELECT), false, {0, 79}, false},
    {"Down", fn(KEY_DOWN), false, {0, 80}, false},
    {"PgDn", fn(KEY_NPAGE), false, {0, 81}, false},
    {"Ins", fn(KEY_IC), false, {0, 82}, false},
    {"Del", fn(KEY_DC), false, {0, 83}, false},
    {"Shift-Tab", fn(KEY_BTAB), false, {0, 15}, true},
    // Keys known only by their terminfo name; the code is whatever ncurses
    // handed out at run time.
    {"Ctrl-Left", fn(KEY_MAX + 7, "kLFT5"), false, {0, 115}, false},
    {"Ctrl-Right", fn(KEY_MAX + 9, "kRIT5"), false, {0, 116}, false},
    {"Ctrl-Home", fn(KEY_MAX + 3, "kHOM5"), false, {0, 119}, false},
    {"Ctrl-End", fn(KEY_MAX + 4, "kEND5"), false, {0, 117}, false},
    {"keypad plus", fn(KEY_MAX + 12, "kpADD"), false, {'+'}, false},
    {"keypad minus", fn(KEY_MAX + 13, "kpSUB"), false, {'-'}, false},
    {"keypad zero", fn(KEY_MAX + 14, "kpZRO"), false, {'0'}, false},
    {"keypad two without a description", fn(0x7E10, "kp2"), false, {'2'}, false},
    // Keypad digits in application mode are digits, not cursor keys.
    {"keypad 7", fn(KEY_A1), false, {'7'}, false},
    {"keypad 9", fn(KEY_A3), false, {'9'}, false},
    {"keypad 5", fn(KEY_B2), false, {'5'}, false},
    {"keypad 1", fn(KEY_C1), false, {'1'}, false},
    {"keypad 3", fn(KEY_C3), false, {'3'}, false},
    {"keypad 2 by its extended name", fn(KEY_MAX + 66, "kc2"), false, {'2'}, false},
    {"keypad 8 by its extended name", fn(KEY_MAX + 67, "ka2"), false, {'8'}, false},
    // Shift: only the main keyboard's "+" counts as shifted.
    {"main plus", ch('+'), false, {'+'}, true},
    // Alt combinations: Esc followed at once by the key.
    {"Alt-Q", ch('q'), true, {0, 16}, false},
    {"Alt-P", ch('p'), true, {0, 25}, false},
    {"Alt-A", ch('a'), true, {0, 30}, false},
    {"Alt-S toggles the cursor", ch('s'), true, {0, 0x1F}, false},
    {"Alt-H", ch('h'), true, {0, 35}, false},
    {"Alt-L", ch('l'), true, {0, 38}, false},
    {"Alt-Z", ch('z'), true, {0, 44}, false},
    {"Alt-C", ch('c'), true, {0, 46}, false},
    {"Alt-V upper case", ch('V'), true, {0, 47}, false},
    {"Alt-M", ch('m'), true, {0, 50}, false},
    {"Alt-1", ch('1'), true, {0, 120}, false},
    {"Alt-9", ch('9'), true, {0, 128}, false},
    {"Alt-0", ch('0'), true, {0, 129}, false},
    {"Alt-minus", ch('-'), true, {0, 130}, false},
    {"Alt-equals", ch('='), true, {0, 131}, false},
    {"Esc then F1", fn(KEY_F(1)), true, {0, 104}, false},
    {"Esc then F10", fn(KEY_F(10)), true, {0, 113}, false},
};

TEST(KeyDecoder, MapsTerminalKeysToPcCodes) {
  for (const auto& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    const DecodedKey k = decode_key(c.key, c.alt);
    EXPECT_EQ(bytes_of(k), c.bytes);
    EXPECT_EQ(k.shifted, c.shifted);
    // A key that gives bytes must carry neither mark, so that a caller does not both type it and
    // report it.
    EXPECT_FALSE(k.refused);
    EXPECT_FALSE(k.resize);
  }
}

TEST(KeyDecoder, EveryAltLetterHasItsOwnScanCode) {
  // The PC's codes follow the keyboard rows; a slip in the table would give
  // two letters one code.
  std::vector<int> seen;
  for (char c = 'a'; c <= 'z'; ++c) {
    const DecodedKey k = decode_key(ch(c), true);
    // Stops the test at once if a letter has no second byte, since the comparisons below depend on
    // it.
    ASSERT_EQ(k.count, 2) << c;
    EXPECT_EQ(k.bytes[0], 0);
    for (int s : seen) EXPECT_NE(s, k.bytes[1]) << c;
    seen.push_back(k.bytes[1]);
    // The three ranges hold 10, 9 and 7 codes, 26 in all. As no two letters may share one, the
    // alphabet has to fill them exactly.
    EXPECT_TRUE((k.bytes[1] >= 16 && k.bytes[1] <= 25) || (k.bytes[1] >= 30 && k.bytes[1] <= 38) ||
                (k.bytes[1] >= 44 && k.bytes[1] <= 50))
        << c;
  }
}

TEST(KeyDecoder, OnlyLettersDigitsAndFunctionKeysCombineWithAlt) {
  // A true answer joins Esc and the key into one Alt key. A false one leaves Esc as a key of its
  // own, followed by the other.
  for (int c : {int{'a'}, int{'Z'}, int{'0'}, int{'9'}, int{'-'}, int{'='}}) EXPECT_TRUE(combines_with_alt(ch(c))) << c;
  EXPECT_TRUE(combines_with_alt(fn(KEY_F(1))));
  // An Esc before any of these is a key of its own, and so is a second Esc.
  for (int c : {27, 13, int{' '}, int{'['}, int{'+'}, 0x00C7}) EXPECT_FALSE(combines_with_alt(ch(c))) << c;
  // KEY_F(13) is how ncurses reports Shift-F1, so a function key that already carries a modifier
  // does not combine.
  for (int code : {KEY_UP, KEY_F(11), KEY_F(13), KEY_RESIZE, KEY_BACKSPACE})
    EXPECT_FALSE(combines_with_alt(fn(code))) << code;
}

TEST(KeyDecoder, AltFlagIsIgnoredForKeysThatDoNotCombine) {
  // The bytes are the same as without the flag: a stray flag must neither drop the key nor change
  // its code.
  EXPECT_EQ(bytes_of(decode_key(fn(KEY_UP), true)), (std::vector<int>{0, 72}));
  EXPECT_EQ(bytes_of(decode_key(ch(' '), true)), (std::vector<int>{' '}));
}

TEST(KeyDecoder, CharactersOutsideCodePage437AreRefused) {
  // U+0080 is a control character and not byte 80h, which stands for U+00C7. The -1 shows that a
  // value that is no code point is refused as well, instead of being used as an index.
  for (int cp : {0x20AC, 0x0152, 0x4E2D, 0x1F600, 0x0080, 0xFFFD, -1}) {
    const DecodedKey k = decode_key(ch(cp), false);
    EXPECT_EQ(k.count, 0) << cp;
    EXPECT_TRUE(k.refused) << cp;
  }
}

TEST(KeyDecoder, KeysWithoutAPcCodeGiveNothingSilently) {
  // The names cover three cases: one that the decoder has no entry for, none at all, and an empty
  // one. A null name must be handled before any comparison.
  for (const TermKey& key : {fn(KEY_F(11)), fn(KEY_F(12)), fn(KEY_MOUSE),
                             fn(KEY_MAX + 20, "kUP5"), fn(KEY_MAX + 21, nullptr), fn(KEY_MAX + 22, "")}) {
    const DecodedKey k = decode_key(key, false);
    EXPECT_EQ(k.count, 0) << key.value;
    // This mark is what sets these keys apart from the characters in the test above: both give no
    // bytes, but here there is nothing to report to the user.
    EXPECT_FALSE(k.refused) << key.value;
    EXPECT_FALSE(k.resize) << key.value;
  }
}

TEST(KeyDecoder, ResizeIsNeverAKey) {
  // curses delivers a change of window size through the same input as the keys. It comes back as a
  // mark with no bytes, so the program cannot mistake it for typing.
  const DecodedKey k = decode_key(fn(KEY_RESIZE), false);
  EXPECT_TRUE(k.resize);
  EXPECT_EQ(k.count, 0);
  EXPECT_FALSE(k.refused);
}

}  // namespace
}  // namespace ldg
