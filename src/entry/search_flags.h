// What the record form needs to know about the search that is handing it
// records. The search (view/search.h) sets it; the form reads it.
#pragma once

namespace ldg {

struct SearchFlags {
  // Set while the index is being walked: deleting all selected records must
  // then leave the index alone (its entries must not vanish under the
  // walk), as if "Update index (Y/N)? <N>" had been answered N; the
  // search counts the missed updates and reports them at its end.
  bool index_search_running = false;
};

SearchFlags& search_flags();

}  // namespace ldg
