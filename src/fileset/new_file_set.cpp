#include "fileset/new_file_set.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/file_name.h"
#include "core/program.h"
#include "core/settings.h"
#include "fileset/create_index.h"
#include "fileset/load_file_set.h"
#include "form/designer.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_dialogs.h"
#include "form/name_entry.h"
#include "form/overlay.h"
#include "index/index_file.h"
#include "platform/host.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "store/password.h"

namespace ldg {
namespace {

constexpr int PLACE_DISK_ERROR = 4;
constexpr int PLACE_FORM_COPY = 39;
constexpr int CREATE_FILE_OPERATION = 11;

// Step 6: copies the form of an existing file into the table. `next`
// receives the index after its last field. False when the user stopped or
// the form could not be read (already shown).
bool copy_existing_form(int& next) {
  Program& p = program();
  ActiveFile& file = active_file();
  FormState& form = form_state();
  std::string drive;
  std::string path;
  if (!enter_drive_path(drive, path, PATH_LOOK)) {
    host().change_directory(p.data_dir);
    return false;
  }
  std::string name;
  if (!list_directory(path, "scn") || enter_file_name(name) == 0) {
    host().change_directory(p.data_dir);
    return false;
  }
  file.screen_file_name = file_name_from(drive, name, ".scn");
  const bool loaded = load_screen_form(true);
  if (loaded) {
    FormHeader header = form_header();
    header.file_name.fill(0);
    std::memcpy(header.file_name.data(), file.base_name.data(),
                file.base_name.size() < header.file_name.size() ? file.base_name.size() : header.file_name.size());
    set_form_header(header);
    next = count_fields();
    form.form_field = next;
    form.form_page = next > 1 ? field_def(next - 1).page : 1;
    // Whatever the copied file held after its last field ends the table.
    for (int i = next; i < field_table_entries(); ++i) {
      FieldDef def = field_def(i);
      def.page = 0;
      set_field_def(i, def);
    }
    FieldDef entry0 = field_def(0);
    entry0.length = FORM_VERSION;
    set_field_def(0, entry0);
  } else {
    show_error(PLACE_FORM_COPY, "Can't read form file. ");
  }
  build_file_names();
  host().change_directory(p.data_dir);
  return loaded;
}

// Record size of the new file: the layout's size, at least the header slot
// and even.
uint16_t new_record_size(int layout_size) {
  int size = layout_size < MIN_RECORD_SIZE ? MIN_RECORD_SIZE : layout_size;
  if (size % 2 != 0) ++size;
  return static_cast<uint16_t>(size);
}

// Step 7: designs until the user saves the structure. The entry count, or
// 0 when the user abandoned the command.
int design_until_saved(int next) {
  FormState& form = form_state();
  ActiveFile& file = active_file();
  overlay_state().current = 0;
  for (;;) {
    draw_screen_header();
    draw_form_page(0);
    const int returned = design_screen(next);
    if (returned < 0) return 0;
    form.form_field = returned;
    next = returned;
    if (form.form_page != 0) continue;

    const int count = returned;
    const int last_page = count > 1 ? field_def(count - 1).page : 1;
    FieldDef end = field_def(count);
    end.page = 0;
    set_field_def(count, end);

    bool accepted = false;
    const int size = compute_record_layout(count, count - 1);
    if (size != 0) {
      file.record_size = new_record_size(size);
      // A new file has no max records of its own yet: the index dialog
      // offers the one of the settings.
      file.max_records = settings().max_records;
      if (!create_index(file.index_name)) {
        if (confirm_escape()) return 0;
      } else {
        form.form_field = 1;
        form.form_page = 1;
        draw_screen_header();
        draw_form_page(0);
        show_message("Save the file structure (Y/N)? <Y>");
        const int answer = ask_yes_no();
        if (answer == 'Y' || answer == KEY_ENTER_CODE) {
          accepted = true;
        } else if (answer == KEY_ESC_CODE && confirm_escape()) {
          return 0;
        }
      }
    }
    if (accepted) return count;
    // Back to designing at the end of the last page, all fields kept.
    form.form_page = last_page;
    form.form_field = count;
    next = count;
  }
}

// Step 8: the password, typed twice without echo until both agree.
std::string ask_new_password() {
  for (;;) {
    char first[PASSWORD_MAX + 1] = {};
    char second[PASSWORD_MAX + 1] = {};
    show_message("Password (1-8 char's): ");
    input_text(first, static_cast<int>(PASSWORD_MAX), false);
    show_message("Re-enter password: ");
    input_text(second, static_cast<int>(PASSWORD_MAX), false);
    // A lone Tab is the input's signal key: it cannot be a password.
    const bool tab = first[0] == '\t' || second[0] == '\t';
    if (!tab && std::strcmp(first, second) == 0) {
      clear_message_line();
      return first;
    }
    beep();
  }
}

// Steps 9 and 10: the three files, again after each fixed disk error.
// False when the user gave up.
bool write_files(int count) {
  // A failed index write empties the block count of the header in index
  // RAM; every attempt must write the index the user defined.
  const IndexHeader prepared = index_header();
  for (;;) {
    set_index_header(prepared);
    if (write_new_file_set(count)) return true;
    clear_prompt_line();
    const char* question = "Disk error.  <Esc> or fix, press <Ret>";
    put_text(question);
    set_cursor(PROMPT_ROW, static_cast<int>(std::strlen(question)));
    for (;;) {
      const int key = get_key();
      if (console().extended_key) continue;
      if (key == KEY_ESC_CODE) {
        show_error(PLACE_DISK_ERROR, " ");
        return false;
      }
      if (key == KEY_ENTER_CODE) break;
    }
    clear_prompt_line();
  }
}

// The overlay files of the new file's name as they stood before the
// design: the overlay editor saves an overlay of the new form at once, so
// an abandoned Create must take away those it wrote.
struct OverlaysBefore {
  std::vector<std::string> names;  // of pages 1..9
  std::vector<bool> existed;
  std::vector<std::string> bytes;  // of those that existed
  bool replacing = false;          // an old set of the name is written over
  bool files_written = false;      // the file set was written: nothing to undo
};

// The whole file, or nothing when it cannot be read.
std::string file_bytes(const std::string& path) {
  std::string bytes;
  const FileHandle h = host().open(path, OpenMode::read);
  if (h == NO_FILE) return bytes;
  char chunk[1024];
  long got = 0;
  while ((got = host().read(h, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  host().close(h);
  return bytes;
}

void note_overlays(OverlaysBefore& before) {
  before.names.clear();
  before.existed.clear();
  before.bytes.clear();
  for (int page = 1; page <= OVERLAY_PAGES; ++page) {
    before.names.push_back(overlay_file_name(page));
    before.existed.push_back(host().file_exists(before.names.back()));
    before.bytes.push_back(before.existed.back() ? file_bytes(before.names.back()) : std::string());
  }
}

// Once a set has been written over an old one of the same name (the user
// said yes to the warning), the old set's overlays belong to a form that
// is gone: left there, they would be drawn over the new fields. The
// overlay saved during this create (its bytes changed) stays.
void remove_replaced_overlays(const OverlaysBefore& before) {
  if (!before.replacing) return;
  for (size_t i = 0; i < before.names.size(); ++i) {
    if (before.existed[i] && host().file_exists(before.names[i]) && file_bytes(before.names[i]) == before.bytes[i])
      host().remove(before.names[i]);
  }
}

// After an abandoned Create: no overlay of a file that was never written
// stays behind, and no page or field of the given-up design is shown.
void undo_create(const OverlaysBefore& before) {
  if (!before.files_written) {
    for (size_t i = 0; i < before.names.size(); ++i) {
      if (!before.existed[i] && host().file_exists(before.names[i])) host().remove(before.names[i]);
    }
  }
  FormState& form = form_state();
  form.form_page = 0;
  form.form_field = 0;
  reset_overlay_table();
}

bool create_file_steps(OverlaysBefore& overlays) {
  Program& p = program();
  ActiveFile& file = active_file();
  FormState& form = form_state();

  prompt_state().screen_title = "  CREATE FILE  ";
  clear_file_set();
  clear_message_line();
  draw_screen_header();
  p.operation_code = CREATE_FILE_OPERATION;

  std::string drive = p.data_drive;
  std::string path = p.data_dir;
  const bool path_given = enter_drive_path(drive, path, PATH_SELECT);
  p.data_drive = drive;
  p.data_dir = path;
  if (!path_given) return false;

  // A name left listed by an earlier command is not a choice here: the new
  // file's name is typed.
  clear_name_list();
  std::string name;
  if (enter_file_name(name) == 0) return false;
  file.base_name = name;
  file.index_name = name;
  file.screen_name = name;
  file.password_given = false;
  build_file_names();
  // The overlays of the new form are its own.
  reset_overlay_table();
  overlay_state().current = 0;

  // The name may be taken by a screen form or an index alone: another
  // set's alternative form or index, which the new set would overwrite.
  bool replacing = false;
  for (const std::string* existing : {&file.record_file_name, &file.screen_file_name, &file.index_file_name}) {
    if (host().file_exists(*existing)) {
      if (!confirm_overwrite(*existing)) return false;
      replacing = true;
      break;
    }
  }
  note_overlays(overlays);
  overlays.replacing = replacing;

  clear_field_marks();
  form.form_field = 1;
  form.form_page = 1;
  file.record_count = 0;
  reset_field_table();

  int next = 1;
  clear_prompt_line();
  put_text("Use an existing form (Y/N)? <N>");
  if (ask_yes_no() == 'Y' && !copy_existing_form(next)) return false;

  const int count = design_until_saved(next);
  if (count == 0) return false;

  file.password = ask_new_password();
  if (!write_files(count)) return false;
  overlays.files_written = true;
  remove_replaced_overlays(overlays);
  reset_overlay_table();

  build_file_names();
  p.menu_state = MENU_QUIT;
  if (!load_file_set()) return false;
  // The user who just gave the password is not asked for it again.
  file.password_given = true;
  return true;
}

}  // namespace

bool create_file() {
  OverlaysBefore overlays;
  const bool created = create_file_steps(overlays);
  if (!created) undo_create(overlays);
  return created;
}

}  // namespace ldg
