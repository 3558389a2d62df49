/*
 * One file-wide bit mask records which scratch buffers are out. The constructor takes only bits
 * still free and marks those buffers' contents invalid; give_back clears the same bits, then
 * reloads or leaves that for later.
 */
#include "index/scratch_lease.h"

#include "core/index_state.h"
#include "index/index_file.h"
#include "store/active_file.h"
#include "store/record_access.h"

namespace ldg {
namespace {

int leased = 0;

}  // namespace

ScratchLease::ScratchLease(int buffers) {
  taken_ = buffers & (SCRATCH_FILE_RAM | SCRATCH_INDEX_RAM) & ~leased;
  leased |= taken_;
  if ((taken_ & SCRATCH_FILE_RAM) != 0) {
    ActiveFile& file = active_file();
    // First above last makes the range empty.
    file.window_first = 1;
    file.window_last = 0;
  }
  if ((taken_ & SCRATCH_INDEX_RAM) != 0) index_state().loaded = false;
}

ScratchLease::~ScratchLease() { give_back(false); }

void ScratchLease::release() { give_back(true); }

void ScratchLease::give_back(bool reload) {
  const int taken = taken_;
  // Zeroed first, so the destructor after release() gives nothing back twice.
  taken_ = 0;
  leased &= ~taken;
  if (taken == 0) return;
  ActiveFile& file = active_file();
  if ((taken & SCRATCH_INDEX_RAM) != 0) {
    if (!reload)
      file.reload = true;
    else if (!file.index_name.empty())
      load_index();
  }
  // A window left empty fills itself at the next read.
  if ((taken & SCRATCH_FILE_RAM) != 0 && reload && file.record_count >= 1) read_record(1, true);
}

int scratch_leased() { return leased; }

}  // namespace ldg
