// A whole file set as it lies on disk: the record file header and records,
// the screen form, the index and the first overlay, read the way the
// program reads them (the file-set check decodes each with the program's
// own decoders). The input is split into the four files: three 16-bit
// little-endian lengths (record file, form, index), then the files in that
// order, the rest being the overlay.
#include <algorithm>
#include <string>

#include "fileset/check_file_set.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix_host.h"
#include "support/temp_dir.h"

namespace {

// The drive C: directory, made on the first call.
const ldg::test::TempDir& drive() {
  static const ldg::test::TempDir dir;
  return dir;
}

void put_file(const std::string& name, const uint8_t* bytes, size_t length) {
  drive().write_file(name, std::string(reinterpret_cast<const char*>(bytes), length));
}

}  // namespace

LDG_FUZZ_TARGET(file_set) {
  size_t at = 6;
  size_t lengths[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    lengths[i] = size >= 6 ? static_cast<size_t>(data[2 * i] | (data[2 * i + 1] << 8)) : 0;
  const char* names[] = {"FUZZ.fil", "FUZZ.scn", "FUZZ.ndx"};
  for (int i = 0; i < 3; ++i) {
    const size_t length = at < size ? std::min(lengths[i], size - at) : 0;
    put_file(names[i], at < size ? data + at : data, length);
    at += length;
  }
  put_file("FUZZ.ov1", at < size ? data + at : data, at < size ? size - at : 0);
  ldg::HostConfig config;
  config.drives[2] = drive().path();
  ldg::PosixHost host(config);
  ldg::verify_file_set(host, "C:", "FUZZ");
}
