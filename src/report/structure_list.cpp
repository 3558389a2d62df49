/*
 * Lists the active file's field table on the screen, a printer, the aux port or a disk file.
 * list_structure settles device and line length first, then writes heading, fields and summary
 * through the output channel. The writing helpers return false as soon as a write fails, which
 * skips the remaining text, but finish_output still runs to close the output. page_pause holds the
 * listing between pages and, on the screen, also moves the output position for the next page.
 */
#include "report/structure_list.h"

#include <cstdio>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/settings.h"
#include "form/field_table.h"
#include "index/index_file.h"
#include "report/output_device.h"
#include "report/printer_setup.h"
#include "store/active_file.h"

namespace ldg {
namespace {

constexpr int LIST_FIRST_ROW = 4;
constexpr int WIDE_LIST_LENGTH = 78;
constexpr int FORM_FEED = 12;
// Characters before a field's help text on its line.
constexpr int HELP_TEXT_COLUMN = 29;

bool on_screen(int device) { return device == DEVICE_SCREEN; }

bool emit_format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return emit_text(text);
}

// The heading lines. With help texts the dash line runs to the line length.
bool list_heading(bool help_texts, int line_length) {
  const ActiveFile& file = active_file();
  // At 40 characters or less the heading for the last columns is left out, though help texts are
  // still listed, cut to the line.
  const bool wide = line_length > NARROW_LIST_LENGTH;
  if (!emit_text("Field list: ") || !emit_text(file.base_name) || !emit_text(" / ") ||
      !emit_text(file.screen_name) || !emit_newlines(2))
    return false;
  if (!emit_text(" #    Field name   Size Type ")) return false;
  if (wide && !emit_text(help_texts ? "          Help message / formula" : " nX nY  dX dY")) return false;
  if (!emit_newlines(1)) return false;
  // The short dash text is 29 characters long, the same as HELP_TEXT_COLUMN, so the dashes added
  // after it start where the help texts do.
  std::string dashes = (help_texts || !wide) ? "--- -------------- ---- ---- " : "--- -------------- ---- ----  -- --  -- -- ";
  if (help_texts && static_cast<int>(dashes.size()) < line_length)
    dashes.append(static_cast<size_t>(line_length) - dashes.size(), '-');
  return emit_text(dashes) && emit_newlines(1);
}

// Leaves the line open: the caller ends it, or a screen pause moves the cursor instead. The
// formats must keep 29 characters before the help text, or the cut below no longer matches the
// line length.
bool list_field(int number, const FieldDef& def, bool help_texts, int line_length) {
  const std::string name = def.display_name();
  if (help_texts || line_length <= NARROW_LIST_LENGTH) {
    if (!emit_format("%3d %-*s %4d  %c   ", number, 14, name.c_str(), def.length, def.type)) return false;
  } else if (!emit_format("%3d %-*s %4d  %c    %2d %2d  %2d %2d ", number, 14, name.c_str(), def.length, def.type,
                          def.name_col + 1, def.name_row - 2, def.data_col + 1, def.data_row - 2)) {
    return false;
  }
  if (!help_texts) return true;
  // The help text is cut where the line reaches its length.
  const std::string text = field_text(number);
  // With a line length of 40, i runs from 0 to 10, so 11 characters of help text are shown.
  for (size_t i = 0; i < text.size() && HELP_TEXT_COLUMN + static_cast<int>(i) < line_length; ++i)
    if (!emit_char(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

bool list_summary(int device) {
  const Settings& s = settings();
  if (!emit_newlines(1) || !emit_format("Record size: %d", active_file().record_size) || !emit_newlines(1)) return false;
  if (!on_screen(device)) return true;
  const IndexHeader index = index_header();
  return emit_format("Index fld: %d  Char's: %d  ", index.index_field, index.key_length) && emit_newlines(1) &&
         emit_format("Max. Flds|Recs|Size: %d|%d|%d", s.max_fields - 1, s.max_records, s.max_record_size);
}

// Ends the output: the form feed on a device, the disk file closed, the
// printer's reset sequence. False when a write failed on the way.
bool finish_output(int device) {
  // The form feed has to go out before the disk file is closed, since it belongs to the listing
  // there too. The failure state is read again at the end because closing and the reset sequence
  // come after this first look.
  bool ok = !output_failed();
  if (ok && !on_screen(device)) ok = emit_char(FORM_FEED);
  if (!close_disk_output()) ok = false;
  if (ok) send_reset_sequence();
  return ok && !output_failed();
}

}  // namespace

int page_pause(bool allow_escape) {
  clear_message_line();
  if (allow_escape) put_text("Esc=exit  ");
  put_text("Space=more: ");
  set_cursor(MESSAGE_ROW, console().out_col);
  int key = 0;
  for (;;) {
    key = get_key();
    // An extended key may carry the same code as Space or Esc, so only plain keys count.
    if (!console().extended_key && (key == ' ' || key == KEY_ESC_CODE)) break;
    beep();
  }
  if (output_state().channel == CHANNEL_SCREEN && !output_state().disk_output) {
    clear_rows_from(LIST_FIRST_ROW);
    set_cursor(LIST_FIRST_ROW, 0);
  }
  // Esc ends the wait even when it isn't allowed, but is then reported as Space.
  return (key == KEY_ESC_CODE && allow_escape) ? KEY_ESC_CODE : ' ';
}

void list_structure() {
  reset_output();
  const int device = choose_output_device();
  if (device == DEVICE_ESCAPED) return;
  set_output_channel(device);
  OutputState& out = output_state();
  out.clip_screen_lines = true;
  int line_length = console().wrap_column;

  bool help_texts = false;
  if (settings().help_messages) {
    clear_prompt_line();
    put_text("Show help msgs/formulas (Y/N)<N>");
    // Any answer other than Y, Esc included, means a listing without help texts.
    help_texts = ask_yes_no() == 'Y';
    if (help_texts && !on_screen(device)) {
      char question[48];
      std::snprintf(question, sizeof question, "Limit line length to %d (Y/N)<Y>", line_length);
      clear_prompt_line();
      put_text(question);
      const int answer = ask_yes_no();
      if (answer == KEY_ESC_CODE) {
        reset_output();
        return;
      }
      // At 78 characters a help text gets 49 instead of the few left by a narrow line.
      if (answer == 'N') line_length = WIDE_LIST_LENGTH;
    }
  }

  if (on_screen(device)) {
    clear_rows_from(0);
    set_cursor(0, 0);
  } else if (device == DEVICE_PRINTER || device == DEVICE_AUX) {
    use_printer_setup(device);
    // A device that did not take the setup sequence has said so.
    if (output_failed()) {
      reset_output();
      return;
    }
    clear_prompt_line();
    put_text("Press key when ready (or Esc):");
    set_cursor(PROMPT_ROW, console().out_col);
    // The setup has already been sent by now; Esc here gives up before any of the listing is
    // written.
    if (get_key() == KEY_ESC_CODE && !console().extended_key) {
      reset_output();
      return;
    }
  }

  bool ok = list_heading(help_texts, line_length);
  // 0 means no pauses, and the test for it below also keeps the modulo from dividing by zero.
  const int pause_every = on_screen(device) ? STRUCTURE_SCREEN_FIELDS
                          : device == DEVICE_DISK ? 0
                                                  : STRUCTURE_PRINTED_FIELDS;
  const int entries = field_table_entries();
  for (int number = 1; ok && number < entries; ++number) {
    const FieldDef def = field_def(number);
    // The first entry with page 0 marks the end of the fields, even if the table has more entries.
    if (def.page == 0) break;
    if (!def.hidden()) ok = list_field(number, def, help_texts, line_length);
    if (!ok) break;
    const bool more = number + 1 < entries && field_def(number + 1).page != 0;
    // Hidden fields count towards the page although they print nothing. With 20 fields the screen
    // pauses after 10 but not after 20, where nothing follows.
    if (pause_every > 0 && number % pause_every == 0 && more) {
      // Esc leaves ok true, so the summary is still written after a listing cut short.
      if (page_pause(true) == KEY_ESC_CODE) break;
      // page_pause has already set the cursor to the start of row 4; a line end here would leave
      // that row blank. On paper the line still has to be ended.
      if (on_screen(device)) continue;
    }
    if (!def.hidden()) ok = emit_newlines(1);
  }
  if (ok && on_screen(device)) {
    const int count = count_fields();
    // With 18 fields, for example, the last page holds 8, so the pause clears it and the summary
    // starts at row 4.
    if (count % 10 == 8 || count % 10 == 9) page_pause(false);
  }
  if (ok) ok = list_summary(device);
  // finish_output stands first so that it runs even when ok is already false; the other way round,
  // && would skip closing the disk file.
  ok = finish_output(device) && ok;
  out.clip_screen_lines = false;
  if (!ok) {
    reset_output();
    return;
  }
  clear_message_line();
  put_text("List complete");
  wait_message_key();
  reset_output();
}

}  // namespace ldg
