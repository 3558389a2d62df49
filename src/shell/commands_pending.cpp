// Commands whose subsystems are not built yet. Each definition does nothing
// and gives the neutral result, so the main loop and the menu run as they
// will with the real commands, minus their effect. The subsystem that builds
// a command deletes its definition here.
#include "shell/commands.h"

namespace ldg {

// Reports replaces this.
void run_reports_menu(int) {}

// The reports subsystem's help viewer replaces this.
void show_help_viewer() {}

}  // namespace ldg
