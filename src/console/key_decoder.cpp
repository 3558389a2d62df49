#include "console/key_decoder.h"

#include <curses.h>

#include <cstring>

#include "console/cp437.h"
#include "console/screen.h"

namespace ldg {
namespace {

constexpr uint8_t kAltMinusScan = 130;
constexpr uint8_t kAltEqualsScan = 131;

struct NamedKey {
  const char* name;
  uint8_t first;  // 0 for an extended key
  uint8_t second; // scan code, or unused
  bool shifted;
};

// Keys that terminfo describes only as extended capabilities; ncurses gives
// them codes at run time, so they are recognised by name.
constexpr NamedKey kNamedKeys[] = {
    {"kLFT5", 0, 115, false},  // Ctrl-Left
    {"kRIT5", 0, 116, false},  // Ctrl-Right
    {"kEND5", 0, 117, false},  // Ctrl-End
    {"kNXT5", 0, 118, false},  // Ctrl-PgDn
    {"kHOM5", 0, 119, false},  // Ctrl-Home
    {"kPRV5", 0, 132, false},  // Ctrl-PgUp
    // The keypad's operators are ordinary characters without Shift; that is
    // what lets "+" act as Enter when the plus key is set to do so.
    {"kpADD", '+', 0, false},
    {"kpSUB", '-', 0, false},
    {"kpMUL", '*', 0, false},
    {"kpDIV", '/', 0, false},
    {"kpDOT", '.', 0, false},
    {"kpCMA", ',', 0, false},
    {"kpZRO", '0', 0, false},
    {"ka2", '8', 0, false},
    {"kb1", '4', 0, false},
    {"kb3", '6', 0, false},
    {"kc2", '2', 0, false},
    // The digit keys of a keypad in application mode, for terminals whose
    // description lacks them (the terminal back end gives them these names).
    {"kp1", '1', 0, false},
    {"kp2", '2', 0, false},
    {"kp3", '3', 0, false},
    {"kp4", '4', 0, false},
    {"kp5", '5', 0, false},
    {"kp6", '6', 0, false},
    {"kp7", '7', 0, false},
    {"kp8", '8', 0, false},
    {"kp9", '9', 0, false},
};

DecodedKey byte_key(uint8_t byte, bool shifted = false) {
  DecodedKey k;
  k.bytes[0] = byte;
  k.count = 1;
  k.shifted = shifted;
  return k;
}

DecodedKey extended_key(uint8_t scan, bool shifted = false) {
  DecodedKey k;
  k.bytes[0] = 0;
  k.bytes[1] = scan;
  k.count = 2;
  k.shifted = shifted;
  return k;
}

DecodedKey nothing() { return DecodedKey{}; }

int letter_index(int value) {
  if (value >= 'a' && value <= 'z') return value - 'a';
  if (value >= 'A' && value <= 'Z') return value - 'A';
  return -1;
}

// Number of a function key F1-F63, or 0 when the code is not one.
int function_number(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(63)) return code - KEY_F(0);
  return 0;
}

DecodedKey decode_character(int value) {
  if (value == 0) return extended_key(3);  // Ctrl-@ (Ctrl-2) as the PC reports it
  // Terminals send either DEL or BS for Backspace; the PC's Backspace is 8.
  if (value == 127 || value == 8) return byte_key(static_cast<uint8_t>(KEY_BACKSPACE_CODE));
  // Control characters (Enter 13, Tab 9, Esc 27, Ctrl-letters 1-26) are
  // the PC's codes already.
  if (value > 0 && value < 32) return byte_key(static_cast<uint8_t>(value));
  // A terminal cannot report Shift; "+" from the main keyboard is taken as
  // shifted, since the keypad's "+" arrives as its own key when the
  // terminal tells them apart.
  if (value == '+') return byte_key('+', true);
  if (value < 0) {
    DecodedKey k;
    k.refused = true;
    return k;
  }
  const int byte = unicode_to_cp437(static_cast<char32_t>(value));
  if (byte < 0) {
    DecodedKey k;
    k.refused = true;
    return k;
  }
  return byte_key(static_cast<uint8_t>(byte));
}

DecodedKey decode_function_key(int code, const char* name) {
  switch (code) {
    case KEY_RESIZE: {
      DecodedKey k;
      k.resize = true;
      return k;
    }
    case KEY_BACKSPACE: return byte_key(static_cast<uint8_t>(KEY_BACKSPACE_CODE));
    case KEY_ENTER: return byte_key(KEY_ENTER_CODE);
    case KEY_BTAB: return extended_key(15, true);
    // The keypad's corner and centre keys in application mode are sent only
    // while NumLock is on: they are digits, as on the PC with NumLock on.
    case KEY_A1: return byte_key('7');
    case KEY_A3: return byte_key('9');
    case KEY_B2: return byte_key('5');
    case KEY_C1: return byte_key('1');
    case KEY_C3: return byte_key('3');
    case KEY_HOME:
    case KEY_FIND: return extended_key(71);
    case KEY_SHOME: return extended_key(71, true);
    case KEY_UP: return extended_key(72);
    case KEY_SR: return extended_key(72, true);
    case KEY_PPAGE: return extended_key(73);
    case KEY_SPREVIOUS: return extended_key(73, true);
    case KEY_LEFT: return extended_key(75);
    case KEY_SLEFT: return extended_key(75, true);
    case KEY_RIGHT: return extended_key(77);
    case KEY_SRIGHT: return extended_key(77, true);
    case KEY_END:
    case KEY_SELECT: return extended_key(79);
    case KEY_SEND: return extended_key(79, true);
    case KEY_DOWN: return extended_key(80);
    case KEY_SF: return extended_key(80, true);
    case KEY_NPAGE: return extended_key(81);
    case KEY_SNEXT: return extended_key(81, true);
    case KEY_IC: return extended_key(82);
    case KEY_SIC: return extended_key(82, true);
    case KEY_DC: return extended_key(83);
    case KEY_SDC: return extended_key(83, true);
    default: break;
  }
  // The PC numbers F1-F10 from 59 and gives each modifier its own run of
  // codes; xterm-style terminfo numbers the modified keys F13 upwards in runs
  // of 12: Shift F13-F24, Ctrl F25-F36, Alt F49-F60.
  const int f = function_number(code);
  if (f >= 1 && f <= 10) return extended_key(static_cast<uint8_t>(SCAN_F1 + f - 1));
  if (f >= 13 && f <= 22) return extended_key(static_cast<uint8_t>(SCAN_SHIFT_F1 + f - 13), true);
  if (f >= 25 && f <= 34) return extended_key(static_cast<uint8_t>(SCAN_CTRL_F1 + f - 25));
  if (f >= 49 && f <= 58) return extended_key(static_cast<uint8_t>(SCAN_ALT_F1 + f - 49));
  if (name != nullptr) {
    for (const NamedKey& n : kNamedKeys) {
      if (std::strcmp(n.name, name) != 0) continue;
      return n.first != 0 ? byte_key(n.first, n.shifted) : extended_key(n.second, n.shifted);
    }
  }
  // Keys the PC keyboard has no code for (F11, F12, the mouse, ...).
  return nothing();
}

}  // namespace

bool combines_with_alt(const TermKey& key) {
  if (key.function_key) {
    const int f = function_number(key.value);
    return f >= 1 && f <= 10;
  }
  return letter_index(key.value) >= 0 || (key.value >= '0' && key.value <= '9') || key.value == '-' ||
         key.value == '=';
}

DecodedKey decode_key(const TermKey& key, bool alt) {
  if (alt && combines_with_alt(key)) {
    if (key.function_key) return extended_key(static_cast<uint8_t>(SCAN_ALT_F1 + function_number(key.value) - 1));
    const int letter = letter_index(key.value);
    if (letter >= 0) return extended_key(ALT_LETTER_SCAN[letter]);
    if (key.value >= '0' && key.value <= '9') return extended_key(ALT_DIGIT_SCAN[key.value - '0']);
    return extended_key(key.value == '-' ? kAltMinusScan : kAltEqualsScan);
  }
  return key.function_key ? decode_function_key(key.value, key.name) : decode_character(key.value);
}

}  // namespace ldg
