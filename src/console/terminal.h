// Terminal console back end (ncurses): the 16 x 40 window at the top-left of
// the terminal, code page 437 shown as Unicode glyphs, keys decoded into the
// PC's codes.
#pragma once

#include <memory>

#include "console/screen.h"

namespace ldg {

// Opens the terminal. Installs handlers so that every way out (exit, a fatal
// signal) restores it. Returns nullptr with a message on stderr when there
// is no usable terminal.
std::unique_ptr<ConsoleBackend> open_terminal_backend();

// Restores the terminal if it is open; safe to call more than once.
void close_terminal();

}  // namespace ldg
