#include "support/script.h"

#include "console/screen.h"

namespace ldg {

void fresh_console() {
  ConsoleState& s = console();
  const uint64_t version = s.version;
  s = ConsoleState{};
  for (int n = 0; n < SCREEN_ROWS; ++n) s.row_offsets[static_cast<size_t>(n)] = n * SCREEN_COLS * 2;
  for (int i = 0; i < SCREEN_BYTES; i += 2) {
    s.video[static_cast<size_t>(i)] = ' ';
    s.video[static_cast<size_t>(i) + 1] = 0x07;
  }
  // Keep the version moving forward so a back end never mistakes the fresh
  // screen for one it has already shown.
  s.version = version + 1;
}

std::string screen_text(int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) out.push_back(static_cast<char>(screen_char(row, c)));
  return out;
}

}  // namespace ldg
