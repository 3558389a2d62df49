// The password question the main loop asks before any command runs on a
// file that has a password.
#include <cstring>

#include "console/prompts.h"
#include "console/screen.h"
#include "store/active_file.h"
#include "store/password.h"
#include "store/password_prompt.h"

namespace ldg {
namespace {

constexpr int PASSWORD_TRIES = 3;
constexpr int BOX_LEFT = 4;
constexpr int BOX_TOP = 10;
constexpr int BOX_RIGHT = 36;
constexpr int BOX_BOTTOM = 12;
constexpr int DOUBLE_LINES = 2;

// One try: the box and the question; the answer is not shown.
bool password_try(const std::string& password) {
  set_cursor(BOX_TOP + 1, 0);
  clear_to_eol();
  draw_box(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, DOUBLE_LINES);
  put_text_at(BOX_TOP + 1, BOX_LEFT + 2, "Enter password: ");
  char answer[PASSWORD_MAX + 1] = {};
  const int length = input_text(answer, static_cast<int>(PASSWORD_MAX), false);
  if (length == 0) return false;  // empty or Esc: the try is used up
  // Letter case counts.
  if (password == answer) return true;
  beep();
  return false;
}

}  // namespace

bool ask_password() {
  ActiveFile& file = active_file();
  if (file.base_name.empty() || file.password.empty()) return true;
  if (file.password_given) return true;
  for (int attempt = 0; attempt < PASSWORD_TRIES && !file.password_given; ++attempt)
    if (password_try(file.password)) file.password_given = true;
  if (file.password_given) return true;
  // Deselected: nothing of the file may be used without its password.
  file.index_name.clear();
  file.screen_name.clear();
  file.base_name.clear();
  file.record_count = 0;
  return false;
}

}  // namespace ldg
