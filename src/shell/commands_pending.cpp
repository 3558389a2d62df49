// Commands whose subsystems are not built yet. Each definition does nothing
// and gives the neutral result, so the main loop and the menu run as they
// will with the real commands, minus their effect. The subsystem that builds
// a command deletes its definition here.
#include "shell/commands.h"

namespace ldg {

// Transfer replaces this; 0: no transfer is running.
int run_transfer_menu(int) { return 0; }

}  // namespace ldg
