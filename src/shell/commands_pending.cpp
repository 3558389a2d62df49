// Commands whose subsystems are not built yet. Each definition does nothing
// and gives the neutral result, so the main loop and the menu run as they
// will with the real commands, minus their effect. The subsystem that builds
// a command deletes its definition here.
#include "shell/commands.h"

namespace ldg {

// Form definition (create file, index, overlay) replaces this.
void run_create_menu(int) {}

// View/Edit and search replaces this.
void run_view_edit_menu(int) {}

// Transfer replaces this; 0: no transfer is running.
int run_transfer_menu(int) { return 0; }

// Reports replaces this.
void run_reports_menu(int) {}

// The shell's Misc. command (RAM usage, autoload, DOS commands) replaces this.
void run_misc_menu(int) {}

// The reports subsystem's help viewer replaces this.
void show_help_viewer() {}

// Record entry (add records) replaces this; 0: nothing added.
unsigned add_record() { return 0; }

// The record store's deleted-record chain replaces this.
void toggle_fill_deleted() {}

// The record store (file set loading, record file) replaces these.
bool open_record_file() { return false; }
void close_record_file() {}
bool load_file_set() { return false; }
void clear_file_set_names() {}
void check_file_header() {}
void establish_deleted_chain() {}

// The record store's file selection replaces this; no file can carry a
// password yet.
bool ask_password() { return true; }

// The index subsystem replaces these.
bool merge_added_records(const std::vector<uint16_t>&) { return false; }
bool save_index_block(int) { return false; }
bool save_index_header() { return false; }

}  // namespace ldg
