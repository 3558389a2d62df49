// Helpers for tests that drive the console: a clean screen to start from and
// readable views of what is on it.
#pragma once

#include <string>

namespace ldg {

// Puts the console back to its start: blank cells in attribute 07h, the
// standard row offsets, default attributes and toggles, output position and
// cursor at 0,0, cursor hidden.
void fresh_console();

// The character bytes of `length` cells of a row from `column` (code page
// 437, as stored).
std::string screen_text(int row, int column = 0, int length = 40);

}  // namespace ldg
