#include "report/output_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "form/name_dialogs.h"

namespace ldg {
namespace {

constexpr const char* DEVICE_QUESTION = "Use (0:CRT  1:PRN  2:AUX  3:Disk):<0>";
constexpr int DEVICE_DEFAULT_COLUMN = 35;  // the "0" inside "<0>"

Device host_device(int channel) { return channel == DEVICE_AUX ? Device::aux : Device::printer; }

// Ends the output after a failed write: shown once, then every emit call
// returns false until the output is reset.
bool output_ended(const char* message) {
  OutputState& out = output_state();
  if (out.failed) return false;
  out.failed = true;
  clear_message_line();
  put_text(message);
  beep();
  wait_message_key();
  return false;
}

bool device_failure(int channel) {
  return output_ended(channel == DEVICE_AUX ? "Serial device is not ready" : "Printer is not ready");
}

// Writes out the disk buffer. A short count (a full disk) or an error ends
// the output.
bool flush_disk_output() {
  OutputState& out = output_state();
  if (out.pending_bytes == 0) return true;
  const size_t bytes = std::min(out.pending_bytes, out.pending.size());
  const long written = host().write(out.disk_file, out.pending.data(), bytes);
  const bool complete = written == static_cast<long>(bytes);
  out.pending_bytes = 0;
  if (!complete) return output_ended("Output file write error");
  return true;
}

// Disk output, a run of bytes at a time: the same as emit_char for each of
// them (the buffer is written out whenever it fills, so the writes are the
// same), without a call a character. `blank` set: n blanks, `text` unused.
bool append_disk_output(const char* text, size_t n, bool blank = false) {
  OutputState& out = output_state();
  while (n > 0) {
    if (out.pending_bytes >= out.pending.size() && !flush_disk_output()) return false;
    const size_t take = std::min(n, out.pending.size() - out.pending_bytes);
    char* at = out.pending.data() + out.pending_bytes;
    if (blank) {
      std::memset(at, ' ', take);
    } else {
      std::memcpy(at, text, take);
      text += take;
    }
    out.pending_bytes += take;
    n -= take;
    if (out.pending_bytes >= out.pending.size() && !flush_disk_output()) return false;
  }
  return true;
}

bool disk_output_on() {
  const OutputState& out = output_state();
  return out.disk_output && !out.failed;
}

// Reads the device digit: '0' to '3', or Esc.
int read_device_key() {
  for (;;) {
    set_cursor(PROMPT_ROW, DEVICE_DEFAULT_COLUMN);
    const int key = get_key();
    const bool extended = console().extended_key;
    if (!extended && key == KEY_ESC_CODE) return KEY_ESC_CODE;
    if (!extended && key == KEY_ENTER_CODE) return '0';
    if (!extended && key >= '0' && key <= '3') {
      set_cursor(PROMPT_ROW, DEVICE_DEFAULT_COLUMN);
      put_char(key);
      return key;
    }
    beep();
  }
}

void ask_screen_width() {
  ConsoleState& con = console();
  char question[40];
  std::snprintf(question, sizeof question, "Max line width (39-79)<%d>:", con.wrap_column + 1);
  clear_prompt_line();
  put_text(question);
  char answer[3] = {};
  if (input_number(answer, 2, true) == 0) return;
  const int width = std::atoi(answer);
  if (width >= 39 && width <= 79) con.wrap_column = width - 1;
}

// The disk output file: asked, confirmed and created. False sends the user
// back to the device question.
bool open_output_file() {
  clear_prompt_line();
  put_text("Output file name: ");
  char typed[OUTPUT_FILE_NAME_MAX + 1] = {};
  if (input_text(typed, OUTPUT_FILE_NAME_MAX, true) == 0) return false;
  // A name without a drive belongs in the data directory, like every other
  // file the program writes.
  std::string name = typed;
  if (name.size() < 2 || name[1] != ':') name = program().data_drive + name;
  if (!confirm_overwrite(name)) return false;
  const FileHandle file = host().create(name);
  if (file == NO_FILE) return false;
  reset_output();
  OutputState& out = output_state();
  out.disk_file = file;
  out.disk_file_name = name;
  out.disk_output = true;
  return true;
}

}  // namespace

OutputState& output_state() {
  static OutputState state;
  return state;
}

void reset_output() {
  OutputState& out = output_state();
  if (out.disk_file != NO_FILE) {
    // What is still buffered belongs to the file; a failure here has
    // nobody left to tell but the user.
    close_disk_output();
  }
  out.channel = CHANNEL_SCREEN;
  out.disk_output = false;
  out.disk_file = NO_FILE;
  out.disk_file_name.clear();
  out.pending_bytes = 0;
  out.failed = false;
  out.lines_written = 0;
  out.clip_screen_lines = false;
  out.setup_used = false;
  out.printer_setup = PrinterSetup{};
}

int choose_output_device() {
  ConsoleState& con = console();
  for (;;) {
    clear_prompt_line();
    put_text(DEVICE_QUESTION);
    const int key = read_device_key();
    if (key == KEY_ESC_CODE) return DEVICE_ESCAPED;
    if (key == '0')
      ask_screen_width();
    else
      con.wrap_column = WIDE_WRAP_COLUMN;

    if (key == '3') {
      if (!open_output_file()) continue;
      return DEVICE_DISK;
    }
    if (key == '1' && !printer_ready()) {
      clear_prompt_line();
      put_text("Printer is not ready");
      wait_message_key();
      continue;
    }
    if (key == '2' && !serial_ready()) {
      clear_prompt_line();
      put_text("Serial device is not ready");
      wait_message_key();
      continue;
    }
    if (key == '1') return DEVICE_PRINTER;
    if (key == '2') return DEVICE_AUX;
    return DEVICE_SCREEN;
  }
}

bool printer_ready() { return host().device_ready(Device::printer); }

bool serial_ready() { return host().device_write(Device::aux, 0); }

void set_output_channel(int device) {
  output_state().channel = (device == DEVICE_AUX || device == DEVICE_PRINTER) ? device : CHANNEL_SCREEN;
}

bool emit_char(int c) {
  OutputState& out = output_state();
  if (out.failed) return false;
  const unsigned char byte = static_cast<unsigned char>(c);
  if (out.disk_output) {
    if (out.pending_bytes >= out.pending.size() && !flush_disk_output()) return false;
    out.pending[out.pending_bytes++] = static_cast<char>(byte);
    if (out.pending_bytes >= out.pending.size()) return flush_disk_output();
    return true;
  }
  if (out.channel == DEVICE_AUX || out.channel == DEVICE_PRINTER) {
    if (!host().device_write(host_device(out.channel), byte)) return device_failure(out.channel);
    return true;
  }
  const ConsoleState& con = console();
  if (out.clip_screen_lines && byte != '\n' && byte != '\r') {
    // Past wrap_column the rest of the line is dropped, not wrapped.
    if (con.out_col <= con.wrap_column) put_char(byte);
    return true;
  }
  put_char_wrapped(byte);
  return true;
}

bool emit_text(const char* text) { return emit_chars(text, std::strlen(text)); }

bool emit_chars(const char* text, size_t n) {
  const char* const end = text + n;
  if (disk_output_on()) {
    for (const char* p = text; p < end;) {
      const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* run_end = line_end != nullptr ? line_end : end;
      if (!append_disk_output(p, static_cast<size_t>(run_end - p))) return false;
      p = run_end;
      if (p < end) {
        if (!emit_newlines(1)) return false;
        ++p;
      }
    }
    return true;
  }
  for (const char* p = text; p < end; ++p) {
    const bool ok = *p == '\n' ? emit_newlines(1) : emit_char(static_cast<unsigned char>(*p));
    if (!ok) return false;
  }
  // An empty text after a failure ends the caller too.
  return !output_failed();
}

bool emit_text(const std::string& text) { return emit_text(text.c_str()); }

bool emit_newlines(int n) {
  OutputState& out = output_state();
  const bool on_screen = !out.disk_output && out.channel == CHANNEL_SCREEN;
  if (disk_output_on()) {
    for (int i = 0; i < n; ++i) {
      if (!append_disk_output("\r\n", 2)) return false;
      ++out.lines_written;
    }
    return true;
  }
  for (int i = 0; i < n; ++i) {
    if (on_screen && !out.failed) clear_to_eol();
    if (!emit_char('\r') || !emit_char('\n')) return false;
    ++out.lines_written;
  }
  return !out.failed;
}

bool emit_blanks(int n) {
  if (disk_output_on()) return n <= 0 || append_disk_output(nullptr, static_cast<size_t>(n), true);
  for (int i = 0; i < n; ++i)
    if (!emit_char(' ')) return false;
  return !output_failed();
}

bool emit_offset(int n) {
  const OutputState& out = output_state();
  if (!out.disk_output && out.channel == CHANNEL_SCREEN) return !out.failed;
  return emit_blanks(n);
}

bool close_disk_output() {
  OutputState& out = output_state();
  if (out.disk_file == NO_FILE) return !out.failed;
  bool ok = out.failed ? false : flush_disk_output();
  out.pending_bytes = 0;
  if (!host().close(out.disk_file) && ok) ok = output_ended("Output file write error");
  out.disk_file = NO_FILE;
  out.disk_output = false;
  return ok;
}

bool output_failed() { return output_state().failed; }

}  // namespace ldg
