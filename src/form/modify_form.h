// Modify form (Misc. "Edit screen"): rearranging the screen form of the
// active file in the page editor and saving it under the same or another
// screen name, or abandoning the changes.
#pragma once

namespace ldg {

// Runs the command. True when the form was saved.
bool modify_form();

}  // namespace ldg
