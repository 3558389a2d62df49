// The help viewer: the topic of the help file "ldgy95.hlp" that belongs to
// the highlighted menu entry, shown page by page in a box.
//
// The file is read byte by byte. A topic starts with "#", the digit of the
// menu state and the digit of the sub-item, and the line end; its text runs
// to "|" (or the end of the file). "~" in the text starts a new page; the
// line end after it is not shown. Text outside topics is ignored
// (docs/help-file.md).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace ldg {

constexpr const char* HELP_FILE_NAME = "ldgy95.hlp";
constexpr int HELP_DIR_INPUT_MAX = 58;
// Characters of one topic that are kept; the rest of a longer topic is not
// shown.
constexpr size_t HELP_TOPIC_MAX = 16384;
constexpr int HELP_LAST_TEXT_ROW = 12;  // text rows 1 .. 12 inside the box

// The help file in a directory: the directory, a backslash unless it ends
// with one, and the file name.
std::string help_file_path(const std::string& directory);

// Reads `file` from where it stands up to the topic of the menu state and
// sub-item (each 0 to 9) and gives its text: NUL bytes left out, at most
// HELP_TOPIC_MAX characters. False when the file holds no such topic.
bool read_help_topic(std::FILE* file, int menu_state, int sub_item, std::string& text);

// Clears the screen, draws the box from (0, 0) to (13, 39) with "Help" in its
// top edge and puts the cursor at row 1, column 1.
void draw_help_page();

// Shows a topic's text page by page. True when it was shown to its end,
// false when the user left it with Esc.
bool show_help_text(const std::string& text);

// The help viewer for a menu state and sub-item. The file is looked for in
// `help_dir`, then among the files the program was installed or built with;
// when neither has it the user is asked for its directory, which then
// replaces `help_dir`.
void show_help(std::string& help_dir, int menu_state, int sub_item);

}  // namespace ldg
