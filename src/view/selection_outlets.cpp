#include "view/selection_outlets.h"

namespace ldg {

// Stand-in until the table view arrives: nothing is shown, so nothing
// stops the collection, and the list starts again.
int show_table(int, int, int) { return 1; }

SelectionOutlets& selection_outlets() {
  static SelectionOutlets outlets;
  return outlets;
}

}  // namespace ldg
