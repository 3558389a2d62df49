// Shared set-up for tests of loading and editing the settings.
#pragma once

namespace ldg::test {

// The program-wide state a run has before its settings are loaded: a fresh
// console, no prompt state, form or active file, default settings, no work
// buffers, and a Program with no parameter file named, the default memory
// reserve (5000, not given on the command line), valid drives "ABC" and
// data drive "C:". The host is left to the test.
void reset_before_settings();

// A start in PC mode on drive C: as `ledgerly /P` makes it from C:\ before
// anything is read: reset_before_settings, no index or overlay, a fresh
// Program in PC mode with C:\ as home and data directory and C: as the
// autoload drive. The host is left to the caller.
void reset_for_start();

}  // namespace ldg::test
