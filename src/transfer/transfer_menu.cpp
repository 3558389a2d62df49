// The Transfer command. Until ASCII export and import exist the submenu does
// nothing, so the main loop and the menu already run as they will with it.
#include "transfer/transfer_menu.h"

namespace ldg {

TransferState& transfer_state() {
  static TransferState state;
  return state;
}

// 0: no transfer is running.
int run_transfer_menu(int) { return 0; }

}  // namespace ldg
