/*
 * Builds the one shared Program on first call, whatever the static initialization order.
 */
#include "core/program.h"

namespace ldg {

Program& program() {
  static Program state;
  return state;
}

}  // namespace ldg
