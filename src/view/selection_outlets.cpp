// Stand-ins until the table view, transfer and reports arrive; each of
// those removes its definition from here when it brings the real one.
#include "view/selection_outlets.h"

namespace ldg {

bool export_record(unsigned, const uint8_t*) { return true; }

void print_search_statistics() {}

}  // namespace ldg
