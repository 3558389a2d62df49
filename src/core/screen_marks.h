// What the layers tell each other about the screen. A command that writes
// over the main menu's rows (a prompt, a message, a whole screen of its own)
// clears menu_drawn; the menu draws itself whole on its next pass. The flag
// lives here, below everything that draws, so that no lower layer has to
// reach into the menu.
#pragma once

namespace ldg {

struct ScreenMarks {
  bool menu_drawn = false;  // the main menu's rows are on the screen as the menu left them
};

ScreenMarks& screen_marks();

// The screen no longer shows the main menu.
inline void screen_overwritten() { screen_marks().menu_drawn = false; }

}  // namespace ldg
