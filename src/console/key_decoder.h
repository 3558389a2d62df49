// Turns what the terminal library reports for a key into the PC's key byte
// stream: an ordinary key is its code page 437 byte, an extended key is 0
// followed by its scan code. Kept free of the terminal library so that the
// whole mapping can be tested without a terminal.
#pragma once

#include <cstdint>

namespace ldg {

// One input event as ncurses' wget_wch reports it.
struct TermKey {
  // True when `value` is a KEY_* code (wget_wch returned KEY_CODE_YES);
  // false when it is a character.
  bool function_key = false;
  int value = 0;
  // For a function key: its ncurses key name (keyname()), which is how the
  // keys that terminfo only knows as extended capabilities are told apart,
  // such as "kLFT5" (Ctrl-Left) or "kpADD" (the keypad's "+"). May be null.
  const char* name = nullptr;
};

struct DecodedKey {
  uint8_t bytes[2] = {0, 0};
  int count = 0;         // 0: nothing for the program
  bool shifted = false;  // Shift is known to have been held
  bool refused = false;  // a typed character the screen cannot show: beep
  bool resize = false;   // the terminal changed size: redraw
};

constexpr int ESC_CHARACTER = 27;

// Whether an Esc received just before `key` (within the Esc delay) and
// `key` are one Alt combination, as terminals send Alt-X as Esc, X.
bool combines_with_alt(const TermKey& key);

// Decodes one key; `alt` when it came as the second half of an Alt
// combination (combines_with_alt was true for it).
DecodedKey decode_key(const TermKey& key, bool alt);

}  // namespace ldg
