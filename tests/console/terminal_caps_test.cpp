// Which terminals the program takes over: a description without cursor
// addressing is refused before a byte is sent (the screen would stay blank
// while keys act blindly), and an unknown TERM is told apart from it. Uses
// the host's terminal descriptions; the tmux test (tests/terminal/refused.sh)
// shows the message a user sees.
#include "console/terminal_caps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ldg {
namespace {

TEST(TerminalKind, OnlyTerminalsThatCanPlaceTheCursorAreUsable) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const struct {
    const char* term;
    TerminalKind kind;
  } cases[] = {
      {"vt100", TerminalKind::usable},
      {"dumb", TerminalKind::no_cursor_moves},
      {"no-such-terminal-here", TerminalKind::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(terminal_kind(c.term, fd), c.kind);
  }
  ::close(fd);
}

}  // namespace
}  // namespace ldg
