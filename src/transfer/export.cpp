// Writing selected records to the ".asc" data file, and the stop check that
// every record loop of the program shares.
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/form_state.h"
#include "store/active_file.h"
#include "transfer/ascii_format.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_fields.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int PLACE_EXPORT_WRITE = 64;
constexpr size_t WRITE_BLOCK = 8192;

// Bytes on their way to the data file: written at the end of each record,
// or sooner when a record is longer than a block.
std::string& pending_bytes() {
  static std::string bytes;
  return bytes;
}

// The fields of the export under way, found at its first record rather
// than for every record.
struct ExportFields {
  bool found = false;
  std::vector<TransferField> list;
};

ExportFields& export_fields() {
  static ExportFields fields;
  return fields;
}

// Writes out the pending bytes a whole block at a time, as many blocks as
// are full; the rest waits for more.
void write_full_blocks() {
  std::string& bytes = pending_bytes();
  if (bytes.size() < WRITE_BLOCK) return;
  TransferSession& s = transfer_session();
  size_t at = 0;
  for (; bytes.size() - at >= WRITE_BLOCK; at += WRITE_BLOCK) {
    const long n = s.data_file == NO_FILE ? -1 : host().write(s.data_file, bytes.data() + at, WRITE_BLOCK);
    if (n < 0 || static_cast<size_t>(n) != WRITE_BLOCK) ++s.write_errors;
  }
  bytes.erase(0, at);
}

ReportRecordWriter& report_writer() {
  static ReportRecordWriter writer = nullptr;
  return writer;
}

}  // namespace

void set_report_record_writer(ReportRecordWriter writer) { report_writer() = writer; }

void flush_data_bytes() {
  std::string& bytes = pending_bytes();
  if (bytes.empty()) return;
  TransferSession& s = transfer_session();
  const long n = s.data_file == NO_FILE ? -1 : host().write(s.data_file, bytes.data(), bytes.size());
  if (n < 0 || static_cast<size_t>(n) != bytes.size()) ++s.write_errors;
  bytes.clear();
}

void put_data_byte(uint8_t byte) {
  std::string& bytes = pending_bytes();
  bytes.push_back(static_cast<char>(byte));
  if (bytes.size() >= WRITE_BLOCK) flush_data_bytes();
}

bool export_record(int record_number, const uint8_t* record, int running_number) {
  TransferSession& s = transfer_session();
  if (s.mode == TRANSFER_NONE) {
    ReportRecordWriter writer = report_writer();
    return writer != nullptr && writer(record_number, record, running_number);
  }
  if (running_number == 1) {
    form_state().form_page = 0;
    draw_screen_header();
    set_cursor(14, 0);
    clear_to_eol();
    put_text("Saving records to:");
    show_message(s.data_path.c_str());
  }
  ExportFields& prepared = export_fields();
  if (running_number == 1 || !prepared.found) {
    prepared.list = transfer_fields();
    prepared.found = true;
  }
  const std::vector<TransferField>& fields = prepared.list;
  const BreakChars& chars = break_chars();
  const size_t size = active_file().record_size;
  std::string& bytes = pending_bytes();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].number != -1) format_field(chars, fields[i], record, size, i + 1 < fields.size(), bytes);
    write_full_blocks();
    if (s.write_errors != 0) return show_error(PLACE_EXPORT_WRITE, "Bad save-check disk space.");
  }
  format_record_break(chars, bytes);
  // Each record goes to the file as it is finished, so that a full disk
  // stops the selection at the record it happened in. (The host holds the
  // data file's writes and sends many records at a time to the disk.)
  flush_data_bytes();
  if (s.write_errors != 0) return show_error(PLACE_EXPORT_WRITE, "Bad save-check disk space.");
  return ask_stop();
}

bool finish_export() {
  TransferSession& s = transfer_session();
  export_fields() = ExportFields{};
  if (s.write_errors != 0) {
    // Already reported; what the failed write left behind is dropped.
    pending_bytes().clear();
    return false;
  }
  const int before = s.write_errors;
  flush_data_bytes();
  if (s.write_errors != before) return show_error(PLACE_EXPORT_WRITE, "Bad save-check disk space.");
  return s.write_errors == 0;
}

bool ask_stop() {
  ConsoleBackend& keys = console_backend();
  if (!keys.byte_waiting()) return true;
  const int key = poll_key();
  if (key == 0) {
    poll_key();  // the scan code of an extended key
    return true;
  }
  if (key != KEY_ESC_CODE || keys.byte_waiting()) return true;
  show_message("Stop function (Y/N):   ");
  const int row = console().out_row;
  const int column = console().out_col;
  for (;;) {
    set_cursor(row, column);
    const int answer = ask_yes_no();
    if (answer == 'Y') return false;
    if (answer == 'N') return true;
    beep();
  }
}

}  // namespace ldg
