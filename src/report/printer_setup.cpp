/*
 * Asks for a printer setup file before a report, sends its codes, and lets the user type and save
 * new ones. use_printer_setup reads a file into output_state() and sends the setup half;
 * send_reset_sequence later sends the other half from the same state, with setup_used telling it
 * whether there is anything to send. edit_printer_setup works on a local PrinterSetup and leaves
 * that shared state alone. encode_printer_setup and decode_printer_setup are the two directions of
 * one byte layout, so they must change together.
 */
#include "report/printer_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "platform/host.h"
#include "store/whole_file.h"
#include "report/output_device.h"

namespace ldg {
namespace {

constexpr int SETUP_ROW = 8;
constexpr int RESET_ROW = 10;
constexpr int VALUE_COLUMN = 7;
constexpr int VALUE_DIGITS = 3;
constexpr int PRINTER_FILE_PLACE = 53;

// Reads up to ten decimal values from the output position into `sequence`,
// each echoed and followed by two blanks; an empty answer ends the set.
// False when the user pressed Esc.
bool read_sequence(PrinterSequence& sequence) {
  for (size_t i = 0; i < PRINTER_SEQUENCE_BYTES; ++i) {
    char answer[VALUE_DIGITS + 1] = {};
    const int length = input_number(answer, VALUE_DIGITS, true);
    // Esc is tested before the length, so a cancelled answer is not taken for the empty one that
    // ends the set.
    if (prompt_state().input_cancelled) return false;
    if (length == 0) return true;
    // A byte takes the low 8 bits of what was typed: 300 is 44.
    sequence[i] = static_cast<uint8_t>(std::atoi(answer) & 0xFF);
    put_char_wrapped(' ');
    put_char_wrapped(' ');
  }
  return true;
}

bool send_to_device(int device, uint8_t byte) {
  set_output_channel(device);
  return emit_char(byte);
}

}  // namespace

PrinterSetupBytes encode_printer_setup(const PrinterSetup& setup) {
  PrinterSetupBytes bytes{};
  std::copy(setup.setup_sequence.begin(), setup.setup_sequence.end(), bytes.begin());
  std::copy(setup.reset_sequence.begin(), setup.reset_sequence.end(), bytes.begin() + PRINTER_SEQUENCE_BYTES);
  return bytes;
}

PrinterSetup decode_printer_setup(const uint8_t* bytes, size_t count) {
  PrinterSetup setup;
  // A null pointer counts as no bytes, and the cap keeps the index into the reset half below 10:
  // byte 13 of the file lands in reset_sequence[3].
  const size_t n = bytes == nullptr ? 0 : std::min(count, PRINTER_SETUP_FILE_BYTES);
  for (size_t i = 0; i < n; ++i) {
    if (i < PRINTER_SEQUENCE_BYTES)
      setup.setup_sequence[i] = bytes[i];
    else
      setup.reset_sequence[i - PRINTER_SEQUENCE_BYTES] = bytes[i];
  }
  return setup;
}

size_t sequence_length(const PrinterSequence& sequence) {
  size_t n = 0;
  while (n < sequence.size() && sequence[n] != 0) ++n;
  return n;
}

bool use_printer_setup(int device) {
  OutputState& out = output_state();
  // Cleared ahead of the first question, so that each early return below leaves no codes of an
  // earlier file for send_reset_sequence to send.
  out.setup_used = false;
  out.printer_setup = PrinterSetup{};
  clear_prompt_line();
  put_text("Use printer setup file (Y/N)? <N>");
  if (ask_yes_no() != 'Y') return false;
  if (!list_directory(program().data_dir, "psu")) return false;
  std::string name;
  if (enter_file_name(name) == 0) return false;

  const std::string path = build_file_name(name, ".psu");
  const FileHandle file = host().open(path, OpenMode::read);
  if (file == NO_FILE) {
    show_error(PRINTER_FILE_PLACE, "Can't open printer file.");
    return false;
  }
  // A longer file is read only as far as its 20 bytes; a shorter one gives
  // sequences that end early.
  uint8_t bytes[PRINTER_SETUP_FILE_BYTES] = {};
  const long got = host().read(file, bytes, sizeof bytes);
  host().close(file);
  if (got < 0) {
    show_error(PRINTER_FILE_PLACE, "Can't open printer file.");
    return false;
  }
  out.printer_setup = decode_printer_setup(bytes, static_cast<size_t>(got));
  out.setup_used = true;

  clear_message_line();
  put_text("Turn printer on, press Esc");
  set_cursor(MESSAGE_ROW, console().out_col);
  beep();
  // Esc skips only the setup codes: setup_used stays true, so the reset codes still go out after
  // the report. The extended_key test keeps an extended key with the same number from counting as
  // Esc.
  if (get_key() == KEY_ESC_CODE && !console().extended_key) return true;
  const PrinterSequence& setup = out.printer_setup.setup_sequence;
  // A refused byte ends the sending but does not change the result, which still says that a file
  // was read.
  for (size_t i = 0; i < sequence_length(setup); ++i)
    if (!send_to_device(device, setup[i])) break;
  return true;
}

void send_reset_sequence() {
  OutputState& out = output_state();
  if (!out.setup_used) return;
  // Dropped before the first byte goes out, so a second call sends nothing even when this one
  // breaks off halfway.
  out.setup_used = false;
  const PrinterSequence& reset = out.printer_setup.reset_sequence;
  for (size_t i = 0; i < sequence_length(reset); ++i)
    if (!emit_char(reset[i])) break;
}

void edit_printer_setup() {
  prompt_state().screen_title = " PRINTER SETUP ";
  clear_message_line();
  draw_screen_header();
  PrinterSetup setup;

  clear_name_list();
  std::string name;
  // A result of 0 covers both Esc and an empty answer; input_cancelled tells them apart, and the
  // empty answer takes the name "printer".
  if (enter_file_name(name) == 0) {
    if (prompt_state().input_cancelled) return;
    name = "printer";
  }
  clear_prompt_line();
  const std::string path = build_file_name(name, ".psu");
  char title[48];
  std::snprintf(title, sizeof title, "File: %-18s ", path.size() > 2 ? path.c_str() + 2 : "");
  put_text_at(HEADER_ROW, 0, title);
  put_text_at(4, 0, "Enter decimal values (< 10 chars).");
  put_text_at(5, 0, "Press <Ret> when done with each set:");

  put_text_at(SETUP_ROW, 0, "Setup: ");
  set_cursor(SETUP_ROW, VALUE_COLUMN);
  if (!read_sequence(setup.setup_sequence)) return;
  put_text_at(RESET_ROW, 0, "Reset: ");
  set_cursor(RESET_ROW, VALUE_COLUMN);
  if (!read_sequence(setup.reset_sequence)) return;

  clear_message_line();
  put_text("Save printer file (Y/N)? <Y>");
  const int answer = ask_yes_no();
  // Anything but N or Esc saves, which makes Return the <Y> of the question.
  if (answer == 'N' || answer == KEY_ESC_CODE) return;

  // Written whole beside the old file and put in its place: a failure
  // leaves the old codes as they were, never a part-written file that
  // would hand the printer wrong codes later.
  const PrinterSetupBytes bytes = encode_printer_setup(setup);
  if (!write_whole_file(path, bytes.data(), bytes.size())) {
    clear_message_line();
    put_text("Can't write file");
    wait_message_key();
  }
}

}  // namespace ldg
