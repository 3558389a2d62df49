/*
 * Keeps one index state, built on first call, shared by reference.
 */
#include "core/index_state.h"

namespace ldg {

IndexState& index_state() {
  static IndexState state;
  return state;
}

}  // namespace ldg
