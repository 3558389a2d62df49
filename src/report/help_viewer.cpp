/*
 * Finds one help topic in the help file and pages it through a box on the screen. show_help opens
 * the file, read_help_topic copies the topic into a string, and show_help_text draws that string
 * one character at a time. The file is closed before anything is drawn, so paging works on the
 * copy alone. Position on the page is kept in the shared console state, whose cursor row decides
 * when a page is full.
 */
#include "report/help_viewer.h"

#include "console/prompts.h"
#include "console/screen.h"
#include "platform/host.h"

namespace ldg {
namespace {

constexpr int HELP_BOX_RIGHT = 39;
constexpr int HELP_BOX_BOTTOM = 13;
constexpr int HELP_WRAP_COLUMN = 38;

bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// The line end after a topic mark or a page break: CR LF as the file is
// written, or a lone LF or CR from an editor that wrote it otherwise.
// Anything else stays in the text.
void skip_line_end(std::FILE* file) {
  int c = std::fgetc(file);
  if (c == '\r') {
    c = std::fgetc(file);
    if (c != '\n' && c != EOF) std::ungetc(c, file);
  } else if (c != '\n' && c != EOF) {
    std::ungetc(c, file);
  }
}

// Returns the index of the first character after the line end, or i unchanged if there is none; i
// may equal text.size(), as when "~" ends the topic.
size_t skip_line_end(const std::string& text, size_t i) {
  if (i < text.size() && text[i] == '\r') {
    ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  } else if (i < text.size() && text[i] == '\n') {
    ++i;
  }
  return i;
}

// "<Space> for more, or <Esc>:" with the cursor left where the text
// stopped; false for Esc.
bool ask_for_more() {
  const int row = console().out_row;
  const int column = console().out_col;
  clear_message_line();
  put_text("<Space> for more, or <Esc>:");
  set_cursor(row, column);
  const int key = get_key();
  // Any key but Esc continues, not just Space; an extended key with the same code as Esc does not
  // count as Esc.
  return !(key == KEY_ESC_CODE && !console().extended_key);
}

std::FILE* open_help_file(const std::string& directory) {
  return host().open_text(help_file_path(directory), "rb");
}

}  // namespace

std::string help_file_path(const std::string& directory) {
  std::string path = directory;
  // An empty directory gives "\ldgy95.hlp", and "C:" gives "C:\ldgy95.hlp".
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + HELP_FILE_NAME;
}

bool read_help_topic(std::FILE* file, int menu_state, int sub_item, std::string& text) {
  text.clear();
  if (file == nullptr || menu_state < 0 || menu_state > 9 || sub_item < 0 || sub_item > 9) return false;
  const int want_state = '0' + menu_state;
  const int want_sub = '0' + sub_item;
  // The last two characters read, to spot "#" and the two digits wherever
  // they stand.
  int before_last = EOF;
  int last = EOF;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    // For state 2 and sub-item 3 this matches on the "3" of "#23", when before_last is "#" and
    // last is "2".
    if (before_last == '#' && last == want_state && c == want_sub) break;
    before_last = last;
    last = c;
  }
  skip_line_end(file);
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF || c == '|') break;
    if (c == 0) continue;
    if (text.size() < HELP_TOPIC_MAX) text.push_back(static_cast<char>(c));
    else break;
  }
  return true;
}

void draw_help_page() {
  use_normal_attribute();
  clear_rows_from(0);
  draw_box(0, 0, HELP_BOX_RIGHT, HELP_BOX_BOTTOM, 1);
  put_text_at(0, 18, "Help");
  set_cursor(1, 1);
}

bool show_help_text(const std::string& text) {
  ConsoleState& con = console();
  const int saved_wrap = con.wrap_column;
  con.wrap_column = HELP_WRAP_COLUMN;  // the text stays inside the box
  draw_help_page();
  bool to_end = true;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '~') {
      if (!ask_for_more()) {
        to_end = false;
        break;
      }
      draw_help_page();
      i = skip_line_end(text, i + 1);
      continue;
    }
    // Row 13 is the box's bottom edge, so the page must turn before c is drawn there. Line ends
    // are let through, so a topic ending in one after row 12 does not ask for an empty page. c is
    // not consumed here and becomes the new page's first character.
    if (con.out_row > HELP_LAST_TEXT_ROW && !is_line_end(c) ) {
      if (!ask_for_more()) {
        to_end = false;
        break;
      }
      draw_help_page();
    }
    put_char_wrapped(c);
    // Column 0 holds the box's left edge.
    if (con.out_col == 0) set_cursor(con.out_row, 1);
    ++i;
  }
  // Both Esc exits break out of the loop rather than return, so the caller's wrap column is
  // restored on them too.
  con.wrap_column = saved_wrap;
  return to_end;
}

void show_help(std::string& help_dir, int menu_state, int sub_item) {
  std::FILE* file = open_help_file(help_dir);
  if (file == nullptr) file = host().open_program_data(HELP_FILE_NAME);
  while (file == nullptr) {
    clear_message_line();
    put_text("Help file not found. Enter path:");
    char typed[HELP_DIR_INPUT_MAX + 1] = {};
    if (input_text(typed, HELP_DIR_INPUT_MAX, true) == 0) {
      clear_message_line();
      return;
    }
    // The caller's directory changes even if the next open fails; only an empty answer leaves it
    // as it was.
    help_dir = typed;
    file = open_help_file(help_dir);
  }
  std::string text;
  const bool found = read_help_topic(file, menu_state, sub_item, text);
  std::fclose(file);
  if (!found) return;
  if (!show_help_text(text)) return;
  clear_message_line();
  put_text("<Space> to return");
  wait_message_key();
}

}  // namespace ldg
