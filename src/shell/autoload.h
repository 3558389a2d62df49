// The autoload file "file.def": the file set opened at start-up.
#pragma once

namespace ldg {

// Run at the end of load_settings.
void run_autoload();

}  // namespace ldg
