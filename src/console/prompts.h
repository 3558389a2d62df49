// The screen frame and the small dialogues every command shares: header,
// prompt and message lines, Y/N answers, text and number input, the second
// Esc, the error line with its place codes, and the designer cursor. The
// console knows nothing of file sets: what the header shows is passed in.
#pragma once

#include <string>

namespace ldg {

// Rows of the frame.
constexpr int HEADER_ROW = 0;
constexpr int PROMPT_ROW = 1;
constexpr int WORK_TOP_ROW = 3;
constexpr int WORK_BOTTOM_ROW = 13;
constexpr int MESSAGE_ROW = 15;

struct PromptState {
  std::string screen_title;     // at most 16 characters, shown in the header
  bool input_cancelled = false; // the last input_text / input_number ended with Esc
  int tab_width = 8;            // pick_screen_position's Tab
  int designer_row = 3;         // pick_screen_position's cursor, kept between calls
  int designer_col = 0;
};

PromptState& prompt_state();

// What row 0 shows besides the screen title: the caller gathers it from the
// file set (form/form_state.h has the header of the active set).
struct ScreenHeader {
  std::string file_name;           // shown in 8 columns from column 0
  bool index_not_current = false;  // "*" at column 10
  bool show_page_field = false;    // "Pg%-2d Fd%-3d" at column 28
  int page = 0;
  int field = 0;
};

// Clears the screen and draws row 0 from the values given, the screen title
// and the two separator lines.
void draw_screen_header(const ScreenHeader& header);
void show_page_field(int page, int field);
void clear_prompt_line();
void clear_message_line();
void wait_message_key();
// Returns 'Y', 'N', 13 (Enter) or 27 (Esc).
int ask_yes_no();
// The buffer must hold max_length + 1 bytes. Returns the length, 0 after Esc.
// The echo keeps to the row it starts on, up to the window's edge; a longer
// answer scrolls within that room.
int input_text(char* buffer, int max_length, bool echo);
// input_text whose echo may use only `cells` cells from where it starts
// (a bracketed field with a label after it).
int input_text_within(char* buffer, int max_length, bool echo, int cells);
int input_number(char* buffer, int max_length, bool echo);
bool confirm_escape();
// Shows "ERROR [message:menu_state-code]"; messages beginning with a blank
// only in debug mode. Always returns false.
bool show_error(int place_code, const char* message);
void beep();
void park_cursor();
int pick_screen_position(bool space_moves_right, int row_offset, int stop_limit, int rightmost_column);

// Writes a text at a row and column (output position moved there).
void put_text_at(int row, int column, const char* text);
// Clears the message line and writes a text there.
void show_message(const char* text);
// Messages of the prompt line: the text alone; the text, then a key to go
// on; the text as a Y/N question (ask_yes_no's answer).
void prompt_text(const char* text);
void prompt_notice(const char* text);
int prompt_question(const char* text);

}  // namespace ldg
