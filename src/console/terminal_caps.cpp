#include "console/terminal_caps.h"

#include <curses.h>
#include <term.h>

namespace ldg {

TerminalKind terminal_kind(const char* term, int fd) {
  int error = 0;
  if (setupterm(term, fd, &error) != OK) return TerminalKind::unknown;
  // "cup" moves the cursor to a row and column; every screen write needs it.
  // A hard-copy or "generic" terminal has none.
  const char* cup = tigetstr("cup");
  const bool moves = cup != nullptr && cup != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  return moves ? TerminalKind::usable : TerminalKind::no_cursor_moves;
}

}  // namespace ldg
