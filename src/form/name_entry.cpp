/*
 * Gets a base name from the user, either by moving a highlight over a listing or by typing. The
 * listing lives in the shared name_list buffer, which must be filled beforehand; when it is empty,
 * the typed prompt comes up at once. Esc in the listing empties the buffer and leads on to typing,
 * while Esc at the prompt gives no name. Both ways yield upper-case letters, digits and
 * underscores.
 */
#include "form/name_entry.h"

#include <cctype>
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "core/settings.h"

namespace ldg {
namespace {

bool is_name_char(unsigned char c) { return std::isalnum(c) != 0 || c == '_'; }

uint8_t slot_byte(int index, int offset) {
  return work_buffers().name_list.get(static_cast<size_t>(index) * NAME_SLOT_BYTES + static_cast<size_t>(offset));
}

// Draws the name of slot `index` where the listing put it, highlighted or not.
void draw_listed_name(int index, bool highlighted) {
  // Three names share a row, 12 columns apart: index 7 goes to the third row, column 12.
  set_cursor(WORK_TOP_ROW + index / 3, 12 * (index % 3));
  if (highlighted) use_reverse_attribute();
  for (int k = 0; k < static_cast<int>(BASE_NAME_MAX); ++k) {
    const uint8_t c = slot_byte(index, k);
    put_char(c == 0 ? ' ' : c);
  }
  use_normal_attribute();
  // The visible cursor stays on the first letter of the name.
}

}  // namespace

int listed_name_count() {
  int count = 0;
  while (count < NAME_SLOTS) {
    const uint8_t first = slot_byte(count, 0);
    // The first empty or blank slot ends the list, so names after a gap are not counted.
    if (first == 0 || first == ' ') break;
    ++count;
  }
  return count;
}

void clear_name_list() { work_buffers().name_list.clear(); }

int pick_listed_name() {
  const int count = listed_name_count();
  if (count == 0) return -1;
  clear_message_line();
  if (count > 1) put_text("[Tab SP -> <-]  Ret=sel  ESC=type");
  int chosen = 0;
  draw_listed_name(chosen, true);
  for (;;) {
    const int key = get_key();
    const bool extended = console().extended_key;
    int next = chosen;
    if (!extended && key == KEY_ENTER_CODE) return chosen;
    if (!extended && key == KEY_ESC_CODE) {
      draw_listed_name(chosen, false);
      clear_message_line();
      clear_name_list();
      return -1;
    }
    if ((!extended && (key == KEY_TAB_CODE || key == ' ')) || (extended && key == SCAN_RIGHT)) {
      // Tab, Space, Left and Right wrap round the ends; Up and Down do not.
      next = chosen + 1 < count ? chosen + 1 : 0;
    } else if (extended && key == SCAN_LEFT) {
      next = chosen > 0 ? chosen - 1 : count - 1;
    } else if (extended && key == SCAN_UP) {
      if (chosen >= 3) next = chosen - 3;
    } else if (extended && key == SCAN_DOWN) {
      // With 7 names, Down from index 5 would give 8, so the highlight stays put.
      if (chosen + 3 < count) next = chosen + 3;
    } else {
      beep();
      continue;
    }
    if (next != chosen) {
      draw_listed_name(chosen, false);
      chosen = next;
      draw_listed_name(chosen, true);
    }
  }
}

int enter_file_name(std::string& name) {
  name.clear();
  while (listed_name_count() > 0) {
    const int index = pick_listed_name();
    if (index < 0) break;
    // Base names are kept in upper case whatever spelling the listing had.
    for (int k = 0; k < static_cast<int>(BASE_NAME_MAX); ++k) {
      const uint8_t c = slot_byte(index, k);
      // The blank padding ends the name here, as does any other character outside the set: "AB-C"
      // gives "AB".
      if (!is_name_char(c)) break;
      name.push_back(static_cast<char>(std::toupper(c)));
    }
    clear_message_line();
    return static_cast<int>(name.size());
  }
  for (;;) {
    clear_prompt_line();
    put_text("Enter name:[        ]");
    set_cursor(PROMPT_ROW, 12);
    char typed[BASE_NAME_MAX + 1] = {};
    const int length = input_text(typed, static_cast<int>(BASE_NAME_MAX), true);
    // An empty entry also returns 0 further down, so callers cannot tell it from Esc.
    if (prompt_state().input_cancelled) return 0;
    bool good = true;
    for (int k = 0; k < length; ++k)
      if (!is_name_char(static_cast<unsigned char>(typed[k]))) good = false;
    if (!good) {
      put_text_at(PROMPT_ROW, 24, "lts/nums");
      beep();
      wait_message_key();
      continue;
    }
    for (int k = 0; k < length; ++k) name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(typed[k]))));
    return length;
  }
}

int enter_file_name(char (&name)[BASE_NAME_MAX + 1]) {
  std::string text;
  const int length = enter_file_name(text);
  // Zeroing all 9 bytes first supplies the terminating NUL, since at most 8 are copied.
  std::memset(name, 0, sizeof name);
  std::memcpy(name, text.data(), text.size() < BASE_NAME_MAX ? text.size() : BASE_NAME_MAX);
  return length;
}

}  // namespace ldg
