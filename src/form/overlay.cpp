#include "form/overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "store/active_file.h"

namespace ldg {

namespace {

bool valid_page(int page) { return page >= 1 && page <= OVERLAY_PAGES; }

// Reads the page's overlay file into `image`; true only when the file
// exists and holds the whole image (a shorter file is a damaged one).
bool read_overlay_file(int page, std::array<uint8_t, OVERLAY_BYTES>& image) {
  const std::string name = overlay_file_name(page);
  if (!host().file_exists(name)) return false;
  return read_form_file(name, image.data(), image.size(), 0) == static_cast<long>(OVERLAY_BYTES);
}

}  // namespace

OverlayState& overlay_state() {
  static OverlayState state;
  return state;
}

void reset_overlay_table() { overlay_state() = OverlayState{}; }

std::string overlay_file_name(const std::string& drive, const std::string& screen_base, int page) {
  const char digit = valid_page(page) ? static_cast<char>('0' + page) : '0';
  const char extension[] = {'.', 'o', 'v', digit, 0};
  return file_name_from(drive, screen_base, extension);
}

std::string overlay_file_name(int page) {
  return overlay_file_name(program().data_drive, active_file().screen_name, page);
}

void probe_overlays(int highest_page) {
  OverlayState& state = overlay_state();
  std::array<uint8_t, OVERLAY_BYTES> image{};
  const int last = std::min(highest_page, OVERLAY_PAGES);
  for (int page = 1; page <= last; ++page) state.table[static_cast<size_t>(page)] = read_overlay_file(page, image) ? 1 : -1;
  state.probed = true;
}

bool load_overlay(int page) {
  OverlayState& state = overlay_state();
  if (valid_page(page) && state.table[static_cast<size_t>(page)] == -1) return false;
  if (!valid_page(page)) {
    state.current = 0;
    return show_error(32, " Screens 1-9 only.");
  }
  std::array<uint8_t, OVERLAY_BYTES> image{};
  if (read_overlay_file(page, image) && work_buffers().overlay.write(0, image.data(), image.size())) {
    state.current = page;
    // Loaded means shown for this view: the page draws it again only after
    // the header has been drawn again.
    form_state().overlay_drawn = true;
    return true;
  }
  state.current = 0;
  if (state.probed) show_error(32, " No overlay or bad file.");
  return false;
}

void draw_overlay(int page) {
  OverlayState& state = overlay_state();
  if (valid_page(page) && state.table[static_cast<size_t>(page)] == -1) {
    state.current = 0;
    return;
  }
  if (page != state.current && !load_overlay(page)) return;
  const WorkBuffer& image = work_buffers().overlay;
  for (int row = 0; row < OVERLAY_IMAGE_ROWS; ++row) {
    // A row ends at its NUL, and never runs past column 39 whatever the
    // file holds in the row's last two bytes.
    for (int column = 0; column < OVERLAY_ROW_CHARS; ++column) {
      const uint8_t c = image.get(static_cast<size_t>(row * OVERLAY_ROW_BYTES + column));
      if (c == 0) break;
      if (c == ' ') continue;
      set_cursor(WORK_TOP_ROW + row, column);
      put_char(c);
    }
  }
  form_state().overlay_drawn = true;
}

}  // namespace ldg
