// The password question the main loop asks before any command runs on a
// file that has a password.
#pragma once

namespace ldg {

// True when no password is needed or it was given; after three wrong tries
// the file set is deselected.
bool ask_password();

}  // namespace ldg
