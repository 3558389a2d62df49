#include "form/modify_form.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/settings.h"
#include "form/designer.h"
#include "form/field_table.h"
#include "form/form_state.h"
#include "form/name_entry.h"
#include "form/overlay.h"
#include "store/active_file.h"
#include "store/file_set.h"

namespace ldg {

namespace {

// Redo may turn a field into a calculated one or back; the formula
// machinery counts on this number matching the form in memory.
void recount_calculated_fields() {
  const int count = count_fields();
  int calculated = 0;
  for (int i = 1; i < count; ++i)
    if (field_def(i).calculated()) ++calculated;
  form_state().calc_field_count = calculated;
}

int highest_page() {
  const int count = count_fields();
  int page = 0;
  for (int i = 1; i < count; ++i) page = std::max<int>(page, field_def(i).page);
  return page;
}

// Gives up the changes: the form is read from its file again. Should that
// fail (the messages of the loader have been shown), the form as it was
// before the editing is put back, so the file set keeps a usable form.
void abandon_changes(const std::vector<uint8_t>& before) {
  if (load_screen_form(false)) return;
  WorkBuffer& block = work_buffers().form_block;
  if (block.size() == before.size()) block.write(0, before.data(), before.size());
  recount_calculated_fields();
}

}  // namespace

bool modify_form() {
  ActiveFile& file = active_file();
  FormState& form = form_state();
  if (file.base_name.empty() || field_table_entries() == 0) {
    clear_prompt_line();
    put_text("There is no active file");
    beep();
    wait_message_key();
    return false;
  }

  prompt_state().screen_title = "  MODIFY FORM  ";
  clear_message_line();
  const WorkBuffer& block = work_buffers().form_block;
  const std::vector<uint8_t> before(block.bytes.begin(), block.bytes.end());

  edit_form_page(true);
  recount_calculated_fields();

  clear_prompt_line();
  put_text("Save form (Y/N)? <N>");
  if (ask_yes_no() != 'Y') {
    abandon_changes(before);
    form.form_page = 0;
    return false;
  }

  show_message("Enter name, <Ret> for same name.");
  clear_name_list();
  std::string name;
  const int length = enter_file_name(name);
  if (prompt_state().input_cancelled) {
    // Nothing is saved; the changed form stays in memory, so the user may
    // run the command again and save it.
    form.form_page = 0;
    return false;
  }
  if (length == 0) {
    name = file.screen_name.empty() ? file.base_name : file.screen_name;
    put_text_at(PROMPT_ROW, 12, name.c_str());
  }
  if (name.size() > BASE_NAME_MAX) name.resize(BASE_NAME_MAX);

  const std::string old_name = file.screen_name;
  const bool renamed = name != old_name;
  file.screen_name = name;
  build_file_names();

  const bool saved = save_screen_form(count_fields());
  if (!saved && renamed) {
    // The new form did not reach the disk: the file set keeps the form it
    // can still load, instead of naming one that is missing or cut short.
    file.screen_name = old_name;
    build_file_names();
  } else if (saved && renamed) {
    // Overlays belong to the screen name: the new form has the ones stored
    // under its own name, if any.
    reset_overlay_table();
    probe_overlays(highest_page());
    form.overlay_drawn = false;
  }
  form.form_page = 0;
  return saved;
}

}  // namespace ldg
