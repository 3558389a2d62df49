/*
 * Hands out one shared set of outlets, empty at first.
 */
#include "view/selection_outlets.h"

namespace ldg {

SelectionOutlets& selection_outlets() {
  static SelectionOutlets outlets;
  return outlets;
}

}  // namespace ldg
