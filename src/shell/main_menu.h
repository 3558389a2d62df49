// The main menu: a bar of main items in two groups with a drop-down box of
// sub-items under the highlighted one, and a help line for each.
#pragma once

#include <string>

namespace ldg {

struct MainMenu {
  std::string labels[8];  // 0 Quit ... 7 Misc.
  int columns[8] = {};    // column of each label on row 3
  int item_count = 3;     // 3 with no file selected, 8 with one
  int current_item = 2;   // highlighted main item (menu_state values)
  int current_sub = 0;    // 0 none, else 1 .. count - 1
  bool menu_drawn = false;
};

MainMenu& main_menu();

// Sets the main labels and their columns (done by load_settings).
void set_main_menu_labels();
// Shows the menu and returns the chosen key: '1'..'9', '0', 'Q', '?' or 4 (Ctrl-D).
int run_main_menu(bool return_mode);

}  // namespace ldg
