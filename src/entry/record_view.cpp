// Placeholder until the record form view lands: shows nothing and stops.
#include "entry/record_view.h"

namespace ldg {

RecordViewState& record_view_state() {
  static RecordViewState state;
  return state;
}

int show_record_form(int, uint8_t*) { return 0; }

int apply_batch_change(int, uint8_t*) { return 0; }

}  // namespace ldg
