/*
 * Every caller shares one ScreenMarks, whose menu_drawn starts out false.
 */
#include "core/screen_marks.h"

namespace ldg {

ScreenMarks& screen_marks() {
  static ScreenMarks marks;
  return marks;
}

}  // namespace ldg
