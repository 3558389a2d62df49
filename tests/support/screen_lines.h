// Readable views of the screen and of headless snapshots for checks.
#pragma once

#include <cstddef>
#include <string>

namespace ldg {
class HeadlessBackend;
}

namespace ldg::test {

// `text` without its trailing blanks.
std::string trimmed(std::string text);
// `text` blank-filled to `width` cells, as a screen row holds it. A longer
// text cannot be a row: it fails the test (and is cut).
std::string pad(const std::string& text, size_t width = 40);
// Row `row` of the screen as it is now (40 cells), trailing blanks dropped.
std::string trimmed_row(int row);
// The message line (row 15) as it is now, trailing blanks dropped.
std::string message_line();

// Row `row` (0..15) of a snapshot taken by the headless back end, as the
// glyphs the snapshot shows (UTF-8); "" when the snapshot has no such row.
std::string snapshot_row(const std::string& snapshot, int row);

// Row `row` of snapshot `index` that `backend` took, trailing blanks dropped;
// "<no snapshot>" when there is no backend or no such snapshot.
std::string snapshot_line(const HeadlessBackend* backend, size_t index, int row);

}  // namespace ldg::test
