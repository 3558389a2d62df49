// The main menu: a bar of main items in two groups with a drop-down box of
// sub-items under the highlighted one, and a help line for each.
#pragma once

#include <string>

namespace ldg {

constexpr int SUB_LABEL_WIDTH = 13;  // sub-item labels are padded to this width
constexpr int MAX_SUB_ITEMS = 6;
constexpr int MENU_ROW = 3;          // row of the main labels
constexpr int MENU_HINT_ROW = 13;    // row of the key hint and the version line
constexpr int MENU_PARK_COLUMN = 36; // the cursor waits at (13, 36)

struct MainMenu {
  std::string labels[8];  // 0 Quit ... 7 Misc.
  int columns[8] = {};    // column of each label on row 3
  int item_count = 3;     // 3 with no file selected, 8 with one
  int current_item = 2;   // highlighted main item (menu_state values)
  int current_sub = 1;    // 0 none, else 1 .. count - 1

  // Sub-item labels of the highlighted item (slots 1 .. sub_count - 1) and
  // their number plus one.
  std::string sub_labels[MAX_SUB_ITEMS + 1];
  int sub_count = 1;
  // What is on the screen: the group whose labels are drawn and the item
  // whose highlight and drop-down box are drawn (-1: none).
  int shown_group = -1;
  int shown_item = -1;
};

MainMenu& main_menu();

// Sets the main labels and their columns (done by load_settings).
void set_main_menu_labels();
// Shows the menu and returns the chosen key: '1'..'9', '0', 'Q', '?' or 4 (Ctrl-D).
int run_main_menu(bool return_mode);

// Makes `item` the highlighted main item; when it changes, its first
// sub-item is highlighted (none on Quit).
void select_main_item(int item);
// Column of a main item's label in the bar as it is drawn now (Quit moves
// with the number of items).
int main_label_column(int item);
// Fills the sub-item labels of the item; returns their number plus one.
int set_submenu_labels(int item);
void draw_submenu(int item, int count);
void erase_submenu(int item, int count);
// Writes the help line of menu_state and the sub-item (0: of the main item).
void show_menu_help(int sub_item);
// The help line text itself.
std::string menu_help_text(int item, int sub_item);

}  // namespace ldg
