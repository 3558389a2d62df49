/*
 * Resets the program-wide state to two depths: what a test needs before settings are loaded, and a
 * whole program start, which builds on the first.
 */
#include "support/settings_session.h"

#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "form/form_state.h"
#include "form/overlay.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/script.h"

namespace ldg::test {

void reset_before_settings() {
  fresh_console();
  prompt_state() = PromptState{};
  form_state() = FormState{};
  active_file() = ActiveFile{};
  settings() = Settings{};
  work_buffers() = WorkBuffers{};
  Program& p = program();
  p.parameter_file_name.clear();
  p.memory_reserve = 5000;
  p.memory_reserve_given = false;
  p.valid_drives = "ABC";
  p.data_drive = "C:";
}

void reset_for_start() {
  program() = Program{};
  // Comes after the fresh Program, because it sets fields such as data_drive that assigning
  // Program{} would wipe.
  reset_before_settings();
  index_state() = IndexState{};
  overlay_state() = OverlayState{};
  Program& p = program();
  p.pc_mode = true;
  p.home_dir = "C:\\";
  p.data_dir = "C:\\";
  p.autoload_drive = "C:";
}

}  // namespace ldg::test
