// Borrowing index RAM and file RAM as scratch space. The bulk index build,
// the table sort and packing need more room than any buffer of their own;
// they take the two big windows instead, under a lease:
//
//   ScratchLease lease(SCRATCH_FILE_RAM);   // or SCRATCH_INDEX_RAM, or both
//   ... use work_buffers().file_ram freely ...
//   lease.release();                        // the window is read again
//
// While a lease holds file RAM the record window counts as empty: no record
// is served from it, and nothing may call read_record until the lease is
// released. While it holds index RAM the index counts as not loaded, so no
// index operation looks at what the borrower wrote there.
//
// release() gives back what was taken and reloads it at once: the index
// from its file, the record window from record 1. A lease dropped without
// release() (a command that failed half-way) reads nothing: the record
// window stays empty, so the next read fills it, and the file set is marked
// for reloading, which the main loop does after the command.
//
// A lease taken while another one holds the same buffer is part of the
// outer one: it neither empties nor reloads anything.
#pragma once

namespace ldg {

constexpr int SCRATCH_FILE_RAM = 1;
constexpr int SCRATCH_INDEX_RAM = 2;

class ScratchLease {
 public:
  explicit ScratchLease(int buffers);
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  // Gives the buffers back and reloads them; only the first call counts.
  void release();

 private:
  void give_back(bool reload);
  int taken_ = 0;  // the buffers this lease took (not those an outer lease holds)
};

// The buffers some lease holds now (SCRATCH_* bits).
int scratch_leased();

}  // namespace ldg
