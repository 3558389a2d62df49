// Drive C: over a fresh directory for the report tests, with the printer and
// the serial port as files beside it, behind a FaultHost whose device writes
// can be made to fail after a number of characters (as a printer that is
// switched off halfway through a report).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/settings.h"
#include "platform/fault_host.h"
#include "platform/posix_host.h"
#include "report/output_device.h"
#include "support/drive_session.h"
#include "support/temp_dir.h"

namespace ldg::test {

class DeviceFaultHost : public FaultHost {
 public:
  using FaultHost::FaultHost;
  // Characters the devices take before every further write fails; -1: no limit.
  long device_limit = -1;
  long device_chars = 0;

  bool device_write(Device device, unsigned char c) override {
    if (device_limit >= 0 && device_chars >= device_limit) return false;
    if (!FaultHost::device_write(device, c)) return false;
    ++device_chars;
    return true;
  }
};

class ReportHostTest : public ::testing::Test {
 protected:
  ReportHostTest() {
    tmp.make_dir("c");
    remap(true, true);
  }
  ~ReportHostTest() override {
    reset_output();
    set_host(nullptr);
  }

  void SetUp() override {
    reset_program_state();
    work_buffers().name_list.bytes.assign(NAME_LIST_BYTES, 0);
    output_state() = OutputState{};
  }

  // A fresh host; `printer` and `aux` say whether those devices exist.
  void remap(bool printer, bool aux) {
    set_host(nullptr);
    host_.reset();
    HostConfig config;
    config.drives['C' - 'A'] = tmp.file("c");
    if (printer) config.printer_path = tmp.file("printer.out");
    if (aux) config.aux_path = tmp.file("aux.out");
    posix_ = std::make_unique<PosixHost>(config);
    host_ = std::make_unique<DeviceFaultHost>(*posix_);
    set_host(host_.get());
  }

  DeviceFaultHost& faults() { return *host_; }
  std::string printed() const { return tmp.read_file("printer.out"); }
  std::string sent_to_aux() const { return tmp.read_file("aux.out"); }
  std::string drive_file(const std::string& name) const { return tmp.read_file("c/" + name); }

  TempDir tmp;

 private:
  std::unique_ptr<PosixHost> posix_;
  std::unique_ptr<DeviceFaultHost> host_;
};

}  // namespace ldg::test
