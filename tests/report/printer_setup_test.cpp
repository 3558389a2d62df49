/*
 * Carries printer codes through their whole life: typed as decimal numbers in the editor, kept as
 * a file of two sequences, and sent round a report. use_printer_setup lets the user pick a file,
 * sends its setup sequence at once and holds the reset sequence; send_reset_sequence sends that
 * after the report, one time only, and reset_output throws it away. The encode and decode tests
 * work on bytes alone, the others on a drive in tmp with scripted keys.
 */
#include "report/printer_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/headless.h"
#include "console/prompts.h"
#include "core/program.h"
#include "report/output_device.h"
#include "report/report_host.h"
#include "support/screen_lines.h"

namespace ldg {
namespace {

std::string bytes_of(const PrinterSetupBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

PrinterSetup setup_of(const std::string& setup, const std::string& reset) {
  PrinterSetup s;
  // Bytes past the limit are dropped, and those not given keep the value a new PrinterSetup has,
  // which the file test expects to be 0.
  for (size_t i = 0; i < setup.size() && i < PRINTER_SEQUENCE_BYTES; ++i) s.setup_sequence[i] = static_cast<uint8_t>(setup[i]);
  for (size_t i = 0; i < reset.size() && i < PRINTER_SEQUENCE_BYTES; ++i) s.reset_sequence[i] = static_cast<uint8_t>(reset[i]);
  return s;
}

TEST(PrinterSetupFile, TwentyBytesSetupThenReset) {
  // The literal is split because E is a hex digit: written in one piece, it would be read as part
  // of the escape.
  const PrinterSetup setup = setup_of("\x1b" "E", "\x1b" "@\x0c");
  // Each half is filled up with NULs to ten bytes: 2 + 8 and 3 + 7.
  const std::string expected = std::string("\x1b" "E", 2) + std::string(8, '\0') + "\x1b@\x0c" + std::string(7, '\0');
  EXPECT_EQ(bytes_of(encode_printer_setup(setup)), expected);
  const PrinterSetupBytes bytes = encode_printer_setup(setup);
  const PrinterSetup back = decode_printer_setup(bytes.data(), bytes.size());
  EXPECT_EQ(back.setup_sequence, setup.setup_sequence);
  EXPECT_EQ(back.reset_sequence, setup.reset_sequence);
}

TEST(PrinterSetupFile, OddFilesAreClipped) {
  struct Case {
    const char* name;
    std::string file;
    size_t setup_length;
    size_t reset_length;
  };
  const std::string full_ten = "0123456789";
  // Bytes 0 to 9 are the setup and the next ten the reset, whatever the first half holds. In the
  // last case the setup is A, NUL, B and seven x, ten bytes with a length of 1; the reset begins
  // with NUL, so Z does not count.
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"truncated in the setup", "AB", 2, 0},
      {"truncated in the reset", full_ten + "XY", 10, 2},
      {"overlong", full_ten + full_ten + "more bytes that are not read", 10, 10},
      {"all NUL", std::string(20, '\0'), 0, 0},
      {"empty setup, reset kept", std::string(10, '\0') + "R", 0, 1},
      {"NUL ends a sequence", std::string("A\0B", 3) + std::string(7, 'x') + std::string("\0Z", 2), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrinterSetup s =
        decode_printer_setup(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size());
    EXPECT_EQ(sequence_length(s.setup_sequence), c.setup_length);
    EXPECT_EQ(sequence_length(s.reset_sequence), c.reset_length);
  }
  EXPECT_EQ(sequence_length(decode_printer_setup(nullptr, 20).setup_sequence), 0u);
}

class PrinterSetupEditorTest : public test::ReportHostTest {};

TEST_F(PrinterSetupEditorTest, ValuesAreStoredAsBytes) {
  // 300 keeps its low 8 bits (44); -1 becomes 255.
  HeadlessBackend& keys = use_script("LASER<Enter>27<Enter>69<Enter>300<Enter><snap><Enter>-1<Enter><Enter><snap><Enter>");
  edit_printer_setup();
  EXPECT_TRUE(keys.keys_used_up());
  const std::string expected = std::string("\x1b" "E,", 3) + std::string(7, '\0') + "\xff" + std::string(9, '\0');
  EXPECT_EQ(drive_file("LASER.psu"), expected);
  // The file line is 25 columns wide and covers most of the title.
  EXPECT_EQ(test::snapshot_line(&keys, 0, 0), "File: LASER.psu          P");
  EXPECT_EQ(test::snapshot_line(&keys, 0, 4), "Enter decimal values (< 10 chars).");
  EXPECT_EQ(test::snapshot_line(&keys, 0, 5), "Press <Ret> when done with each set:");
  // The screen keeps the number as typed, 300, though the file gets 44.
  EXPECT_EQ(test::snapshot_line(&keys, 0, 8), "Setup: 27  69  300");
  EXPECT_EQ(test::snapshot_line(&keys, 1, 10), "Reset: -1");
  EXPECT_EQ(test::snapshot_line(&keys, 1, 15), "Save printer file (Y/N)? <Y>");
}

TEST_F(PrinterSetupEditorTest, TenValuesFillASequence) {
  // The tenth value ends the setup by itself, so the next <Enter> already belongs to the reset.
  use_script("T<Enter>1<Enter>2<Enter>3<Enter>4<Enter>5<Enter>6<Enter>7<Enter>8<Enter>9<Enter>10<Enter>"
             "<Enter>Y");
  edit_printer_setup();
  // Value 10 is written as one byte, with no CR put before it.
  EXPECT_EQ(drive_file("T.psu"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10) + std::string(10, '\0'));
}

TEST_F(PrinterSetupEditorTest, EndingsWithoutAFile) {
  struct Case {
    const char* name;
    const char* keys;
  };
  const Case cases[] = {
      {"Esc at the name", "<Esc>"},
      {"N at the save question", "P<Enter>27<Enter><Enter><Enter>N"},
      {"Esc at the save question", "P<Enter>27<Enter><Enter><Enter><Esc>"},
      {"Esc in the values", "P<Enter>27<Enter><Esc>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    HeadlessBackend& keys = use_script(c.keys);
    edit_printer_setup();
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_FALSE(tmp.exists("c/P.psu"));
    // printer.psu is what an empty name stands for, so Esc at the name must not create it.
    EXPECT_FALSE(tmp.exists("c/printer.psu"));
  }
}

TEST_F(PrinterSetupEditorTest, EmptyNameIsPrinter) {
  use_script("<Enter>12<Enter><Enter><Enter><Enter>");
  edit_printer_setup();
  EXPECT_EQ(drive_file("printer.psu"), std::string("\x0c", 1) + std::string(19, '\0'));
}

TEST_F(PrinterSetupEditorTest, FileThatCannotBeWritten) {
  struct Case {
    const char* name;
    FaultPlan plan;
    const char* message;
  };
  FaultPlan no_create;
  no_create.create = 1;
  FaultPlan no_write;
  no_write.write = 1;
  FaultPlan full_disk;
  // Room for 7 of the 20 bytes, so the write stops part way.
  full_disk.disk_limit = 7;
  // The write's own failure is shown first, then "Can't write file".
  const Case cases[] = {{"create fails", no_create, "ERROR [Can't create file. :0-1]:"},
                        {"write fails", no_write, "ERROR [File write error.:0-31]:"},
                        {"disk full", full_disk, "ERROR [Disk space error.:0-2]:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    faults().set_plan(c.plan);
    HeadlessBackend& keys = use_script("P<Enter>27<Enter><Enter><Enter>Y<snap> <snap> ");
    edit_printer_setup();
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(test::snapshot_line(&keys, 0, 15).substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(test::snapshot_line(&keys, 1, 15), "Can't write file:");
    EXPECT_FALSE(tmp.exists("c/P.$$$"));
    // No part-written file is left to send wrong codes later.
    EXPECT_FALSE(tmp.exists("c/P.psu"));
  }
}

class UsePrinterSetupTest : public test::ReportHostTest {};

TEST_F(UsePrinterSetupTest, SetupBeforeAndResetAfter) {
  tmp.write_file("c/LASER.psu", std::string("\x1b" "E", 2) + std::string(8, '\0') + "\x1b@" + std::string(8, '\0'));
  // Y asks for a setup file, <Enter> takes the one in the list, and the last <Enter> answers the
  // request to turn the printer on.
  HeadlessBackend& keys = use_script("Y<Enter><snap><Enter>");
  EXPECT_TRUE(use_printer_setup(DEVICE_PRINTER));
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Turn printer on, press Esc");
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_EQ(printed(), "\x1b" "E");
  // No channel is set here: use_printer_setup has left the output on the printer.
  EXPECT_TRUE(emit_text("report"));
  send_reset_sequence();
  EXPECT_EQ(printed(), "\x1b" "Ereport\x1b@");
  // Sent once only.
  send_reset_sequence();
  EXPECT_EQ(printed(), "\x1b" "Ereport\x1b@");
}

TEST_F(UsePrinterSetupTest, ANewOutputDropsAPendingReset) {
  // A listing that ended early leaves its reset sequence unsent; the next
  // output, maybe to the screen, must not get it.
  tmp.write_file("c/LASER.psu", std::string(10, '\0') + "\x1b@" + std::string(8, '\0'));
  use_script("Y<Enter><Enter>");
  EXPECT_TRUE(use_printer_setup(DEVICE_PRINTER));
  reset_output();
  // With the printer as the channel, a reset that was not dropped would show up in printed().
  set_output_channel(DEVICE_PRINTER);
  send_reset_sequence();
  EXPECT_EQ(printed(), "");
}

TEST_F(UsePrinterSetupTest, EmptySetupStillResets) {
  tmp.write_file("c/RESET.psu", std::string(10, '\0') + "\x0c" + std::string(9, '\0'));
  use_script("Y<Enter><Enter>");
  // A setup of NULs sends nothing, but the answer is true and the reset stays pending.
  EXPECT_TRUE(use_printer_setup(DEVICE_AUX));
  EXPECT_EQ(sent_to_aux(), "");
  set_output_channel(DEVICE_AUX);
  send_reset_sequence();
  EXPECT_EQ(sent_to_aux(), "\x0c");
}

TEST_F(UsePrinterSetupTest, EscAtTurnOnSendsNothingButKeepsTheReset) {
  tmp.write_file("c/LASER.psu", std::string("AB", 2) + std::string(8, '\0') + "Z" + std::string(9, '\0'));
  use_script("Y<Enter><Esc>");
  // Esc only skips the sending of AB. The file counts as chosen, so the result is true.
  EXPECT_TRUE(use_printer_setup(DEVICE_PRINTER));
  EXPECT_EQ(printed(), "");
  set_output_channel(DEVICE_PRINTER);
  send_reset_sequence();
  EXPECT_EQ(printed(), "Z");
}

TEST_F(UsePrinterSetupTest, NoSetupFileUsed) {
  struct Case {
    const char* name;
    const char* keys;
    bool file;
    unsigned long failing_open;
    const char* message;
  };
  const Case cases[] = {
      {"N", "N", true, 0, ""},
      {"Esc", "<Esc>", true, 0, ""},
      {"no setup files", "Y ", false, 0, ""},
      {"no name chosen", "Y<Esc><Esc>", true, 0, ""},
      {"file cannot be opened", "Y<Enter><snap> ", true, 1, "ERROR [Can't open printer file.:6-53]:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.file) tmp.write_file("c/LASER.psu", std::string(20, 'A'));
    else tmp.write_file("c/LASER.psu.old", "");
    program().menu_state = MENU_REPORTS;
    FaultPlan plan;
    plan.open = c.failing_open;
    faults().set_plan(plan);
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_FALSE(use_printer_setup(DEVICE_PRINTER));
    EXPECT_TRUE(keys.keys_used_up());
    if (c.message[0] != 0) {
      EXPECT_EQ(test::snapshot_line(&keys, 0, 15), c.message);
    }
    EXPECT_EQ(printed(), "");
    // Nothing may be pending after a false answer; a leftover reset would print ten A's.
    send_reset_sequence();
    EXPECT_EQ(printed(), "");
    // The file must go before the next case, or "no setup files" would find one to list.
    if (c.file) std::remove(tmp.file("c/LASER.psu").c_str());
  }
}

}  // namespace
}  // namespace ldg
