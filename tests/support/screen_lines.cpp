/*
 * Gives checks short, readable rows, taken from the live screen or cut out of a recorded
 * snapshot's text.
 */
#include "support/screen_lines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/headless.h"
#include "support/script.h"

namespace ldg::test {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string pad(const std::string& text, size_t width) {
  if (text.size() > width) ADD_FAILURE() << "pad: \"" << text << "\" is longer than " << width;
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

std::string trimmed_row(int row) { return trimmed(screen_text(row)); }

std::string message_line() { return trimmed_row(15); }

std::string snapshot_row(const std::string& snapshot, int row) {
  std::istringstream in(snapshot);
  std::string line;
  std::getline(in, line);  // "@snap ..."
  // Row 0 is the line after the heading, so row + 1 more lines are read and the last one is the
  // answer.
  for (int r = 0; r <= row; ++r) {
    if (!std::getline(in, line)) return std::string();
  }
  return line;
}

std::string snapshot_line(const HeadlessBackend* backend, size_t index, int row) {
  // A marker text is returned instead of reaching for a missing snapshot, so the check fails with
  // a readable message.
  if (backend == nullptr || index >= backend->snapshots().size()) return "<no snapshot>";
  return trimmed(snapshot_row(backend->snapshots()[index], row));
}

}  // namespace ldg::test
