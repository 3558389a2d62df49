/*
 * Brings the program's global state, host and work buffers to a known start, then puts a file set
 * on disk and loads it through the program's own loader. Drive C: is reached through a FaultHost
 * that forwards to a PosixHost, so the two are built and dropped in a fixed order. Buffer sizes
 * are computed from settings(), so the settings must be reset or changed before size_work_buffers
 * runs.
 */
#include "support/drive_session.h"

#include "console/prompts.h"
#include "core/index_state.h"
#include "core/program.h"
#include "fileset/load_file_set.h"
#include "form/form_state.h"
#include "platform/host.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "store/active_file.h"
#include "store/file_set.h"
#include "support/script.h"

namespace ldg::test {

FaultDriveTest::FaultDriveTest() {
  tmp.make_dir("c");
  remap_drive();
}

void FaultDriveTest::remap_drive() {
  set_host(nullptr);  // the old hosts are about to go
  faults.reset();     // before the host it forwards to
  HostConfig config;
  config.drives['C' - 'A'] = tmp.file("c");
  posix = std::make_unique<PosixHost>(config);
  faults = std::make_unique<FaultHost>(*posix);
  set_host(faults.get());
}

// Members are destroyed after this body, so the program has let go of the FaultHost before it and
// then the PosixHost disappear.
FaultDriveTest::~FaultDriveTest() { set_host(nullptr); }

FileHandle ReadOnlyIndexHost::open(const std::string& dos_path, OpenMode mode) {
  // The length test keeps the subtraction from wrapping on short paths. The match is
  // case-sensitive and needs at least one character before the suffix.
  const bool index = dos_path.size() > 4 && dos_path.compare(dos_path.size() - 4, 4, ".ndx") == 0;
  if (locked && index && mode != OpenMode::read) return NO_FILE;
  return FaultHost::open(dos_path, mode);
}

void reset_program_state() {
  fresh_console();
  prompt_state() = PromptState{};
  program() = Program{};
  program().data_drive = "C:";
  settings() = Settings{};
  active_file() = ActiveFile{};
  index_state() = IndexState{};
  form_state() = FormState{};
}

void size_work_buffers(size_t file_ram, size_t index_ram, uint8_t search_fill) {
  const Settings& s = settings();
  WorkBuffers& b = work_buffers();
  b.record_buffer.bytes.assign(static_cast<size_t>(s.max_record_size) + 2, 0);
  b.overlay.bytes.assign(OVERLAY_BYTES, 0);
  b.form_block.bytes.assign(form_block_bytes(s.max_fields), 0);
  b.file_ram.bytes.assign(file_ram, 0);
  b.index_ram.bytes.assign(index_ram, 0);
  b.name_list.bytes.assign(NAME_LIST_BYTES, 0);
  // Two bytes per field and four more: with max_fields at 100 this is 204 bytes.
  b.search_criteria.bytes.assign(2 * static_cast<size_t>(s.max_fields) + 4, search_fill);
  b.field_selection.bytes.assign(2 * static_cast<size_t>(s.max_fields) + 4, 0);
}

void clear_work_buffers() {
  WorkBuffers& b = work_buffers();
  for (WorkBuffer* w : {&b.record_buffer, &b.overlay, &b.form_block, &b.file_ram, &b.index_ram, &b.name_list,
                        &b.search_criteria, &b.field_selection}) {
    w->bytes.clear();
  }
}

void write_fixture_set(const std::string& host_dir, const FixtureFileSet& set) {
  write_fixture_scn(host_dir, set.base, set.form);
  write_fixture_bytes(host_dir, set.base + ".fil", set.fil);
  if (set.ndx) write_fixture_ndx(host_dir, set.base, *set.ndx);
}

void select_fixture_set(const std::string& base) {
  ActiveFile& f = active_file();
  f.base_name = f.screen_name = f.index_name = base;
  build_file_names();
}

bool load_fixture_set(const std::string& host_dir, const FixtureFileSet& set) {
  write_fixture_set(host_dir, set);
  select_fixture_set(set.base);
  return load_file_set();
}

bool load_fixture_set_open(const std::string& host_dir, const FixtureFileSet& set, FaultHost& faults) {
  const bool loaded = load_fixture_set(host_dir, set);
  // This resets the FaultHost itself, unlike the unique_ptr reset in remap_drive. It happens even
  // after a failed load, when the record file is not opened.
  faults.reset();
  return loaded && open_record_file();
}

}  // namespace ldg::test
