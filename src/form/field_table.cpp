#include "form/field_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/little_endian.h"
#include "core/program.h"
#include "core/settings.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/overlay.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/record_access.h"
#include "store/whole_file.h"

namespace ldg {

namespace {

WorkBuffer& block() { return work_buffers().form_block; }

// The max fields value the form block was sized with (form_block_bytes is
// 94 + 90 x max fields). The layout of the block follows it even when the
// settings were changed since, so table and text slots never overlap.
int block_max_fields() {
  const size_t size = block().size();
  if (size < form_block_bytes(1)) return 0;
  return static_cast<int>((size - form_block_bytes(0)) / 90);
}

size_t entry_offset(int i) { return FORM_TABLE_OFFSET + FIELD_DEF_BYTES * static_cast<size_t>(i); }
size_t slot_offset(int i) {
  return form_text_offset(static_cast<size_t>(block_max_fields())) + FIELD_TEXT_BYTES * static_cast<size_t>(i);
}

// The max fields limit in force: the setting, never more than the block holds.
int max_fields_in_force() { return std::min<int>(settings().max_fields, block_max_fields()); }

bool load_failed() {
  show_error(32, " 1");
  return false;
}

// Whether the table just read can be held safely: every field's length is
// 0 .. MAX_RECORD_SIZE_LIMIT and its offset is where the lengths before it
// put it, so no field reaches outside the record or overlaps another.
bool table_is_sound(int count) {
  int running = field_def(0).length;
  if (running < 0) return false;
  for (int i = 1; i < count; ++i) {
    const FieldDef f = field_def(i);
    if (f.length < 0 || f.length > MAX_RECORD_SIZE_LIMIT) return false;
    if (f.offset != running) return false;
    running += f.length;
    if (running > INT16_MAX) return false;
  }
  return true;
}

}  // namespace

// ---- FieldDef and FormHeader encoding ---------------------------------

void FieldDef::set_hidden(bool hide) {
  if (hide)
    name[0] = static_cast<uint8_t>(name[0] | HIDDEN_FIELD_BIT);
  else
    name[0] = static_cast<uint8_t>(name[0] & ~HIDDEN_FIELD_BIT);
}

std::string FieldDef::display_name() const {
  std::string out;
  for (size_t i = 0; i < FIELD_NAME_MAX; ++i) {
    const uint8_t c = i == 0 ? static_cast<uint8_t>(name[0] & ~HIDDEN_FIELD_BIT) : name[i];
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

void FieldDef::set_name(std::string_view text) {
  const bool was_hidden = hidden();
  name.fill(0);
  for (size_t i = 0; i < text.size() && i < FIELD_NAME_MAX; ++i) name[i] = static_cast<uint8_t>(text[i]);
  set_hidden(was_hidden);
}

FieldDefBytes encode_field_def(const FieldDef& def) {
  FieldDefBytes b{};
  write_i16le(&b[0], def.page);
  std::copy(def.name.begin(), def.name.end(), b.begin() + 2);
  b[16] = def.reserved;
  b[17] = static_cast<uint8_t>(def.type);
  write_i16le(&b[18], def.name_col);
  write_i16le(&b[20], def.name_row);
  write_i16le(&b[22], def.data_col);
  write_i16le(&b[24], def.data_row);
  write_i16le(&b[26], def.length);
  write_i16le(&b[28], def.offset);
  return b;
}

FieldDef decode_field_def(const FieldDefBytes& b) {
  FieldDef def;
  def.page = read_i16le(&b[0]);
  std::copy(b.begin() + 2, b.begin() + 16, def.name.begin());
  def.reserved = b[16];
  def.type = static_cast<char>(b[17]);
  def.name_col = read_i16le(&b[18]);
  def.name_row = read_i16le(&b[20]);
  def.data_col = read_i16le(&b[22]);
  def.data_row = read_i16le(&b[24]);
  def.length = read_i16le(&b[26]);
  def.offset = read_i16le(&b[28]);
  return def;
}

std::string FormHeader::name() const {
  std::string out;
  for (uint8_t c : file_name) {
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

FormHeaderBytes encode_form_header(const FormHeader& header) {
  FormHeaderBytes b{};
  std::copy(header.file_name.begin(), header.file_name.end(), b.begin());
  write_i16le(&b[8], header.entry_count);
  write_i16le(&b[10], header.format_mark);
  write_u32le(&b[12], header.text_offset);
  return b;
}

FormHeader decode_form_header(const FormHeaderBytes& b) {
  FormHeader header;
  std::copy(b.begin(), b.begin() + 8, header.file_name.begin());
  header.entry_count = read_i16le(&b[8]);
  header.format_mark = read_i16le(&b[10]);
  header.text_offset = read_u32le(&b[12]);
  return header;
}

// ---- The form block -----------------------------------------------------

int field_table_entries() {
  const int mf = block_max_fields();
  return mf == 0 ? 0 : mf + 1;
}

int field_text_slots() { return block_max_fields(); }

FieldDef field_def(int i) {
  FieldDefBytes b{};
  if (i < 0 || i >= field_table_entries() || !block().read(entry_offset(i), b.data(), b.size())) return FieldDef{};
  return decode_field_def(b);
}

bool set_field_def(int i, const FieldDef& def) {
  if (i < 0 || i >= field_table_entries()) return false;
  const FieldDefBytes b = encode_field_def(def);
  return block().write(entry_offset(i), b.data(), b.size());
}

FormHeader form_header() {
  FormHeaderBytes b{};
  if (!block().read(0, b.data(), b.size())) return FormHeader{};
  return decode_form_header(b);
}

void set_form_header(const FormHeader& header) {
  const FormHeaderBytes b = encode_form_header(header);
  block().write(0, b.data(), b.size());
}

FieldTextBytes field_text_bytes(int i) {
  FieldTextBytes b{};
  if (i < 0 || i >= field_text_slots() || !block().read(slot_offset(i), b.data(), b.size())) return FieldTextBytes{};
  return b;
}

bool set_field_text_bytes(int i, const FieldTextBytes& bytes) {
  if (i < 0 || i >= field_text_slots()) return false;
  return block().write(slot_offset(i), bytes.data(), bytes.size());
}

std::string field_text(int i) {
  const FieldTextBytes b = field_text_bytes(i);
  std::string out;
  for (size_t k = 0; k + 1 < b.size() && b[k] != 0; ++k) out.push_back(static_cast<char>(b[k]));
  return out;
}

bool set_field_text(int i, std::string_view text) {
  FieldTextBytes b{};
  for (size_t k = 0; k < text.size() && k < FIELD_TEXT_MAX; ++k) b[k] = static_cast<uint8_t>(text[k]);
  return set_field_text_bytes(i, b);
}

void reset_field_table() {
  block().clear();
  FieldDef entry0;
  entry0.page = 1;
  entry0.type = 'N';
  entry0.length = FORM_VERSION;
  set_field_def(0, entry0);
}

// ---- Counting and layout --------------------------------------------------

int count_fields() {
  const int limit = max_fields_in_force();
  if (limit <= 0) return 0;
  int i = 1;
  while (i < limit && field_def(i).page != 0) ++i;
  return i;
}

int compute_record_layout(int count, int new_index) {
  const int entries = std::min(count, field_table_entries());
  long running = 0;
  for (int i = 0; i < entries; ++i) {
    FieldDef f = field_def(i);
    f.offset = static_cast<int16_t>(running);
    set_field_def(i, f);
    running += f.length;
  }
  long size = running;
  char message[64] = "";
  const unsigned max_fields = settings().max_fields;
  if (static_cast<unsigned>(new_index) >= max_fields) {
    std::snprintf(message, sizeof message, "Maximum fields [%d] defined", static_cast<int>(max_fields) - 1);
    size = 0;
  }
  const auto max_size = static_cast<unsigned>(static_cast<uint16_t>(settings().max_record_size));
  if (size != 0 && static_cast<unsigned long>(size) > max_size) {
    std::snprintf(message, sizeof message, "Record size [%ld] GT max [%u]", size, max_size);
    size = 0;
  }
  const size_t file_ram = work_buffers().file_ram.size();
  if (size != 0 && static_cast<size_t>(2 * size + 64) > file_ram) {
    std::snprintf(message, sizeof message, "Size [%ld] over max by [%u]", size,
                  static_cast<unsigned>(static_cast<size_t>(2 * size + 64) - file_ram));
    size = 0;
  }
  if (size > 0) return static_cast<int>(size);
  if (message[0] != 0) show_message(message);
  beep();
  wait_message_key();
  return 0;
}

// ---- Loading and saving -----------------------------------------------------

long read_form_file(const std::string& file_name, uint8_t* buffer, size_t length, uint32_t offset) {
  const FileHandle h = host().open(file_name, OpenMode::read);
  if (h == NO_FILE) return -1;
  long result = -1;
  if (host().seek(h, static_cast<long>(offset), SeekFrom::start) == static_cast<long>(offset)) {
    size_t total = 0;
    bool failed = false;
    while (total < length) {
      const long n = host().read(h, buffer + total, length - total);
      if (n < 0) failed = true;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    if (!failed) result = static_cast<long>(total);
  }
  host().close(h);
  return result;
}

bool load_screen_form(bool skip_checks) {
  WorkBuffer& b = block();
  const int mf = block_max_fields();
  if (mf == 0) return load_failed();
  const std::string& file_name = active_file().screen_file_name;

  // Header and as many entries as the table holds; what the file does not
  // hold stays zero, so the table always ends.
  b.clear();
  const size_t table_bytes = FORM_TABLE_OFFSET + FIELD_DEF_BYTES * static_cast<size_t>(mf + 1);
  std::vector<uint8_t> bytes(table_bytes, 0);
  if (read_form_file(file_name, bytes.data(), bytes.size(), 0) <= 0) return load_failed();
  b.write(0, bytes.data(), bytes.size());

  const FormHeader header = form_header();
  const int n = header.entry_count;
  if (n < 1) {
    b.clear();
    return load_failed();
  }
  // A count beyond the table's capacity is kept in the header, for the file
  // set check to report; only the entries the table holds are used.
  const int slots = std::min(n + 1, mf);
  std::vector<uint8_t> text(FIELD_TEXT_BYTES * static_cast<size_t>(slots), 0);
  if (read_form_file(file_name, text.data(), text.size(), header.text_offset) <= 0) {
    b.clear();
    return load_failed();
  }
  b.write(slot_offset(0), text.data(), text.size());

  // The header's count ends the table: entries from n on are cleared (entry
  // n is the terminating one), and so is the entry after the table's
  // capacity. Names and texts always end inside their slots, whatever the
  // file held.
  for (int i = 0; i <= mf; ++i) {
    if (i >= n || i == mf) {
      set_field_def(i, FieldDef{});
      continue;
    }
    FieldDef f = field_def(i);
    if (f.name[FIELD_NAME_BYTES - 1] != 0) {
      f.name[FIELD_NAME_BYTES - 1] = 0;
      set_field_def(i, f);
    }
  }
  for (int i = 0; i < mf; ++i) b.put(slot_offset(i) + FIELD_TEXT_BYTES - 1, 0);

  if (!skip_checks) {
    if (compare_names(header.name(), active_file().base_name, 7) != 0) {
      show_message("Screen is not for active file");
      wait_message_key();
      return false;
    }
    if (field_def(0).length != FORM_VERSION) {
      clear_prompt_line();
      put_text_at(PROMPT_ROW, 0, "Wrong file version");
      return false;
    }
  }

  const int in_use = count_fields();
  if (!table_is_sound(in_use)) {
    b.clear();
    return load_failed();
  }

  int calc = 0;
  int highest_page = 0;
  for (int i = 1; i < in_use; ++i) {
    const FieldDef f = field_def(i);
    if (f.type == 'C') ++calc;
    highest_page = std::max<int>(highest_page, f.page);
  }
  form_state().calc_field_count = calc;

  OverlayState& overlays = overlay_state();
  if (!overlays.probed) probe_overlays(highest_page);
  overlays.current = 0;
  load_overlay(1);
  return true;
}

bool save_screen_form(int n) {
  const int mf = block_max_fields();
  if (n < 1 || n > mf) return false;
  const std::string& base = active_file().base_name;

  FormHeader header = form_header();
  header.file_name.fill(0);
  for (size_t i = 0; i < base.size() && i < header.file_name.size(); ++i)
    header.file_name[i] = static_cast<uint8_t>(base[i]);
  header.entry_count = static_cast<int16_t>(n);
  header.format_mark = FORM_FORMAT_MARK;
  header.text_offset = static_cast<uint32_t>(30 * (n + 1) + 17);
  set_form_header(header);

  FieldTextBytes slot0 = field_text_bytes(0);
  std::copy(header.file_name.begin(), header.file_name.end(), slot0.begin());
  set_field_text_bytes(0, slot0);

  // Header, entries 0 .. n-1 and the terminating entry n (always written
  // as the end mark), the filler byte the text offset leaves room for, then
  // the texts: assembled whole, so that the form is written in one piece
  // and a failure leaves the old form as it was.
  std::vector<uint8_t> bytes(FORM_HEADER_BYTES + FIELD_DEF_BYTES * static_cast<size_t>(n + 1), 0);
  const FormHeaderBytes hb = encode_form_header(header);
  std::copy(hb.begin(), hb.end(), bytes.begin());
  for (int i = 0; i < n; ++i) {
    const FieldDefBytes fb = encode_field_def(field_def(i));
    std::copy(fb.begin(), fb.end(), bytes.begin() + static_cast<long>(entry_offset(i)));
  }
  bytes.resize(header.text_offset, 0);
  bytes.resize(header.text_offset + FIELD_TEXT_BYTES * static_cast<size_t>(n + 1), 0);
  for (int i = 0; i < n; ++i) {
    const FieldTextBytes tb = field_text_bytes(i);
    std::copy(tb.begin(), tb.end(),
              bytes.begin() + static_cast<long>(header.text_offset + FIELD_TEXT_BYTES * static_cast<size_t>(i)));
  }
  return write_whole_file(active_file().screen_file_name, bytes.data(), bytes.size());
}

// ---- The field list ---------------------------------------------------------

namespace {

const char* const LIST_TITLE = " #   Field name     Size";

}  // namespace

int list_field_names(int start) {
  const int n = count_fields();
  put_text_at(3, 0, LIST_TITLE);
  const int first = (start != 0 && start < n - 1) ? start : 1;
  int i = first;
  for (; i < n; ++i) {
    const int row = 4 + ((i - 1) % 10);
    const FieldDef f = field_def(i);
    if (f.page == 0) break;
    if (!f.hidden()) {
      char line[48];
      std::snprintf(line, sizeof line, "%3d. %-*s %4d", i, 14, f.display_name().c_str(), f.length);
      const ScreenAttributes saved = console().attrs;
      if (field_marked(i)) use_reverse_attribute();
      put_text_at(row, 0, line);
      console().attrs = saved;
    }
    if ((i - 1) % 10 != 9) continue;
    if (start != 0) return i;
    if (i < n - 1) {
      show_message("Display more fields (Y/N) <N>");
      if (ask_yes_no() != 'Y') {
        clear_message_line();
        return i;
      }
      draw_screen_header();
      // The column titles belong to every page of the list.
      put_text_at(3, 0, LIST_TITLE);
    }
  }
  // A listing that ends right after a full page keeps that page; one that
  // ends earlier clears the rows it did not reach.
  const bool page_just_filled = i > first && (i - 1) % 10 == 0;
  if (!page_just_filled) {
    for (int r = 4 + ((i - 1) % 10); r <= WORK_BOTTOM_ROW; ++r) {
      set_cursor(r, 0);
      clear_to_eol();
    }
  }
  return i;
}

}  // namespace ldg
