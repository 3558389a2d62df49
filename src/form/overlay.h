// Screen overlays: the fixed text and boxes of a form page, one 640-byte
// file per page (".ov1" .. ".ov9" next to the screen form file), drawn over
// the fields. This is the reading and drawing side; the overlay editor
// builds on it.
//
// The OverlayImage is held in the overlay work buffer (core/settings.h):
// rows 0..10 (screen rows 3..13) of OVERLAY_ROW_BYTES each, a row's
// characters up to its NUL (columns 0..39; bytes 40 and 41 NUL), then
// filler. A blank in a row is transparent when drawn.
#pragma once

#include <array>
#include <string>

namespace ldg {

constexpr int OVERLAY_PAGES = 9;
constexpr int OVERLAY_IMAGE_ROWS = 11;
constexpr int OVERLAY_ROW_BYTES = 42;
constexpr int OVERLAY_ROW_CHARS = 40;

// overlay_table: per page 1..9, 1 = an overlay exists and loads, -1 = none,
// 0 = not yet probed; `probed` stands for word 0.
struct OverlayState {
  std::array<int, OVERLAY_PAGES + 1> table{};  // index 0 unused
  bool probed = false;
  int current = 0;  // page whose overlay is in the image; 0 none, -1 must be reloaded
};

OverlayState& overlay_state();

// Forgets every page's state (a file set is being selected).
void reset_overlay_table();

// build_file_name of the screen base name and ".ov" with the page digit.
std::string overlay_file_name(int page);
// The same for a given drive ("C:") and screen base name.
std::string overlay_file_name(const std::string& drive, const std::string& screen_base, int page);

// Probes pages 1 .. min(highest_page, 9) silently: records for each whether
// its overlay file exists and loads. Marks the table probed.
void probe_overlays(int highest_page);

// True when the page's overlay is now in the image.
bool load_overlay(int page);

// Draws the page's overlay on rows 3..13 (loading it first when it is not
// the current overlay); its blanks leave the screen as it is.
void draw_overlay(int page);

}  // namespace ldg
