/*
 * Puts the shared state that form code works on into a known condition before a test and empties
 * it afterwards. Both functions assign whole default objects, so nothing an earlier test left in
 * them survives; a test calls them as a pair.
 */
#include "support/form_session.h"

#include "console/prompts.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/fileset_fixture.h"
#include "support/script.h"

namespace ldg::test {

void begin_form_test(int menu_state) {
  fresh_console();
  prompt_state() = PromptState{};
  settings() = Settings{};
  program().debug_mode = false;
  program().menu_state = menu_state;
  // Has to follow the settings reset, because it also stores the max fields setting.
  size_form_buffers(41);
  form_state() = FormState{};
  reset_overlay_table();
  ActiveFile& file = active_file();
  file = ActiveFile{};
  file.base_name = "CUST";
  file.screen_name = "CUST";
}

void end_form_test() {
  WorkBuffers& b = work_buffers();
  b.form_block.bytes.clear();
  b.overlay.bytes.clear();
  b.record_buffer.bytes.clear();
  b.file_ram.bytes.clear();
  active_file() = ActiveFile{};
  form_state() = FormState{};
  reset_overlay_table();
  settings() = Settings{};
  program().menu_state = MENU_QUIT;
  program().debug_mode = false;
}

}  // namespace ldg::test
