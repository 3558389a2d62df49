/*
 * Runs the menu as a loop: the screen is brought up to date, one key is read, and the key either
 * changes the highlight or ends the loop with a code for the caller. The state lives in the single
 * object behind main_menu(), which holds both what is chosen and what is drawn, so an update can
 * repaint just the difference. Labels and help lines come from the same table of sub-items, built
 * afresh when needed because it depends on whether a file is selected. The main labels and columns
 * must be set before the menu first runs, and program().menu_state must follow the highlighted
 * item because the help line is looked up through it.
 */
#include "shell/main_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "form/form_state.h"
#include "report/help_viewer.h"
#include "report/reports_menu.h"
#include "shell/settings.h"
#include "view/view_edit_menu.h"

namespace ldg {
namespace {

// The index is the item number, so the order must match the MENU_ values. The first letters are
// all different, which lets '/' plus a letter name one item.
const char* const kMainLabels[8] = {"Quit", "Create", "Select", "Add", "View/Edit", "Transfer", "Reports", "Misc."};

// One sub-item: its label (before padding) and its help line.
struct SubItem {
  const char* label;
  const char* help;
};

bool file_selected() { return main_menu().item_count > 3; }

// The group an item belongs to: with no file there is one group; with a
// file, Create to View/Edit form the first and Transfer to Quit the second.
int group_of(int item) {
  if (!file_selected()) return 0;
  return (item >= MENU_CREATE && item <= MENU_VIEW_EDIT) ? 0 : 1;
}

// The order of the items on the bar, for Left and Right.
int next_item(int item) {
  // The cycle runs from Create up to the last offered item, then Quit, then Create again. With no
  // file the count is 3, so last is 2 and the cycle is Create, Select, Quit.
  const int last = main_menu().item_count - 1;
  if (item == MENU_QUIT) return MENU_CREATE;
  if (item >= last) return MENU_QUIT;
  return item + 1;
}

int previous_item(int item) {
  const int last = main_menu().item_count - 1;
  if (item == MENU_QUIT) return last;
  if (item <= MENU_CREATE) return MENU_QUIT;
  return item - 1;
}

// Also turns away -1, the value that means nothing is shown.
bool item_offered(int item) { return item >= 0 && item < main_menu().item_count; }

void write_main_label(int item, bool highlighted) {
  if (!item_offered(item)) return;
  set_cursor(MENU_ROW, main_label_column(item));
  if (highlighted) use_reverse_attribute();
  put_text(main_menu().labels[item].c_str());
  use_normal_attribute();
}

// Sub-item 0 means no highlight and is silently skipped, so callers need not test for it. The
// box's top edge is on row 4, which puts sub-item 1 on row 5, one cell inside the left edge.
void write_sub_label(int sub, bool highlighted) {
  const MainMenu& m = main_menu();
  if (sub <= 0 || sub >= m.sub_count) return;
  set_cursor(4 + sub, main_label_column(m.current_item) + 1);
  if (highlighted) use_reverse_attribute();
  put_text(m.sub_labels[sub].c_str());
  use_normal_attribute();
}

void redraw_menu(int group) {
  MainMenu& m = main_menu();
  prompt_state().screen_title = "   LDGY MENU   ";
  draw_screen_header();
  clear_prompt_line();
  put_text(program().status_text.c_str());
  set_cursor(MENU_ROW, 0);
  clear_to_eol();
  use_normal_attribute();
  for (int item = 0; item < m.item_count; ++item)
    if (group_of(item) == group) write_main_label(item, false);
  // From here the screen counts as holding the bar of this group but no highlight or box. Setting
  // shown_item to -1 makes update_menu_screen draw those without first erasing an old box.
  screen_marks().menu_drawn = true;
  m.shown_group = group;
  m.shown_item = -1;
}

// Brings the screen in line with the highlighted item and sub-item, then
// parks the cursor for the key wait.
void update_menu_screen() {
  MainMenu& m = main_menu();
  // The highlight may be left on an item that is no longer offered, such as 7 after the count has
  // dropped from 8 to 3.
  if (!item_offered(m.current_item)) m.current_item = MENU_SELECT;
  const int group = group_of(m.current_item);
  // Going from View/Edit to Transfer changes the group from 0 to 1, so the whole bar is replaced;
  // a move within a group repaints two labels.
  if (!screen_marks().menu_drawn || group != m.shown_group) redraw_menu(group);
  // A new sub-item under the same main item is not noticed here; highlight_sub draws that change
  // itself.
  if (m.shown_item != m.current_item) {
    if (m.shown_item >= 0) {
      write_main_label(m.shown_item, false);
      // sub_count still describes the old item's box here, so the erasing must come before the
      // labels and the count are replaced below.
      erase_submenu(m.shown_item, m.sub_count);
    }
    m.sub_count = set_submenu_labels(m.current_item);
    // A count of 1 means no sub-items, as on Quit. Otherwise 0 is kept as a valid "none", and an
    // index past the end goes back to 1: sub-item 5 of Select, valid with a file (count 6),
    // becomes 1 without one (count 3).
    if (m.sub_count <= 1)
      m.current_sub = 0;
    else if (m.current_sub < 0 || m.current_sub >= m.sub_count)
      m.current_sub = 1;
    draw_submenu(m.current_item, m.sub_count);
    write_main_label(m.current_item, true);
    write_sub_label(m.current_sub, true);
    // Must precede show_menu_help, which takes the item from menu_state and not from current_item.
    program().menu_state = m.current_item;
    show_menu_help(m.current_sub);
    m.shown_item = m.current_item;
  }
  program().menu_state = m.current_item;
  set_cursor(MENU_HINT_ROW, MENU_PARK_COLUMN);
  hide_cursor();
}

// The old label is restored before current_sub changes, since afterwards its number is lost. With
// 0 nothing is highlighted and the help line becomes that of the main item.
void highlight_sub(int sub) {
  MainMenu& m = main_menu();
  write_sub_label(m.current_sub, false);
  m.current_sub = sub;
  write_sub_label(m.current_sub, true);
  show_menu_help(m.current_sub);
}

// Moves the highlight to another main item with its first sub-item.
void move_to_item(int item) {
  // Changes the state without drawing; the next update_menu_screen compares it with shown_item and
  // repaints.
  MainMenu& m = main_menu();
  m.current_item = item;
  m.current_sub = (item == MENU_QUIT) ? 0 : 1;
  program().menu_state = item;
}

void show_key_hint() {
  set_cursor(MENU_HINT_ROW, 0);
  put_text("Select with Arrows, press <Ret>; ");
  beep();
}

void show_version_line() {
  char line[64];
  // The version is cut at 20 characters, which keeps the line well inside the buffer; the trailing
  // blanks are part of the text.
  std::snprintf(line, sizeof line, "Version: %.20s             ", program().version.c_str());
  set_cursor(MENU_HINT_ROW, 0);
  clear_to_eol();
  put_text(line);
}

int upper(int key) { return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key; }
bool is_letter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// The offered main item whose label begins with the letter, or -1.
int item_for_letter(int letter) {
  const MainMenu& m = main_menu();
  // Items that are not offered are not searched, so M gives -1 while no file is selected.
  for (int item = 0; item < m.item_count; ++item)
    if (!m.labels[item].empty() && upper(m.labels[item][0]) == upper(letter)) return item;
  return -1;
}

// The first sub-item of the highlighted item whose label begins with the
// letter, or 0.
int sub_for_letter(int letter) {
  const MainMenu& m = main_menu();
  for (int sub = 1; sub < m.sub_count; ++sub)
    if (!m.sub_labels[sub].empty() && upper(m.sub_labels[sub][0]) == upper(letter)) return sub;
  return 0;
}

// The "Form  " label keeps its own width; every other label fills 13 cells
// so that its highlight covers the box's width.
std::string padded(const char* label) {
  std::string text = label;
  // The test is on the exact text, two trailing blanks included, so it must stay the same as the
  // label in collect_sub_items. Longer labels are not cut and would run over the box's edge.
  if (std::strcmp(label, "Form  ") != 0 && text.size() < SUB_LABEL_WIDTH) text.resize(SUB_LABEL_WIDTH, ' ');
  return text;
}

// The sub-items an item offers now; conditions follow the file selected and
// what later commands hold.
int collect_sub_items(int item, SubItem (&out)[MAX_SUB_ITEMS]) {
  // The position in this list becomes the key that run_main_menu returns: Overlay is third under
  // Create and yields '3'. Items that need a file therefore stand after those that don't, so that
  // the numbers stay the same in both cases.
  const bool file = file_selected();
  int n = 0;
  auto add = [&](const char* label, const char* help) {
    // Entries past MAX_SUB_ITEMS are dropped. View/Edit and Misc. already fill all six places.
    if (n < MAX_SUB_ITEMS) out[n++] = SubItem{label, help};
  };
  switch (item) {
    case MENU_CREATE:
      add("File", "Create a new file");
      if (file) {
        add("Index", "Create an index");
        add("Overlay", "Create (modify) screen overlay");
      }
      break;
    case MENU_SELECT:
      add("File", "Select drive, path, and file");
      add("Parameters", "Show and select parameters");
      if (file) {
        add("Screen", "Select the screen form to use");
        add("Index", "Select the index to be used");
        add("Update Modes", "Select update count");
      }
      break;
    case MENU_ADD:
      add("New record", "Add new records using the screen form");
      add("Autofill", "Fill/don't Fill deleted records");
      break;
    case MENU_VIEW_EDIT:
      add("Screen form", "Display records with screen form");
      add("Table form", "Display selected records in table form");
      add("Un-delete", "Re-activate all deleted records");
      add("Recalculate", "Re-calculate all calculated fields");
      add(table_form_held() ? "Clear *" : "Clear", "Reset the table form");
      add("Del end spcs", "Delete trailing spaces");
      break;
    case MENU_TRANSFER:
      add("Out", "Save selected records to an ascii file");
      add("Add", "Add records from an ascii disk file");
      add("Data Merge", "Merge data from an ascii disk file");
      add("Break Chars", "Set delimiters or fixed length record");
      break;
    case MENU_REPORTS:
      add("Line", "Generate a list report");
      // The placeholder keeps the second place, so Structure stays '3'. It has no first letter to
      // match, so F finds nothing then, though the arrows and Enter still reach it.
      add(settings().report_form_size > 0 ? "Form  " : "----", "Generate a form report");
      add("Structure", "List field information");
      add(report_design_held() ? "Clear *" : "Clear", "Reset the report form");
      break;
    case MENU_MISC:
      add("RAM Usage", "Show RAM usage, index and table length");
      add("Autoload", "Set automatic load file");
      add("DOS Commands", "Go to DOS");
      add("Edit screen", "Modify the current screen form");
      add("Pack file", "Pack the active file");
      add("Set printer", "Create a printer setup file");
      break;
    default:
      break;
  }
  return n;
}

const char* main_help(int item) {
  const bool file = file_selected();
  switch (item) {
    case MENU_QUIT: return "Quit LDGY and return to DOS";
    case MENU_CREATE: return file ? "Create a new file, alt index or overlay" : "Create a new file";
    case MENU_SELECT: return file ? "Select a file, parameters, index,..." : "Select a file, or make a parameter file";
    case MENU_ADD: return "Add records to active file";
    case MENU_VIEW_EDIT: return "View and/or edit records, ...";
    case MENU_TRANSFER: return "Transfer ascii data in or out";
    case MENU_REPORTS: return "Generate reports, list file structure";
    case MENU_MISC: return "Edit screen form, pack file, ...";
    default: return "";
  }
}

}  // namespace

MainMenu& main_menu() {
  static MainMenu state;
  return state;
}

void set_main_menu_labels() {
  MainMenu& m = main_menu();
  // The labels must be stored first, as the columns are computed from their lengths.
  for (int i = 0; i < 8; ++i) m.labels[i] = kMainLabels[i];
  // Each column is the previous one plus the previous label and three
  // blanks; both groups start at column 0 and Quit follows Misc.
  auto after = [&](int item) { return m.columns[item] + static_cast<int>(m.labels[item].size()) + 3; };
  // Each step needs the column before it. This gives Create 0, Select 0+6+3=9, Add 18 and
  // View/Edit 24, then Transfer 0, Reports 11, Misc. 21 and Quit 29.
  m.columns[MENU_CREATE] = 0;
  for (int item = MENU_SELECT; item <= MENU_VIEW_EDIT; ++item) m.columns[item] = after(item - 1);
  m.columns[MENU_TRANSFER] = 0;
  for (int item = MENU_REPORTS; item <= MENU_MISC; ++item) m.columns[item] = after(item - 1);
  m.columns[MENU_QUIT] = after(MENU_MISC);
  screen_marks().menu_drawn = false;
}

int main_label_column(int item) {
  const MainMenu& m = main_menu();
  if (item < 0 || item > 7) return 0;
  // With no file, Quit stands right after Select at 9+6+3=18 instead of at its stored column 29.
  if (item == MENU_QUIT && !file_selected())
    return m.columns[MENU_SELECT] + static_cast<int>(m.labels[MENU_SELECT].size()) + 3;
  return m.columns[item];
}

// Unlike move_to_item this leaves menu_state alone, and choosing the current item again keeps its
// sub-item.
void select_main_item(int item) {
  MainMenu& m = main_menu();
  if (m.current_item == item) return;
  m.current_item = item;
  m.current_sub = (item == MENU_QUIT) ? 0 : 1;
}

int set_submenu_labels(int item) {
  MainMenu& m = main_menu();
  SubItem subs[MAX_SUB_ITEMS];
  const int n = collect_sub_items(item, subs);
  // All slots are emptied, so no label of a longer list survives. Slot 0 stays empty because
  // sub-items count from 1; the returned n + 1 serves as the exclusive upper bound in the loops.
  for (int k = 0; k <= MAX_SUB_ITEMS; ++k) m.sub_labels[k].clear();
  for (int k = 0; k < n; ++k) m.sub_labels[k + 1] = padded(subs[k].label);
  return n + 1;
}

void draw_submenu(int item, int count) {
  // An item without sub-items (Quit) has no box.
  if (count <= 1) return;
  const int column = main_label_column(item);
  use_normal_attribute();
  // The 13 label cells lie between edges at column and column + 14. With two sub-items count is 3:
  // edges on rows 4 and 7, labels on 5 and 6. Six sub-items end on row 11, above the hint row.
  draw_box(column, 4, column + 14, 4 + count, 2);
  for (int k = 1; k < count && k <= MAX_SUB_ITEMS; ++k) {
    set_cursor(4 + k, column + 1);
    put_text(main_menu().sub_labels[k].c_str());
  }
}

// The count must be the one the box was drawn with, or part of it stays behind. The labels are not
// needed, as blanks cover their full width.
void erase_submenu(int item, int count) {
  if (count <= 1) return;
  const int column = main_label_column(item);
  use_normal_attribute();
  draw_box(column, 4, column + 14, 4 + count, 0);
  for (int k = 1; k < count && k <= MAX_SUB_ITEMS; ++k) {
    set_cursor(4 + k, column + 1);
    for (int i = 0; i < SUB_LABEL_WIDTH; ++i) put_char(' ');
  }
}

std::string menu_help_text(int item, int sub_item) {
  if (sub_item <= 0) return main_help(item);
  SubItem subs[MAX_SUB_ITEMS];
  const int n = collect_sub_items(item, subs);
  // A number past the list gets the main item's help instead of reading beyond the filled entries.
  if (sub_item > n) return main_help(item);
  return subs[sub_item - 1].help;
}

void show_menu_help(int sub_item) {
  clear_message_line();
  put_text(menu_help_text(program().menu_state, sub_item).c_str());
}

// The caller finds the main item in the shared state; the return value names just the sub-item or
// a special key. In return_mode a move to another main item returns '0' at once, before the new
// highlight is drawn.
int run_main_menu(bool return_mode) {
  MainMenu& m = main_menu();
  for (;;) {
    update_menu_screen();
    const int key = get_key();
    // The flag belongs to the key just read, so it is taken before another get_key. Scan codes are
    // compared apart from ordinary characters.
    const bool extended = console().extended_key;

    int move = 0;  // +1 Right, -1 Left
    int step = 0;  // +1 Down, -1 Up
    if (extended) {
      if (key == SCAN_RIGHT) move = 1;
      else if (key == SCAN_LEFT) move = -1;
      else if (key == SCAN_DOWN) step = 1;
      else if (key == SCAN_UP) step = -1;
      else if (key == SCAN_ALT_H) {
        show_help(program().help_dir, program().menu_state, m.current_sub);
        // The help has used the screen, so the next update must rebuild the menu in full.
        screen_marks().menu_drawn = false;
        return '?';
      } else {
        show_key_hint();
        continue;
      }
    } else if (key == KEY_TAB_CODE) {
      move = 1;
    } else if (key == ' ') {
      step = 1;
    }

    if (move != 0) {
      move_to_item(move > 0 ? next_item(m.current_item) : previous_item(m.current_item));
      if (return_mode) return '0';
      continue;
    }
    if (step != 0) {
      if (m.sub_count > 1) {
        int sub = m.current_sub + step;
        // Wraps within 1 to sub_count - 1. With three sub-items (count 4), Down from 3 gives 4 and
        // then 1, and Up from 1 gives 0 and then 3. From the state without highlight, Down gives 1
        // and Up gives the last.
        if (sub >= m.sub_count) sub = 1;
        if (sub < 1) sub = m.sub_count - 1;
        highlight_sub(sub);
      }
      continue;
    }

    if (key == KEY_ENTER_CODE) {
      if (m.current_item == MENU_QUIT) return '0';
      // With no sub-item highlighted, as after Esc, Enter does nothing except on Quit.
      if (m.current_sub > 0) return '0' + m.current_sub;
      continue;
    }
    if (key == KEY_ESC_CODE) {
      // The first Esc just takes the highlight off the sub-item; the next one leaves with
      // menu_state at Quit, while current_item keeps its place.
      if (m.current_sub > 0) {
        highlight_sub(0);
        continue;
      }
      program().menu_state = MENU_QUIT;
      return '0';
    }
    if (key == '/') {
      // The slash makes the second key a main item's letter; a bare letter chooses a sub-item. A
      // second key that is extended or no letter is dropped without a hint.
      const int letter = get_key();
      if (console().extended_key || !is_letter(letter)) continue;
      const int item = item_for_letter(letter);
      if (item < 0 || item == m.current_item) continue;
      move_to_item(item);
      if (return_mode) return '0';
      continue;
    }
    if (key == '?') {
      show_help(program().help_dir, program().menu_state, m.current_sub);
      screen_marks().menu_drawn = false;
      return '?';
    }
    if (key == 4) {  // Ctrl-D: the debug switch of the Select command
      if (m.current_item == MENU_SELECT) return 4;
      show_key_hint();
      continue;
    }
    if (key == 22) {  // Ctrl-V
      show_version_line();
      continue;
    }
    if (is_letter(key)) {
      const int letter = upper(key);
      // Tested before the sub-items, so Q quits from any main item. The screen is updated here
      // because the return skips the loop's own update.
      if (letter == 'Q') {
        move_to_item(MENU_QUIT);
        update_menu_screen();
        return 'Q';
      }
      // With no file the parameter screen is run from here and '?' reports that nothing is left to
      // carry out. With a file, P matches Parameters below and returns '2'.
      if (letter == 'P' && !file_selected() && m.current_item == MENU_SELECT) {
        show_parameter_screen();
        screen_marks().menu_drawn = false;
        return '?';
      }
      const int sub = sub_for_letter(letter);
      if (sub > 0) {
        // A matching letter chooses at once, without Enter. A letter that matches nothing is
        // ignored silently, whereas other unknown keys get the hint.
        highlight_sub(sub);
        return '0' + sub;
      }
      continue;
    }
    show_key_hint();
  }
}

}  // namespace ldg
