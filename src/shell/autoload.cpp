#include "shell/autoload.h"

namespace ldg {

// Loading a file set from the autoload file arrives with the record store.
void run_autoload() {}

}  // namespace ldg
