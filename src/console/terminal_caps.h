// What the terminal description of a TERM value offers, looked up before
// the terminal is taken over, so that a terminal the program cannot drive is
// refused without a single byte written to it. Kept apart from the terminal
// back end because the description's header defines many short macros.
#pragma once

namespace ldg {

enum class TerminalKind {
  usable,
  unknown,          // no description for it (the back end's open then fails)
  no_cursor_moves,  // no cursor addressing: a 16 x 40 screen cannot be drawn
};

// Looks up the description of `term` (nullptr: the TERM of the environment)
// for the terminal on file descriptor `fd`.
TerminalKind terminal_kind(const char* term, int fd);

}  // namespace ldg
