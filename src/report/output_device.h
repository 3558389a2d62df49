// Where report output goes: the device question, the readiness checks of the
// printer and the serial port, and the one character channel every report
// character passes through (screen, disk file, printer or serial port).
//
// The printer and the serial port are the host's devices (docs/host-settings.md,
// LEDGERLY_PRN and LEDGERLY_AUX). Disk output is buffered and written out
// when the buffer fills and when the file is closed. A write that fails on
// any device ends the output: the failure is shown once on the message line,
// output_failed() turns true and every later emit call does nothing and
// returns false, so a caller stops at its next check and nothing is lost
// silently (docs/output-devices.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "report/printer_setup.h"

namespace ldg {

// output_device codes. The printer and serial codes are also the channel
// numbers of those devices.
constexpr int DEVICE_SCREEN = 0;
constexpr int DEVICE_DISK = 1;
constexpr int DEVICE_AUX = 4;
constexpr int DEVICE_PRINTER = 5;
constexpr int DEVICE_ESCAPED = 27;  // choose_output_device: the user pressed Esc
// The channel value that stands for the screen (also used during disk output).
constexpr int CHANNEL_SCREEN = 6;

constexpr size_t DISK_OUTPUT_BUFFER = 4096;
constexpr int OUTPUT_FILE_NAME_MAX = 14;
constexpr int WIDE_WRAP_COLUMN = 78;  // every device but the screen

struct OutputState {
  int channel = CHANNEL_SCREEN;  // DEVICE_AUX, DEVICE_PRINTER or CHANNEL_SCREEN
  bool disk_output = false;      // characters go to disk_file
  FileHandle disk_file = NO_FILE;
  std::string disk_file_name;
  // Disk output not yet written: the first pending_bytes of pending. Written
  // out whenever it fills.
  std::array<char, DISK_OUTPUT_BUFFER> pending{};
  size_t pending_bytes = 0;
  // On the screen a line report drops what falls right of wrap_column,
  // while a form report wraps onto the next row.
  bool clip_screen_lines = false;
  bool failed = false;           // a write failed; the output has ended
  PrinterSetup printer_setup;
  bool setup_used = false;       // use_printer_setup read a file: its reset sequence is due
  unsigned long lines_written = 0;  // newlines through emit_newlines since reset_output
};

OutputState& output_state();

// Back to screen output for a new report or listing: an open disk file is
// closed (what it holds is written out first); the failure mark, the line
// count, the screen clipping and a printer setup still pending from an
// earlier output are cleared, so no reset sequence reaches the wrong device.
void reset_output();

// The device question "Use (0:CRT  1:PRN  2:AUX  3:Disk):<0>" with the
// line width for the screen, the output file for disk output and the
// readiness checks. Returns DEVICE_SCREEN, DEVICE_DISK (the file is then
// open and disk output on), DEVICE_AUX or DEVICE_PRINTER, or DEVICE_ESCAPED.
int choose_output_device();

// The printer answers its status check (not ready: no printer configured or
// it cannot be opened).
bool printer_ready();
// Sends one NUL byte to the serial port; false when it cannot be sent.
bool serial_ready();

// The channel for a device code: the printer and serial codes select their
// device, anything else the screen (or the open disk file).
void set_output_channel(int device);

// Writes one report character. False when the output has ended (now or
// before); the failure has then been shown.
bool emit_char(int c);
// Each byte of the text; an LF becomes emit_newlines(1).
bool emit_text(const char* text);
// The same for n bytes, NUL bytes included.
bool emit_chars(const char* text, size_t n);
bool emit_text(const std::string& text);
// CR LF, n times; on the screen the rest of the row is cleared first.
bool emit_newlines(int n);
bool emit_blanks(int n);
// The left margin of a printed line: n blanks on a device or disk file,
// nothing on the screen, whose window has no room for one.
bool emit_offset(int n);

// Writes out what disk output holds and closes the file. False (after the
// message) when the file could not be written or closed.
bool close_disk_output();

// True once a write has failed since reset_output.
bool output_failed();

}  // namespace ldg
