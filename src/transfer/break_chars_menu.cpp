// "SET BREAK CHARS" and the summary line that asks to accept the break
// characters before a transfer.
#include <cctype>
#include <string>

#include "console/prompts.h"
#include "console/screen.h"
#include "form/form_state.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_state.h"

namespace ldg {
namespace {

constexpr int MENU_COLUMN = 8;
constexpr int SELECTION_ROW = 13;

// The number printed is the array index plus one, so the order of the items, the digits and first
// letters in item_for_key and the cases in edit_break_chars must change together.
void draw_menu() {
  const BreakChars& c = break_chars();
  const bool lf_only = c.lf_only != 0;
  const std::string items[6] = {
      "Field break  {" + shown_break_char(BreakKind::field_break, c.field_break, lf_only) + "}",
      "Delimiter    {" + shown_break_char(BreakKind::delimiter, c.delimiter, lf_only) + "}",
      "Record break {" + shown_break_char(BreakKind::record_break, c.record_break, lf_only) + "}",
      "Set defaults",
      "NULL breaks",
      "CRLF <-> LF",
  };
  draw_screen_header();
  for (int i = 0; i < 6; ++i) {
    const std::string line = std::to_string(i + 1) + ". " + items[i];
    put_text_at(4 + i, MENU_COLUMN, line.c_str());
  }
  put_text_at(10, MENU_COLUMN, "0. Exit");
}

// The item a key selects: 0-6, or -1 for none. Letters pick the item whose
// text begins with them.
int item_for_key(int key) {
  if (key >= '0' && key <= '6') return key - '0';
  switch (key) {
    case 'F': return 1;
    case 'D': return 2;
    case 'R': return 3;
    case 'S': return 4;
    case 'N': return 5;
    case 'C': return 6;
    case 'E': return 0;
    default: return -1;
  }
}

// One key for a break character. Return keeps the value; "0" is none; "1"
// (when offered) a line break; an extended key is not a character and is
// refused with a bell; any other key is that character.
uint8_t ask_break_char(const char* prompt, uint8_t current, bool offers_line_break) {
  clear_prompt_line();
  put_text(prompt);
  // The cursor goes where the prompt ended, so it stays put when a refused key makes the loop ask
  // again.
  set_cursor(PROMPT_ROW, console().out_col);
  for (;;) {
    const int key = get_key();
    if (console().extended_key) {
      beep();
      continue;
    }
    if (key == KEY_ENTER_CODE) return current;
    if (key == '0') return 0;
    if (key == '1' && offers_line_break) return LF;
    // A "1" that was not offered lands here too: at the delimiter prompt it becomes the character
    // '1', not a line break.
    return static_cast<uint8_t>(key);
  }
}

}  // namespace

// Changes go straight into the shared break_chars(), so each redraw of the menu shows the values
// now in force.
void edit_break_chars() {
  PromptState& prompts = prompt_state();
  const std::string title = prompts.screen_title;
  prompts.screen_title = "SET BREAK CHARS";
  BreakChars& c = break_chars();
  for (;;) {
    draw_menu();
    int item = -1;
    set_cursor(SELECTION_ROW, 0);
    clear_to_eol();
    put_text("Selection:");
    while (item < 0) {
      set_cursor(SELECTION_ROW, 10);
      int key = get_key();
      const bool extended = console().extended_key;
      if (!extended && key == KEY_ESC_CODE) return;
      if (!extended) key = std::toupper(key);
      // The code of an extended key could equal that of a digit or letter, so it never reaches
      // item_for_key.
      item = extended ? -1 : item_for_key(key);
      if (item < 0) beep();
    }
    set_cursor(SELECTION_ROW, 10);
    put_char('0' + item);
    switch (item) {
      case 1:
        c.field_break = ask_break_char("Fld brk (0=NULL 1=CRLF else=key):", c.field_break, true);
        break;
      case 2:
        c.delimiter = ask_break_char("Delimiter (0=NULL  else=key): ", c.delimiter, false);
        break;
      case 3:
        c.record_break = ask_break_char("Rec break (0=NULL 1=CRLF else=key):", c.record_break, true);
        break;
      case 4:
        // With these, a text field AB followed by a numeric field 12 is exported as "AB",12, and
        // then the record break; the last field gets its comma too. The lf_only setting stays as
        // it was.
        c.record_break = LF;
        c.field_break = ',';
        c.delimiter = '"';
        break;
      case 5:
        // Without breaks the items have fixed length: AB in a field of length 5 goes out as AB and
        // three NULs, and import counts bytes instead of looking for breaks.
        c.field_break = c.delimiter = c.record_break = 0;
        break;
      case 6:
        // This decides whether export puts a CR before an LF break; reading an item does not
        // consult it.
        c.lf_only = c.lf_only == 0 ? 1 : 0;
        break;
      // Only item 0 gets here. An illegal combination keeps its values, and the break leaves just
      // the switch, so the menu is drawn again.
      default:
        if (!break_chars_legal(c)) {
          show_message("Illegal combination.  Press Space");
          beep();
          get_key();
          break;
        }
        prompts.screen_title = title;
        return;
    }
  }
}

// Nothing is returned: the caller finds the outcome in break_chars(). After an edit the summary is
// not asked again.
void confirm_break_chars() {
  const BreakChars& c = break_chars();
  const bool lf_only = c.lf_only != 0;
  const std::string line = "FD{" + shown_break_char(BreakKind::delimiter, c.delimiter, lf_only) + "} FB {" +
                           shown_break_char(BreakKind::field_break, c.field_break, lf_only) + "} RB{" +
                           shown_break_char(BreakKind::record_break, c.record_break, lf_only) +
                           "}  OK? (Y/N)<Y>";
  clear_prompt_line();
  put_text(line.c_str());
  const int answer = ask_yes_no();
  if (answer == 'N' || answer == KEY_ESC_CODE) edit_break_chars();
  clear_prompt_line();
}

}  // namespace ldg
