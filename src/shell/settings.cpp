/*
 * Turns a parameter file, or built-in values when that file is missing or unusable, into the live
 * settings, then sizes and allocates the work buffers from them. load_settings runs the whole
 * sequence: release leftovers, reset the session state, choose the file name, read and check the
 * values, allocate the fixed buffers, the two RAM windows, the table and the report buffer, and
 * run the autoload. The order matters because each buffer is charged to the host's memory budget,
 * so later sizes depend on what earlier ones left. reload_parameters repeats the sequence for
 * another file, and write_parameter_file produces the same text layout that read_parameter_file
 * parses.
 */
#include "shell/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "console/prompts.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "core/file_name.h"
#include "core/program.h"
#include "form/form_state.h"
#include "platform/host.h"
#include "store/whole_file.h"
#include "shell/autoload.h"
#include "shell/main_menu.h"
#include "store/active_file.h"

namespace ldg {
namespace {

// Must equal the number of conversions in the fscanf format and the number of entries in the ok
// array of usable_values, since a file is accepted only at this full count.
constexpr int PARAMETER_VALUES = 19;
constexpr size_t PARAMETER_NAME_MAX = 63;

// Writes a message so that it stays inside the 40-column window.
void put_clipped(int row, int column, const std::string& text) {
  // The test comes before the cast because a column past the edge would give a negative
  // difference, which becomes a huge size_t and would cut nothing.
  const size_t room = column < WINDOW_COLS ? static_cast<size_t>(WINDOW_COLS - column) : 0;
  put_text_at(row, column, text.substr(0, room).c_str());
}

// The messages of read_parameter_file: on the title screen at start-up,
// on the message line on every later load.
void show_load_message(const std::string& text, bool bad_file) {
  // loaded_once is set at the very end of load_settings, so the whole first load counts as
  // start-up.
  const bool at_start = !settings().loaded_once;
  if (at_start) {
    put_clipped(bad_file ? 13 : MESSAGE_ROW, bad_file ? 0 : 5, text);
  } else {
    clear_message_line();
    put_clipped(MESSAGE_ROW, 0, text);
  }
  // The key press keeps this text readable: read_parameter_file shows the internal-defaults
  // message right after it, and on a later load that one replaces it on the same line.
  if (bad_file) {
    beep();
    wait_message_key();
  }
}

void fatal_insufficient_ram() {
  show_message("Insufficient RAM");
  wait_message_key();
  close_terminal();
  std::exit(1);
}

// The colour characters that give the normal attribute in use, so that an
// internal-defaults load still shows and saves the colours on the screen
// (which "-c" may have set).
void colours_from_console(Settings& s) {
  // The high byte holds the background in its upper four bits and the foreground in its lower
  // four: 0x7100 gives foreground '1' and background '7'. A colour above 9 runs on past the
  // digits, so 10 becomes ':'.
  const uint16_t normal = console().attrs.normal;
  s.foreground = static_cast<char>('0' + ((normal >> 8) & 0x0F));
  s.background = static_cast<char>('0' + ((normal >> 12) & 0x0F));
}

// Leaves s.reserved and the program's drive list untouched, so a drive list from the command line
// survives a load that ends here. Names and data take the normal attribute, which is why both
// reverse flags are false.
void apply_internal_defaults(Settings& s) {
  s.max_fields = 41;
  s.index_ram_size = 1;
  s.file_ram_size = 1;
  s.name_attribute = console().attrs.normal;
  s.data_attribute = console().attrs.normal;
  s.max_records = DEFAULT_MAX_RECORDS;
  s.max_record_size = 1000;
  s.max_table_size = 1000;
  s.data_start_char = '[';
  s.data_fill_char = '_';
  s.data_end_char = ']';
  colours_from_console(s);
  s.help_messages = true;
  s.ignore_initial_spaces = false;
  s.calc_blank_is_zero = false;
  s.name_is_reverse = false;
  s.data_is_reverse = false;
  console().attrs.name = s.name_attribute;
  console().attrs.data = s.data_attribute;
}

bool fits_signed16(long value) { return value >= -32768 && value <= 32767; }

// The nineteen values as read, before they are checked.
struct RawParameters {
  // The numbers are read into wide types so that a value too large for its setting is still seen
  // as such: 70000 is refused by usable_values instead of wrapping to 4464 in 16 bits.
  unsigned long max_fields = 0;
  unsigned long index_ram = 0;
  unsigned long file_ram = 0;
  unsigned long name_attribute = 0;
  unsigned long data_attribute = 0;
  long max_records = 0;
  long max_record_size = 0;
  long max_table_size = 0;
  char check = ' ';  // shown in the message even when it was never read
  char start = 0, fill = 0, end = 0, foreground = 0, background = 0;
  long help = 0, reserved = 0, ignore_spaces = 0, calc_blank = 0;
  // Room for the eleven characters of "%11s" and the closing zero. The zero fill makes it an empty
  // text when the scan stops before it.
  char drives[12] = {};
};

// How many values, from the first, were read and are usable; a value that
// does not fit its field ends the count as a failed conversion would.
int usable_values(const RawParameters& raw, int read, const std::string& drives) {
  // The entries stand in the order of the fscanf conversions. A complete file whose only mistake
  // is max_records 0 fails at the sixth entry and gives count 5, although 19 values were read.
  const bool ok[PARAMETER_VALUES] = {
      raw.max_fields >= MIN_MAX_FIELDS && raw.max_fields <= MAX_MAX_FIELDS,
      raw.index_ram <= 0xFFFF,
      raw.file_ram <= 0xFFFF,
      raw.name_attribute <= 0xFFFF,
      raw.data_attribute <= 0xFFFF,
      raw.max_records >= 1 && raw.max_records <= 32767,
      raw.max_record_size >= 1 && raw.max_record_size <= MAX_RECORD_SIZE_LIMIT,
      raw.max_table_size >= 0 && raw.max_table_size <= 32767,
      true,  // check character: judged on its own
      true, true, true, true, true,  // the five display characters: any byte
      fits_signed16(raw.help),
      fits_signed16(raw.reserved),
      fits_signed16(raw.ignore_spaces),
      fits_signed16(raw.calc_blank),
      !drives.empty(),
  };
  // The bound by read keeps the preset zeros of unread values from being counted, even where a
  // zero would pass its check.
  int count = 0;
  while (count < read && count < PARAMETER_VALUES && ok[count]) ++count;
  return count;
}

// The budget is charged before the bytes exist, and with exactly the size that give_back later
// returns from bytes.size(). On refusal the program ends here, so callers need no check.
void take_window(WorkBuffer& buffer, size_t size) {
  if (!host().take_memory(size)) fatal_insufficient_ram();
  buffer.bytes.assign(size, 0);
}

// The size must be returned before the clear, which would make it 0. An empty buffer returns
// nothing, so a second call does not credit the budget twice.
void give_back(WorkBuffer& buffer) {
  if (!buffer.bytes.empty()) host().give_memory(buffer.bytes.size());
  buffer.bytes.clear();
  buffer.bytes.shrink_to_fit();
}

// Keep this list in step with release_work_buffers: a buffer added to only one of them could be
// missed when a new load starts.
bool holds_buffers(const WorkBuffers& b) {
  const WorkBuffer* all[] = {&b.search_criteria, &b.name_list,  &b.record_buffer, &b.overlay,
                             &b.field_selection, &b.form_block, &b.file_ram,      &b.index_ram,
                             &b.table,           &b.report_form_buffer};
  for (const WorkBuffer* w : all)
    if (!w->empty()) return true;
  return false;
}

// Sizes are in entries of two bytes. With 30000 bytes free and a reserve of 5000, the fit is
// (30000 - 5000 - 20) / 2 = 12490 entries, or 24980 bytes; a larger request is lowered to that
// with a message. s.max_table_size keeps the requested number, while s.table_size tells what was
// obtained.
void size_table(Settings& s) {
  WorkBuffers& b = work_buffers();
  const long long reserve = program().memory_reserve;
  long long size = s.max_table_size;
  if (size <= 0) size = 1000;  // 0 asks for the standard table
  if (size > TABLE_SIZE_LIMIT) size = TABLE_SIZE_LIMIT;
  const long long free_bytes = static_cast<long long>(host().free_memory());
  // Too little memory is no error here: the program goes on with a table_size of 0 and an empty
  // buffer.
  if (free_bytes <= reserve + 100) {
    size = 0;
  } else {
    const long long available = free_bytes < 64000 ? free_bytes : 64000;
    long long fit = (available - reserve - 20) / 2;
    if (fit < 0) fit = 0;  // a reserve above 64000 leaves no room at all
    if (fit < size) {
      size = fit;
      char text[48];
      std::snprintf(text, sizeof text, "Table maximum size set to %u", static_cast<unsigned>(size));
      put_clipped(13, 0, text);
    }
  }
  // Stays 0 unless the budget grants the bytes, so a nonzero table_size means the buffer is there.
  s.table_size = 0;
  if (size > 0 && host().take_memory(static_cast<size_t>(2 * size))) {
    b.table.bytes.assign(static_cast<size_t>(2 * size), 0);
    s.table_size = static_cast<uint16_t>(size);
  }
}

// Takes its turn after the table and is optional in the same way: a report_form_size of 0 means
// there is no buffer. The size recorded is two bytes below the size allocated.
void size_report_buffer(Settings& s) {
  WorkBuffers& b = work_buffers();
  s.report_form_size = 0;
  if (host().free_memory() > static_cast<size_t>(program().memory_reserve) + REPORT_FORM_BYTES &&
      host().take_memory(REPORT_FORM_BYTES)) {
    b.report_form_buffer.bytes.assign(REPORT_FORM_BYTES, 0);
    s.report_form_size = static_cast<uint16_t>(REPORT_FORM_BYTES - 2);
  }
}

}  // namespace

std::string valid_drive_letters(const char* text) {
  std::string letters;
  for (const char* p = text; *p != 0 && letters.size() < 11; ++p) {
    // std::isalpha is undefined for negative values other than EOF, so a byte above 127 must be
    // made unsigned first.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalpha(c)) break;
    letters.push_back(static_cast<char>(std::toupper(c)));
  }
  return letters;
}

// The terminal is closed before the message so that it goes to plain standard output and not into
// the drawn screen.
WorkBuffer allocate_or_exit(size_t size) {
  if (!host().take_memory(size)) {
    close_terminal();
    std::fputs("\nMemory allocation problem\n", stdout);
    std::fflush(stdout);
    std::exit(1);
  }
  WorkBuffer buffer;
  buffer.bytes.assign(size, 0);
  return buffer;
}

// Harmless when some or all buffers are empty. The two sizes are zeroed together with their
// buffers so that they do not describe memory already given back.
void release_work_buffers() {
  WorkBuffers& b = work_buffers();
  give_back(b.search_criteria);
  give_back(b.name_list);
  give_back(b.record_buffer);
  give_back(b.overlay);
  give_back(b.field_selection);
  give_back(b.form_block);
  give_back(b.file_ram);
  give_back(b.index_ram);
  give_back(b.table);
  give_back(b.report_form_buffer);
  settings().table_size = 0;
  settings().report_form_size = 0;
}

// Nothing is stored in the settings until the whole file has passed, so a bad file never leaves a
// mixture of its values and old ones. A missing file leads straight to the defaults; a bad one is
// reported first.
bool read_parameter_file() {
  Settings& s = settings();
  const std::string& name = program().parameter_file_name;
  bool used = false;
  if (std::FILE* file = host().open_text(name, "r")) {
    RawParameters raw;
    // "%c" skips no blanks, so the six characters must follow max_table_size directly, and a blank
    // can serve as a display character. From "1000=[_]70 1 0 0 0 ABC" come check '=', start '[',
    // fill '_', end ']', foreground '7' and background '0'.
    int read = std::fscanf(file, "%lu %lu %lu %lu %lu %ld %ld %ld %c%c%c%c%c%c %ld %ld %ld %ld %11s",
                           &raw.max_fields, &raw.index_ram, &raw.file_ram, &raw.name_attribute,
                           &raw.data_attribute, &raw.max_records, &raw.max_record_size,
                           &raw.max_table_size, &raw.check, &raw.start, &raw.fill, &raw.end,
                           &raw.foreground, &raw.background, &raw.help, &raw.reserved,
                           &raw.ignore_spaces, &raw.calc_blank, raw.drives);
    std::fclose(file);
    // An empty file makes fscanf return EOF, which is negative; the message should show 0 values.
    if (read < 0) read = 0;
    const std::string drives = valid_drive_letters(raw.drives);
    const int count = usable_values(raw, read, drives);
    // The check character is tested apart from the count, so a file with 19 usable values and ':'
    // in its place is refused with "[19 :]".
    if (count < PARAMETER_VALUES || raw.check != '=') {
      char text[48];
      std::snprintf(text, sizeof text, "Bad default file! [%d %c]", count, raw.check);
      show_load_message(text, true);
    } else {
      // The narrowing casts from here on rely on the ranges that usable_values has just checked.
      s.max_fields = static_cast<uint16_t>(raw.max_fields);
      s.index_ram_size = static_cast<uint16_t>(raw.index_ram);
      s.file_ram_size = static_cast<uint16_t>(raw.file_ram);
      // An attribute word carries the attribute in its high byte only; a
      // low byte would be added to every character drawn with it.
      s.name_attribute = static_cast<uint16_t>(raw.name_attribute & 0xFF00);
      s.data_attribute = static_cast<uint16_t>(raw.data_attribute & 0xFF00);
      s.max_records = static_cast<int16_t>(raw.max_records);
      s.max_record_size = static_cast<int16_t>(raw.max_record_size);
      s.max_table_size = static_cast<int16_t>(raw.max_table_size);
      s.data_start_char = raw.start;
      s.data_fill_char = raw.fill;
      s.data_end_char = raw.end;
      s.foreground = raw.foreground;
      s.background = raw.background;
      s.help_messages = raw.help != 0;
      s.reserved = static_cast<int16_t>(raw.reserved);
      s.ignore_initial_spaces = raw.ignore_spaces != 0;
      s.calc_blank_is_zero = raw.calc_blank != 0;
      // At start-up apply_command_line has already run, so a usable file replaces the drive list
      // of "-v" here and the colours of "-c" just below.
      program().valid_drives = drives;
      show_load_message("Values from <" + name + "> used", false);
      set_colours(s.foreground, s.background);
      // Set and compared after set_colours, so that the reverse flags are judged against the
      // attributes in force from now on.
      ScreenAttributes& attrs = console().attrs;
      attrs.name = s.name_attribute;
      attrs.data = s.data_attribute;
      s.name_is_reverse = attrs.name == attrs.reverse;
      s.data_is_reverse = attrs.data == attrs.reverse;
      used = true;
    }
  }
  if (!used) {
    show_load_message("Internal default values used", false);
    apply_internal_defaults(s);
  }
  // Applies to file values and defaults alike: 999 becomes 1000, and the record buffer is sized
  // from the rounded value.
  if (s.max_record_size % 2 != 0) ++s.max_record_size;
  return used;
}

void allocate_ram_windows() {
  Settings& s = settings();
  WorkBuffers& b = work_buffers();
  const long long reserve = program().memory_reserve;
  // Stays 0 when the sizes from the file are used, and holds the sum of both windows when the
  // program chose them.
  s.program_ram_total = 0;
  bool as_given = s.index_ram_size >= PROGRAM_SETS_RAM && s.file_ram_size >= PROGRAM_SETS_RAM;
  // Sizes from the file that the memory cannot hold are sized by the
  // program instead of ending the run before the user can change them.
  if (as_given && static_cast<size_t>(s.index_ram_size) + s.file_ram_size > host().free_memory())
    as_given = false;
  if (!as_given) {
    const long long free_bytes = static_cast<long long>(host().free_memory());
    long long each = 65000;
    // With 100000 bytes free and a reserve of 5000, each window gets (100000 - 5000 - 4000) / 2 =
    // 45500 bytes. At the limit of 139000 the formula gives exactly 65000, so the two cases meet;
    // 65000 also fits the 16-bit size fields. At least 4000 bytes above the reserve remain for the
    // table and the report buffer.
    if (free_bytes <= reserve + 130000 + 4000) each = (free_bytes - reserve - 4000) / 2;
    const long long total = each > 0 ? 2 * each : 0;
    s.program_ram_total = static_cast<uint32_t>(total);
    if (total <= 4000) fatal_insufficient_ram();
    s.file_ram_size = static_cast<uint16_t>(each);
    s.index_ram_size = static_cast<uint16_t>(each);
  }
  take_window(b.file_ram, s.file_ram_size);
  take_window(b.index_ram, s.index_ram_size);
}

void load_settings() {
  Settings& s = settings();
  Program& p = program();
  WorkBuffers& b = work_buffers();
  // Every buffer is sized afresh; none may be left over from a load before.
  if (holds_buffers(b)) release_work_buffers();

  // The update modes are not part of the parameter file, so each load, a reload included, puts
  // them back to these values.
  s.index_update_count = 1;
  s.header_update_count = 20;
  s.deferred_index_update = false;
  console().wrap_column = 38;
  prompt_state().tab_width = 8;
  s.calc_display_width = 12;
  // A reserve of 0 counts as not given. One set with "-x" lasts through later loads.
  if (!p.memory_reserve_given || p.memory_reserve == 0) p.memory_reserve = 5000;
  active_file().undelete_count = 0;
  console().out_row = 0;
  console().out_col = 0;
  console().extended_key = false;
  s.calc_blank_is_zero = false;
  prompt_state().input_cancelled = false;
  active_file().single_record_mode = false;
  active_file().record_file_open = false;
  active_file().reload = false;
  form_state().form_page = 0;
  form_state().form_field = 0;
  prompt_state().screen_title.clear();

  ActiveFile& file = active_file();
  if (!file.base_name.empty()) {
    file.screen_name = file.base_name;
    file.index_name = file.base_name;
    // A name already set by "-p", reload_parameters or an earlier load comes first, then the file
    // set's own, and "default.par" only when neither exists.
    if (p.parameter_file_name.empty()) {
      p.parameter_file_name = build_file_name(file.base_name, ".par");
    }
  } else {
    file.index_name.clear();
  }
  if (p.parameter_file_name.empty()) p.parameter_file_name = "default.par";

  read_parameter_file();

  // Taken after the read, because the file decides max_fields. With 41 fields, the two per-field
  // buffers below take 2 * 41 + 4 = 86 bytes each.
  const size_t fields = s.max_fields;
  b.search_criteria = allocate_or_exit(2 * fields + 4);
  b.name_list = allocate_or_exit(NAME_LIST_BYTES);
  b.record_buffer = allocate_or_exit(static_cast<size_t>(s.max_record_size) + 2);
  b.overlay = allocate_or_exit(OVERLAY_BYTES);
  b.field_selection = allocate_or_exit(2 * fields + 4);
  b.form_block = allocate_or_exit(form_block_bytes(fields));

  // These three share what the fixed buffers left, in this order: the windows may end the program,
  // while the table and the report buffer make do with the rest.
  allocate_ram_windows();
  size_table(s);
  size_report_buffer(s);

  // The autoload comes after the allocations because loading a file set fills these buffers.
  run_autoload();
  set_main_menu_labels();
  s.loaded_once = true;
}

// The trial opening comes before anything is released, so a name that cannot be opened leaves
// settings and buffers as they are. A file that opens but holds bad values still ends in the
// internal defaults.
void reload_parameters(const std::string& file_name) {
  if (file_name.empty() || file_name.size() > PARAMETER_NAME_MAX) return;
  std::FILE* file = host().open_text(file_name, "r");
  if (file == nullptr) return;
  std::fclose(file);
  release_work_buffers();
  program().parameter_file_name = file_name;
  load_settings();
}

// valid_drives must begin with a letter, since read_parameter_file refuses a file without a drive
// list. The format has to stay in step with the fscanf there, with no blank before the '='.
bool write_parameter_file(const std::string& file_name, const Settings& v, const std::string& valid_drives) {
  // Formatted here and written whole through the host, so that a failure
  // (or a crash) leaves the old parameter file as it was.
  const char* format = "%u %u %u %u %u %d %d %d %c%c%c%c%c%c %d %d %d %d %s ";
  const auto print = [&](char* out, size_t room) {
    return std::snprintf(out, room, format, unsigned{v.max_fields}, unsigned{v.index_ram_size},
                         unsigned{v.file_ram_size}, unsigned{v.name_attribute}, unsigned{v.data_attribute},
                         int{v.max_records}, int{v.max_record_size}, int{v.max_table_size}, '=', v.data_start_char,
                         v.data_fill_char, v.data_end_char, v.foreground, v.background, v.help_messages ? 1 : 0,
                         int{v.reserved}, v.ignore_initial_spaces ? 1 : 0, v.calc_blank_is_zero ? 1 : 0,
                         valid_drives.c_str());
  };
  // The first pass writes nothing and only returns the length. The second needs one byte more for
  // the closing zero, which the resize then removes so that it does not reach the file.
  const int length = print(nullptr, 0);
  if (length <= 0) return false;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  print(text.data(), text.size());
  text.resize(static_cast<size_t>(length));
  return write_whole_file(file_name, text.data(), text.size());
}

}  // namespace ldg
