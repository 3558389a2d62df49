// Drawing one page of the screen form: names, data areas and the overlay.
#include <algorithm>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/overlay.h"

namespace ldg {

namespace {

bool in_work_area(int row, int column) {
  // Tests only where an item begins. A name or data area that starts inside may still run past an
  // edge, which draw_name and put_data_char deal with themselves.
  return row >= WORK_TOP_ROW && row <= WORK_BOTTOM_ROW && column >= 0 && column < WINDOW_COLS;
}

// Writes one character of a data area, wrapping past column 38. False once
// the area has run off the bottom of the work area: the console keeps
// wrapping text on row 13, which would write over the start of that row.
bool put_data_char(int c) {
  ConsoleState& s = console();
  if (s.out_row > WORK_BOTTOM_ROW) return false;
  // The row is taken before the write because the write itself may wrap. Column 0 after a write on
  // row 12 just means that row 13 comes next, while column 0 after a write on row 13 means the
  // last cell is used up.
  const int row_before = s.out_row;
  put_char_wrapped(c);
  return !(row_before == WORK_BOTTOM_ROW && s.out_col == 0);
}

void draw_name(const FieldDef& f) {
  if (!in_work_area(f.name_row, f.name_col)) return;
  const uint16_t remembered = console().attrs.current;
  use_name_attribute();
  set_cursor(f.name_row, f.name_col);
  const std::string name = f.display_name();
  // Unlike data, a name too long for its row is cut at the right edge and does not wrap.
  for (size_t k = 0; k < name.size() && f.name_col + static_cast<int>(k) < WINDOW_COLS; ++k)
    put_char(static_cast<unsigned char>(name[k]));
  console().attrs.current = remembered;
}

// The characters a field's data area shows, one per position.
std::string data_text(int mode, int field, const FieldDef& f, const uint8_t* record, size_t record_bytes,
                      char empty_char) {
  const char fill = settings().data_fill_char;
  const bool calc_display = f.calculated() && f.length == 0;
  // A calculated field of length 0 holds no characters in the record, so its width comes from the
  // settings, limited to one window row.
  const int width = calc_display ? std::clamp(settings().calc_display_width, 0, WINDOW_COLS) : f.length;
  std::string out;
  if (mode == 0) return std::string(static_cast<size_t>(width), fill);
  const char empty = mode == 2 ? fill : empty_char;
  if (calc_display) {
    out = calc_field_display(field, record, record_bytes).substr(0, static_cast<size_t>(width));
    for (char& c : out)
      if (c == 0) c = empty;
    // Pads a short result, so the area keeps its full width and overwrites whatever a longer value
    // left there.
    out.resize(static_cast<size_t>(width), empty);
    return out;
  }
  for (int k = 0; k < f.length; ++k) {
    const long at = static_cast<long>(f.offset) + k;
    // Positions outside the record count as 0 and show as empty. With offset 10, length 5 and a
    // record of 12 bytes, bytes 10 and 11 are read and the last three positions are empty.
    const uint8_t c = (record != nullptr && at >= 0 && static_cast<size_t>(at) < record_bytes) ? record[at] : 0;
    out.push_back(c == 0 ? empty : static_cast<char>(c));
  }
  return out;
}

}  // namespace

int draw_form_page(int mode, const uint8_t* record, size_t record_bytes) {
  hide_cursor();
  ConsoleState& s = console();
  const uint16_t remembered = s.attrs.current;
  const Settings& set = settings();
  const char empty_char = program().menu_state == MENU_ADD ? set.data_fill_char : ' ';
  FormState& form = form_state();

  const int entries = field_table_entries();
  int first = 1;
  while (first < entries && field_def(first).page != 0 && field_def(first).page != form.form_page) ++first;
  // Returning here leaves names_drawn as it was and the overlay undrawn. Real fields start at
  // index 1, so 0 is free to mean that the page has none.
  if (first >= entries || field_def(first).page == 0) return 0;

  for (int i = first; i < entries; ++i) {
    const FieldDef f = field_def(i);
    // The fields of a page must stand together in the table: with pages 1, 1, 2, 1 the last entry
    // is not drawn for page 1.
    if (f.page == 0 || f.page != form.form_page) break;
    if (f.hidden()) continue;
    if (!form.names_drawn) {
      if (f.name_row > WORK_BOTTOM_ROW) continue;
      draw_name(f);
    }
    if (f.length == 0 && !f.calculated()) continue;
    if (!in_work_area(f.data_row, f.data_col)) continue;
    set_cursor(f.data_row, f.data_col);
    s.attrs.current = remembered;
    if (!put_data_char(static_cast<unsigned char>(set.data_start_char))) continue;
    use_data_attribute();
    bool room = true;
    for (char c : data_text(mode, i, f, record, record_bytes, empty_char)) {
      room = put_data_char(static_cast<unsigned char>(c));
      if (!room) break;
    }
    s.attrs.current = remembered;
    // Data that fills the work area exactly to its last cell also ends with room false, so the end
    // character is left out.
    if (room) put_data_char(static_cast<unsigned char>(set.data_end_char));
  }
  s.attrs.current = remembered;

  if (!form.overlay_drawn) draw_overlay(form.form_page);
  s.attrs.current = remembered;
  // Later calls redraw only the data, until draw_screen_header clears the flag.
  form.names_drawn = true;
  return first;
}

int draw_form_page(int mode, const WorkBuffer& record) { return draw_form_page(mode, record.data(), record.size()); }

}  // namespace ldg
