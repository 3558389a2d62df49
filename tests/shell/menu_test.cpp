// The main menu, one pass of the main loop and the Select command, driven
// in-process by key scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/index_state.h"
#include "core/program.h"
#include "core/screen_marks.h"
#include "report/reports_menu.h"
#include "shell/commands.h"
#include "shell/main_loop.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "support/screen_lines.h"
#include "support/script.h"
#include "transfer/transfer_menu.h"
#include "view/view_edit_menu.h"

namespace ldg {
namespace {

using test::snapshot_row;
using test::trimmed;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_console();
    program() = Program{};
    program().version = "9.9.9";
    active_file() = ActiveFile{};
    index_state() = IndexState{};
    settings() = Settings{};
    transfer_state() = TransferState{};
    view_state() = ViewState{};
    report_state() = ReportState{};
    main_loop_state() = MainLoopState{};
    prompt_state() = PromptState{};
    main_menu() = MainMenu{};
    screen_marks() = ScreenMarks{};
    set_main_menu_labels();
  }

  // A file set is named: all eight items are offered.
  void with_file() {
    active_file().base_name = "CUST";
    main_menu().item_count = 8;
  }

  int menu(const std::string& keys, bool return_mode = false) {
    backend = &use_script(keys);
    return run_main_menu(return_mode);
  }

  std::string row(int r) { return trimmed(screen_text(r)); }
  // Columns of row r in the reverse attribute, as "first-last" ranges.
  std::string reverse_cells(int r) {
    std::string out;
    for (int c = 0; c < WINDOW_COLS; ++c) {
      if (screen_attr(r, c) != 0x70) continue;
      int end = c;
      while (end + 1 < WINDOW_COLS && screen_attr(r, end + 1) == 0x70) ++end;
      if (!out.empty()) out += ",";
      out += std::to_string(c) + "-" + std::to_string(end);
      c = end;
    }
    return out;
  }

  HeadlessBackend* backend = nullptr;
};

TEST_F(MenuTest, LabelColumnsFollowTheLabelLengths) {
  const MainMenu& m = main_menu();
  const int expected[8] = {29, 0, 9, 18, 24, 0, 11, 21};
  for (int item = 0; item < 8; ++item) EXPECT_EQ(m.columns[item], expected[item]) << m.labels[item];
  EXPECT_EQ(main_label_column(MENU_QUIT), 18);  // no file: Quit follows Select
  with_file();
  EXPECT_EQ(main_label_column(MENU_QUIT), 29);
}

TEST_F(MenuTest, FirstCallDrawsTheMenuWithSelectAndItsFirstSubItem) {
  program().status_text = "Select or create a file.";
  EXPECT_EQ(menu("<Enter>"), '1');
  EXPECT_EQ(trimmed(screen_text(0, 12, 15)), "   LDGY MENU");
  EXPECT_EQ(reverse_cells(0), "12-26");
  EXPECT_EQ(row(1), "Select or create a file.");
  EXPECT_EQ(row(3), "Create   Select   Quit");
  EXPECT_EQ(reverse_cells(3), "9-14");
  // The box from the label's column, row 4, to column + 14, row 4 + count.
  EXPECT_EQ(screen_char(4, 9), 0xC9);
  EXPECT_EQ(screen_char(4, 23), 0xBB);
  EXPECT_EQ(screen_char(7, 9), 0xC8);
  EXPECT_EQ(screen_char(7, 23), 0xBC);
  EXPECT_EQ(screen_text(5, 10, 13), "File         ");
  EXPECT_EQ(screen_text(6, 10, 13), "Parameters   ");
  EXPECT_EQ(reverse_cells(5), "10-22");
  EXPECT_EQ(row(15), "Select drive, path, and file");
  EXPECT_EQ(program().menu_state, MENU_SELECT);
  EXPECT_EQ(console().cursor_row, 13);
  EXPECT_EQ(console().cursor_col, 36);
}

TEST_F(MenuTest, RightAndLeftWalkTheBarAndSwitchGroups) {
  struct Case {
    bool file;
    int start;
    const char* keys;
    int item;
    const char* bar;
    const char* highlight;
  };
  const Case cases[] = {
      {false, MENU_SELECT, "<Right>", MENU_QUIT, "Create   Select   Quit", "18-21"},
      {false, MENU_SELECT, "<Right><Right>", MENU_CREATE, "Create   Select   Quit", "0-5"},
      {false, MENU_CREATE, "<Left>", MENU_QUIT, "Create   Select   Quit", "18-21"},
      {false, MENU_QUIT, "<Left>", MENU_SELECT, "Create   Select   Quit", "9-14"},
      {false, MENU_CREATE, "<Tab><Tab>", MENU_QUIT, "Create   Select   Quit", "18-21"},
      {true, MENU_VIEW_EDIT, "<Right>", MENU_TRANSFER, "Transfer   Reports   Misc.   Quit", "0-7"},
      {true, MENU_TRANSFER, "<Left>", MENU_VIEW_EDIT, "Create   Select   Add   View/Edit", "24-32"},
      {true, MENU_MISC, "<Right>", MENU_QUIT, "Transfer   Reports   Misc.   Quit", "29-32"},
      {true, MENU_QUIT, "<Right>", MENU_CREATE, "Create   Select   Add   View/Edit", "0-5"},
      {true, MENU_CREATE, "<Left>", MENU_QUIT, "Transfer   Reports   Misc.   Quit", "29-32"},
      {true, MENU_QUIT, "<Left>", MENU_MISC, "Transfer   Reports   Misc.   Quit", "21-25"},
      {true, MENU_SELECT, "<Right><Right><Right><Right>", MENU_REPORTS, "Transfer   Reports   Misc.   Quit",
       "11-17"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.file) with_file();
    select_main_item(c.start);
    // Enter ends the call: on Quit with "0", elsewhere with the sub-item.
    const int key = menu(std::string(c.keys) + "<Enter>");
    EXPECT_EQ(main_menu().current_item, c.item) << c.keys << " from " << c.start;
    EXPECT_EQ(program().menu_state, c.item) << c.keys;
    EXPECT_EQ(key, c.item == MENU_QUIT ? '0' : '1') << c.keys;
    EXPECT_EQ(row(3), c.bar) << c.keys << " from " << c.start;
    EXPECT_EQ(reverse_cells(3), c.highlight) << c.keys << " from " << c.start;
  }
}

TEST_F(MenuTest, MovingTheHighlightErasesTheOldBox) {
  with_file();
  select_main_item(MENU_VIEW_EDIT);
  menu("<Left><Enter>");  // to Add
  // View/Edit's box spanned columns 24 to 38 and rows 4 to 11; Add's box
  // now covers columns 18 to 32 of rows 4 to 7.
  for (int r = 4; r <= 7; ++r) EXPECT_EQ(trimmed(screen_text(r, 33, 7)), "") << "row " << r;
  for (int r = 8; r <= 11; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(screen_char(4, 18), 0xC9);
  EXPECT_EQ(screen_char(7, 32), 0xBC);
  EXPECT_EQ(screen_text(5, 19, 13), "New record   ");
  EXPECT_EQ(reverse_cells(5), "19-31");
}

TEST_F(MenuTest, QuitHasNoSubItemsAndNoBox) {
  select_main_item(MENU_QUIT);
  EXPECT_EQ(menu("<Down><Up><Enter>"), '0');
  EXPECT_EQ(main_menu().current_sub, 0);
  for (int r = 4; r <= 13; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(row(15), "Quit LDGY and return to DOS");
}

TEST_F(MenuTest, SubItemsWrapBothWays) {
  struct Case {
    const char* keys;
    int key;
  };
  with_file();
  const Case cases[] = {
      {"<Up><Enter>", '6'},
      {"<Down><Down><Down><Down><Down><Down><Enter>", '1'},  // past the last back to the first
      {"<Space><Space><Enter>", '3'},
      {"<Up><Up><Down><Enter>", '6'},
  };
  for (const Case& c : cases) {
    main_menu().current_item = MENU_VIEW_EDIT;
    main_menu().current_sub = 1;
    screen_marks().menu_drawn = false;
    EXPECT_EQ(menu(c.keys), c.key) << c.keys;
  }
}

TEST_F(MenuTest, SubItemHelpLineFollowsTheHighlight) {
  with_file();
  select_main_item(MENU_TRANSFER);
  // After Esc no sub-item is highlighted, so Down starts again at the first.
  EXPECT_EQ(menu("<Down><Down><Esc><Enter><Down><Down><Enter>"), '2');
  EXPECT_EQ(row(15), "Add records from an ascii disk file");
  EXPECT_EQ(reverse_cells(6), "1-13");
  EXPECT_EQ(reverse_cells(5), "");
  EXPECT_EQ(reverse_cells(7), "");
}

TEST_F(MenuTest, EscRemovesTheSubItemHighlightThenLeadsToQuit) {
  // The first Esc only drops the sub-item highlight, and Enter with none
  // highlighted does nothing.
  EXPECT_EQ(menu("<Esc><Enter><Esc>"), '0');
  EXPECT_EQ(program().menu_state, MENU_QUIT);
  EXPECT_EQ(main_menu().current_item, MENU_SELECT);  // the highlight stays where it was
  EXPECT_EQ(main_menu().current_sub, 0);
  EXPECT_EQ(reverse_cells(5), "");
  EXPECT_EQ(row(15), "Select a file, or make a parameter file");
}

TEST_F(MenuTest, LettersChooseSubItemsOfTheHighlightedItem) {
  struct Case {
    int item;
    const char* keys;
    int key;
    int sub;
  };
  const Case cases[] = {
      {MENU_VIEW_EDIT, "s", '1', 1},  {MENU_VIEW_EDIT, "T", '2', 2}, {MENU_VIEW_EDIT, "u", '3', 3},
      {MENU_VIEW_EDIT, "C", '5', 5},  {MENU_VIEW_EDIT, "d", '6', 6}, {MENU_MISC, "P", '5', 5},
      {MENU_MISC, "e", '4', 4},       {MENU_SELECT, "p", '2', 2},  // with a file: the Parameters sub-item
      {MENU_CREATE, "O", '3', 3},     {MENU_TRANSFER, "xb", '4', 4},  // "x" begins nothing: ignored
      {MENU_VIEW_EDIT, "q", 'Q', 0},  {MENU_ADD, "Q", 'Q', 0},
  };
  for (const Case& c : cases) {
    SetUp();
    with_file();
    select_main_item(c.item);
    EXPECT_EQ(menu(c.keys), c.key) << c.keys;
    if (c.key == 'Q') {
      EXPECT_EQ(main_menu().current_item, MENU_QUIT) << c.keys;
      EXPECT_EQ(program().menu_state, MENU_QUIT) << c.keys;
      EXPECT_EQ(reverse_cells(3), "29-32") << c.keys;
    } else {
      EXPECT_EQ(main_menu().current_sub, c.sub) << c.keys;
      EXPECT_EQ(reverse_cells(4 + c.sub), std::to_string(main_label_column(c.item) + 1) + "-" +
                                              std::to_string(main_label_column(c.item) + 13))
          << c.keys;
    }
  }
}

TEST_F(MenuTest, SlashAndALetterJumpToAnOfferedItem) {
  EXPECT_EQ(menu("/c<Enter>"), '1');
  EXPECT_EQ(main_menu().current_item, MENU_CREATE);
  // Add is not offered without a file; a digit is no letter.
  EXPECT_EQ(menu("/a/5/q<Enter>"), '0');
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
  EXPECT_EQ(backend->beeps(), 0);
  with_file();
  screen_marks().menu_drawn = false;
  EXPECT_EQ(menu("/R<Enter>"), '1');
  EXPECT_EQ(main_menu().current_item, MENU_REPORTS);
  EXPECT_EQ(row(3), "Transfer   Reports   Misc.   Quit");
}

TEST_F(MenuTest, ReturnModeEndsTheCallWhenTheItemChanges) {
  with_file();
  select_main_item(MENU_MISC);
  EXPECT_EQ(menu("<Right>", true), '0');
  EXPECT_EQ(main_menu().current_item, MENU_QUIT);
  EXPECT_EQ(menu("<Left>", true), '0');
  EXPECT_EQ(main_menu().current_item, MENU_MISC);
  EXPECT_EQ(menu("/v", true), '0');
  EXPECT_EQ(main_menu().current_item, MENU_VIEW_EDIT);
  EXPECT_EQ(program().menu_state, MENU_VIEW_EDIT);
  // Moving within the sub-items and choosing one work as usual.
  EXPECT_EQ(menu("<Down><Enter>", true), '2');
  // "/" with the item already highlighted changes nothing.
  EXPECT_EQ(menu("/v<Enter>", true), '2');
}

TEST_F(MenuTest, LabelsThatDependOnWhatIsHeld) {
  with_file();
  struct Case {
    int item;
    int sub;
    bool table_form;
    const char* design;
    uint16_t report_size;
    const char* label;
  };
  const Case cases[] = {
      {MENU_VIEW_EDIT, 5, false, "", 0, "Clear        "},
      {MENU_VIEW_EDIT, 5, true, "", 0, "Clear *      "},
      {MENU_REPORTS, 4, false, "", 5494, "Clear        "},
      {MENU_REPORTS, 4, false, "Line", 5494, "Clear *      "},
      {MENU_REPORTS, 2, false, "", 5494, "Form  "},
      {MENU_REPORTS, 2, false, "", 0, "----         "},
  };
  for (const Case& c : cases) {
    view_state().table_form_defined = c.table_form;
    std::snprintf(report_state().design_kind, sizeof report_state().design_kind, "%s", c.design);
    settings().report_form_size = c.report_size;
    EXPECT_EQ(set_submenu_labels(c.item), c.item == MENU_VIEW_EDIT ? 7 : 5);
    EXPECT_EQ(main_menu().sub_labels[c.sub], c.label);
  }
  // The narrow label keeps a narrow highlight.
  settings().report_form_size = 5494;
  select_main_item(MENU_REPORTS);
  screen_marks().menu_drawn = false;
  EXPECT_EQ(menu("<Down><Enter>"), '2');
  EXPECT_EQ(reverse_cells(6), "12-17");
  EXPECT_EQ(row(15), "Generate a form report");
}

TEST_F(MenuTest, SubItemsOfferedWithAndWithoutAFile) {
  EXPECT_EQ(set_submenu_labels(MENU_CREATE), 2);
  EXPECT_EQ(set_submenu_labels(MENU_SELECT), 3);
  EXPECT_EQ(set_submenu_labels(MENU_QUIT), 1);
  EXPECT_EQ(menu_help_text(MENU_CREATE, 0), "Create a new file");
  EXPECT_EQ(menu_help_text(MENU_SELECT, 0), "Select a file, or make a parameter file");
  with_file();
  EXPECT_EQ(set_submenu_labels(MENU_CREATE), 4);
  EXPECT_EQ(set_submenu_labels(MENU_SELECT), 6);
  EXPECT_EQ(main_menu().sub_labels[5], "Update Modes ");
  EXPECT_EQ(menu_help_text(MENU_CREATE, 0), "Create a new file, alt index or overlay");
  EXPECT_EQ(menu_help_text(MENU_SELECT, 0), "Select a file, parameters, index,...");
  EXPECT_EQ(menu_help_text(MENU_SELECT, 5), "Select update count");
}

TEST_F(MenuTest, OtherKeysShowTheHintWithABeep) {
  EXPECT_EQ(menu("7<F1><Del><Enter>"), '1');
  EXPECT_EQ(backend->beeps(), 3);
  EXPECT_EQ(row(13), "Select with Arrows, press <Ret>;");
  // Ctrl-D away from Select is just another key.
  select_main_item(MENU_CREATE);
  EXPECT_EQ(menu("<C-d><Enter>"), '1');
  EXPECT_EQ(backend->beeps(), 1);
}

TEST_F(MenuTest, CtrlDOnSelectAndCtrlV) {
  EXPECT_EQ(menu("<C-d>"), 4);
  EXPECT_EQ(menu("<C-v><Enter>"), '1');
  EXPECT_EQ(screen_text(13, 0, 40), "Version: 9.9.9                          ");
  EXPECT_EQ(backend->beeps(), 0);
}

TEST_F(MenuTest, HelpAndParameterScreenAskForARedraw) {
  // The help topic of Select/File is one page; Space returns from it.
  EXPECT_EQ(menu("?<Space>"), '?');
  EXPECT_FALSE(screen_marks().menu_drawn);
  EXPECT_EQ(menu("<A-h><Space>"), '?');
  EXPECT_FALSE(screen_marks().menu_drawn);
  // "P" on Select with no file opens the parameter screen; Esc leaves it.
  EXPECT_EQ(menu("P<Esc>"), '?');
  EXPECT_FALSE(screen_marks().menu_drawn);
  EXPECT_EQ(prompt_state().screen_title, "PARAMETER  FILE");
}

// One pass of the main loop.
class MainLoopTest : public MenuTest {};

TEST_F(MainLoopTest, QuitQuestion) {
  struct Case {
    const char* keys;
    int state;
  };
  const Case cases[] = {
      {"QY", MENU_LEAVE},
      {"Qy", MENU_LEAVE},
      {"<Esc><Esc>Y", MENU_LEAVE},
      {"<Right><Enter>Y", MENU_LEAVE},
      // Any other answer returns to the menu within the same pass.
      {"QNQY", MENU_LEAVE},
      {"Q<Esc>QY", MENU_LEAVE},
      {"Q<Enter>QY", MENU_LEAVE},
  };
  for (const Case& c : cases) {
    SetUp();
    use_script(c.keys);
    run_menu_pass();
    EXPECT_EQ(program().menu_state, c.state) << c.keys;
    EXPECT_EQ(screen_text(15, 0, 24), "Quit Ledgerly (Y/N)? <Y>") << c.keys;
  }
}

TEST_F(MainLoopTest, QuitAnsweredNoClearsTheMessageLine) {
  // With a file the highlight stays on Select, so nothing rewrites the
  // message line before the menu waits again.
  with_file();
  use_script("<Esc><Esc><snap>N<snap>QY");
  run_menu_pass();
  const HeadlessBackend& b = static_cast<HeadlessBackend&>(console_backend());
  ASSERT_EQ(b.snapshots().size(), 2u);
  EXPECT_EQ(trimmed(snapshot_row(b.snapshots()[0], 15)), "Quit Ledgerly (Y/N)? <N>");
  EXPECT_EQ(trimmed(snapshot_row(b.snapshots()[1], 15)), "");
}

TEST_F(MainLoopTest, StatusLineAndItemCount) {
  use_script("QY");
  run_menu_pass();
  EXPECT_EQ(row(1), "Select or create a file.");
  EXPECT_EQ(main_menu().item_count, 3);

  SetUp();
  active_file().base_name = "CUST";
  active_file().record_count = 12;
  index_state().key_count = 11;
  use_script("QY");
  run_menu_pass();
  EXPECT_EQ(row(1), "Records (File/Index): 12/11.");
  EXPECT_EQ(main_menu().item_count, 8);
  EXPECT_EQ(trimmed(screen_text(0, 0, 8)), "CUST");
}

TEST_F(MainLoopTest, NoFileSelectedHighlightsSelect) {
  main_menu().current_item = MENU_CREATE;
  // Enter chooses Select's "File"; Esc at its path question ends the command
  // and the pass.
  use_script("<Enter><Esc>");
  run_menu_pass();
  EXPECT_EQ(program().menu_state, MENU_SELECT);
}

TEST_F(MainLoopTest, CommandsThatNeedTheRecordFileDoNotRunWithoutIt) {
  with_file();
  // The record file cannot be opened: its error waits for a key, no command
  // runs and the pass ends.
  use_script("/a<Enter><Enter>");
  run_menu_pass();
  EXPECT_EQ(program().menu_state, MENU_QUIT);
  EXPECT_FALSE(main_loop_state().return_flag);
}

TEST_F(MainLoopTest, MiscReturnsToTheMenuInReturnMode) {
  with_file();
  // Misc. runs (RAM usage, ended by a key), the menu comes back in return
  // mode, and moving to another item ends the pass.
  use_script("/m<Enter> <Left>");
  run_menu_pass();
  EXPECT_TRUE(main_loop_state().return_flag);
  EXPECT_TRUE(main_loop_state().repeat_flag);
  EXPECT_EQ(main_menu().current_item, MENU_REPORTS);
  // In return mode Esc ends the pass without the quit question.
  SetUp();
  with_file();
  use_script("/m<Enter> <Esc><Esc>");
  run_menu_pass();
  EXPECT_EQ(program().menu_state, MENU_QUIT);
}

TEST_F(MainLoopTest, PassResetsPerCommandValues) {
  transfer_state().output_mode = 2;
  report_state().output_device = 5;
  report_state().sum_count = 3;
  report_state().avg_std = true;
  std::snprintf(report_state().design_kind, sizeof report_state().design_kind, "Form");
  index_state().index_touched = true;
  main_loop_state().add_counter = 7;
  use_script("QY");
  run_menu_pass();
  EXPECT_EQ(transfer_state().output_mode, 0);
  EXPECT_EQ(report_state().output_device, 0);
  EXPECT_EQ(report_state().sum_count, 0);
  EXPECT_FALSE(report_state().avg_std);
  EXPECT_EQ(report_state().design_kind[0], 0);
  EXPECT_FALSE(index_state().index_touched);
  EXPECT_EQ(main_loop_state().add_counter, 0);
}

TEST_F(MainLoopTest, AddLoopBatchesAndHeaderUpdates) {
  struct Case {
    int index_count;
    int header_count;
    int records;
    std::vector<int> updates_after;  // records after which the header update is due
    size_t left_in_batch;
  };
  const Case cases[] = {
      // Two batches of 5, each followed at once by a header update; 2 left.
      {5, 20, 12, {5, 10}, 2},
      {1, 20, 45, {20, 40}, 0},    // each record into the index at once
      {0, 3, 7, {3, 6}, 0},        // no index update while adding
      {99, 20, 25, {20}, 25},      // the header update comes before the batch is full
      {2, 1, 3, {1, 2, 3}, 1},
      {1, 0, 2, {1, 2}, 0},        // a header count of 0 counts as 1
      {150, 500, 120, {100}, 20},  // the batch never grows past 100
  };
  for (const Case& c : cases) {
    main_loop_state() = MainLoopState{};
    settings().index_update_count = c.index_count;
    settings().header_update_count = c.header_count;
    std::vector<int> updates;
    for (int r = 1; r <= c.records; ++r) {
      if (count_added_record(static_cast<unsigned>(r))) {
        updates.push_back(r);
        main_loop_state().add_counter = 0;  // the loop re-enters Add with the counter at 0
      }
    }
    EXPECT_EQ(updates, c.updates_after) << c.index_count << "/" << c.header_count;
    EXPECT_EQ(main_loop_state().batch.size(), c.left_in_batch) << c.index_count << "/" << c.header_count;
    run_bookkeeping();  // the user stopped: the rest is merged
    EXPECT_TRUE(main_loop_state().batch.empty());
  }
}

TEST_F(MainLoopTest, BookkeepingClearsItsFlags) {
  program().operation_code = 31;
  index_state().index_touched = true;
  active_file().reload = true;
  active_file().undelete_count = 2;
  run_bookkeeping();
  EXPECT_EQ(program().operation_code, 0);
  EXPECT_FALSE(index_state().index_touched);
  EXPECT_FALSE(active_file().reload);
  EXPECT_EQ(active_file().undelete_count, 0);

  // With deleted records not reused the chain is left alone.
  active_file().deleted_not_filled = true;
  active_file().undelete_count = 2;
  run_bookkeeping();
  EXPECT_EQ(active_file().undelete_count, 2);
}

// The Select command's parts that need no record store.
class SelectTest : public MenuTest {
 protected:
  // The message line and prompt line of each snapshot taken.
  std::vector<std::string> lines(int r) {
    std::vector<std::string> out;
    for (const std::string& s : backend->snapshots()) out.push_back(trimmed(snapshot_row(s, r)));
    return out;
  }
  void select(const std::string& keys, int key) {
    backend = &use_script(keys);
    run_select_menu(key);
  }
};

TEST_F(SelectTest, UpdateModes) {
  struct Case {
    int index_before;
    const char* keys;
    int index_after;
    int header_after;
    int beeps;
  };
  const Case cases[] = {
      {1, "5<Enter>7<Enter>", 5, 20, 0},   // deferred: the header count is not asked
      {1, "1<Enter>30<Enter>", 1, 30, 0},
      {5, "0<Enter>7<Enter>", 0, 20, 0},
      {1, "100<Enter>-1<Enter>5-<Enter>-<Enter><Enter><Enter>", 1, 20, 4},
      {7, "<Esc>", 7, 20, 0},              // Esc keeps the value; still deferred
      {1, "<Esc>0<Enter>100<Enter>99<Enter>", 1, 99, 2},
      {3, "<BS>1<BS>1<Enter><Enter>", 1, 20, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    settings().index_update_count = c.index_before;
    select(c.keys, '5');
    EXPECT_EQ(settings().index_update_count, c.index_after) << c.keys;
    EXPECT_EQ(settings().deferred_index_update, c.index_after != 1) << c.keys;
    EXPECT_EQ(settings().header_update_count, c.header_after) << c.keys;
    EXPECT_EQ(backend->beeps(), c.beeps) << c.keys;
    EXPECT_EQ(row(1), "") << c.keys;
    EXPECT_EQ(row(15), "") << c.keys;
  }
}

TEST_F(SelectTest, UpdateModesMessages) {
  settings().index_update_count = 5;
  select("<snap>1<Enter><snap>2<Enter>", '5');
  EXPECT_EQ(lines(15), (std::vector<std::string>{"Update index every 5 records.",
                                                 "Update file header every 20 records."}));
  EXPECT_EQ(lines(1), (std::vector<std::string>{"Index update mode (0 - 99):", "New file update mode (1-99):"}));
  EXPECT_EQ(settings().header_update_count, 2);

  SetUp();
  settings().header_update_count = 1;
  select("<snap><Enter><snap><Enter>", '5');
  EXPECT_EQ(lines(15), (std::vector<std::string>{"Update index every 1 record.", "Update file header every 1 record."}));
}

TEST_F(SelectTest, DebugToggle) {
  select("<snap><Enter>", 4);
  EXPECT_TRUE(program().debug_mode);
  select("<snap>x<Space>", 4);  // a letter does not end the message
  EXPECT_FALSE(program().debug_mode);
  select("<snap><Esc>", 4);
  EXPECT_TRUE(program().debug_mode);
  EXPECT_EQ(lines(15), (std::vector<std::string>{"Debug ON :"}));
}

TEST_F(SelectTest, EveryKeyResetsTheCommandValues) {
  // File asks for a path (Esc ends it); Screen and Index wait on "Select a
  // file first"; an unknown key runs nothing.
  const struct {
    int key;
    const char* keys;
  } cases[] = {{'1', "<Esc>"}, {'3', "<Enter>"}, {'4', "<Enter>"}, {'9', ""}};
  for (const auto& c : cases) {
    transfer_state().output_mode = 1;
    view_state().table_form_defined = true;
    screen_marks().menu_drawn = true;
    select(c.keys, c.key);
    EXPECT_EQ(transfer_state().output_mode, 0);
    EXPECT_FALSE(view_state().table_form_defined);
    EXPECT_FALSE(screen_marks().menu_drawn);
  }
}

}  // namespace
}  // namespace ldg
