/*
 * Follows a report's output from the question about the device to the bytes that arrive there.
 * choose_output_device reads scripted keys, sets the line width and, for disk, opens the file; the
 * emit functions then send to the device chosen, or to the one named by set_output_channel. A
 * failed write is remembered: later calls answer false without a new message, and reset_output
 * clears that. Disk output passes through a buffer, so its file is compared only after
 * close_disk_output. Loops over cases call SetUp again, and any fault plan or script comes after
 * it.
 */
#include "report/output_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "report/report_host.h"
#include "support/screen_lines.h"
#include "support/script.h"

namespace ldg {
namespace {

using test::message_line;
using test::trimmed_row;

class DeviceQuestionTest : public test::ReportHostTest {};

// wrap_column is the last column used, counted from 0, so it is one less than the width the user
// types: 60 gives 59.
struct DeviceCase {
  const char* name;
  const char* keys;
  int device;
  int wrap_column;
  int beeps;
};

TEST_F(DeviceQuestionTest, AnswersGiveTheDeviceAndTheLineWidth) {
  // In "060<Enter>" the first 0 answers the device question and 60 is the width. Widths 39 to 79
  // are taken; 38 and 80 leave the old one, without a bell. In the bell case x, 9 and F1 are each
  // refused at the first question, which makes 3. The printer and the serial port ask for no width
  // and get 78.
  const DeviceCase cases[] = {
      {"Return is the screen at the current width", "<Enter><Enter>", DEVICE_SCREEN, 38, 0},
      {"a width in range", "060<Enter>", DEVICE_SCREEN, 59, 0},
      {"the widest screen line", "079<Enter>", DEVICE_SCREEN, 78, 0},
      {"80 is out of range", "080<Enter>", DEVICE_SCREEN, 38, 0},
      {"38 is out of range", "038<Enter>", DEVICE_SCREEN, 38, 0},
      {"Esc at the width keeps it", "0<Esc>", DEVICE_SCREEN, 38, 0},
      {"other keys ring the bell", "x9<F1><Enter><Enter>", DEVICE_SCREEN, 38, 3},
      {"the printer", "1", DEVICE_PRINTER, 78, 0},
      {"the serial port", "2", DEVICE_AUX, 78, 0},
      {"Esc", "<Esc>", DEVICE_ESCAPED, 38, 0},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(choose_output_device(), c.device);
    EXPECT_EQ(console().wrap_column, c.wrap_column);
    EXPECT_EQ(keys.beeps(), c.beeps);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_FALSE(output_state().disk_output);
  }
}

TEST_F(DeviceQuestionTest, ScreenWidthDefaultIsTheCurrentWidth) {
  // Stored 59 is offered as 60, and Return must bring it back to 59, not add or lose one on the
  // way.
  console().wrap_column = 59;
  HeadlessBackend& keys = use_script("<snap><Enter><snap><Enter>");
  EXPECT_EQ(choose_output_device(), DEVICE_SCREEN);
  EXPECT_EQ(test::snapshot_line(&keys, 0, 1), "Use (0:CRT  1:PRN  2:AUX  3:Disk):<0>");
  EXPECT_EQ(test::snapshot_line(&keys, 1, 1), "Max line width (39-79)<60>:");
  EXPECT_EQ(console().wrap_column, 59);
}

TEST_F(DeviceQuestionTest, SerialCheckSendsOneNul) {
  use_script("2");
  EXPECT_EQ(choose_output_device(), DEVICE_AUX);
  // The check leaves one real byte on the line. It is built by count, as a string made from a NUL
  // literal would be empty.
  EXPECT_EQ(sent_to_aux(), std::string(1, '\0'));
  EXPECT_EQ(printed(), "");
}

TEST_F(DeviceQuestionTest, DeviceNotReadyAsksAgain) {
  // Set once, before the loop, so it has to outlast the SetUp of each case. The blank answers the
  // message, and Esc then answers the device question, which has come back.
  remap(false, false);
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {{"1<snap> <Esc>", "Printer is not ready:"}, {"2<snap> <Esc>", "Serial device is not ready:"}};
  for (const Case& c : cases) {
    SetUp();
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(choose_output_device(), DEVICE_ESCAPED);
    EXPECT_EQ(test::snapshot_line(&keys, 0, 1), c.message);
  }
}

TEST_F(DeviceQuestionTest, DiskFileIsCreatedInTheDataDirectory) {
  use_script("3OUT.TXT<Enter>");
  EXPECT_EQ(choose_output_device(), DEVICE_DISK);
  EXPECT_TRUE(output_state().disk_output);
  EXPECT_EQ(output_state().disk_file_name, "C:OUT.TXT");
  EXPECT_EQ(console().wrap_column, WIDE_WRAP_COLUMN);
  EXPECT_TRUE(tmp.exists("c/OUT.TXT"));
  EXPECT_TRUE(close_disk_output());
}

TEST_F(DeviceQuestionTest, DiskFileRefusalsGoBackToTheQuestion) {
  tmp.write_file("c/OLD.TXT", "keep");
  struct Case {
    const char* name;
    const char* keys;
    // Which create call fails, counted from 1; 0 lets them all through.
    unsigned long failing_create;
    int device;
  };
  const Case cases[] = {
      {"empty name", "3<Enter><Esc>", 0, DEVICE_ESCAPED},
      {"Esc at the name", "3<Esc><Esc>", 0, DEVICE_ESCAPED},
      {"existing file kept", "3OLD.TXT<Enter>N<Esc>", 0, DEVICE_ESCAPED},
      {"file that cannot be created", "3NEW.TXT<Enter><Esc>", 1, DEVICE_ESCAPED},
      {"second try after a refusal", "3OLD.TXT<Enter>N3NEW.TXT<Enter>", 0, DEVICE_DISK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    FaultPlan plan;
    plan.create = c.failing_create;
    faults().set_plan(plan);
    HeadlessBackend& keys = use_script(c.keys);
    EXPECT_EQ(choose_output_device(), c.device);
    EXPECT_TRUE(keys.keys_used_up());
    EXPECT_EQ(message_line(), "");  // a file that cannot be made is no error message
    EXPECT_EQ(drive_file("OLD.TXT"), "keep");
    reset_output();
  }
}

TEST_F(DeviceQuestionTest, ExistingFileReplacedOnYes) {
  tmp.write_file("c/OLD.TXT", "old text");
  HeadlessBackend& keys = use_script("3OLD.TXT<Enter><snap>Y");
  EXPECT_EQ(choose_output_device(), DEVICE_DISK);
  EXPECT_EQ(test::snapshot_line(&keys, 0, 1), "WARNING: File exists. OK (Y/N)<N>");
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_TRUE(emit_text("new"));
  EXPECT_TRUE(close_disk_output());
  EXPECT_EQ(drive_file("OLD.TXT"), "new");
}

class EmitTest : public test::ReportHostTest {
 protected:
  void open_disk(const char* name) {
    // This replaces the script, so a test that needs keys later calls use_script after open_disk.
    // A failed ASSERT here leaves only this helper, not the test that called it.
    use_script(std::string("3") + name + "<Enter>");
    ASSERT_EQ(choose_output_device(), DEVICE_DISK);
  }
};

TEST_F(EmitTest, DiskOutputKeepsEveryByte) {
  open_disk("OUT.TXT");
  std::string expected;
  // More than one buffer's worth, with every byte value but the LF that
  // emit_text turns into CR LF.
  for (int i = 0; i < 3 * static_cast<int>(DISK_OUTPUT_BUFFER) + 17; ++i) {
    const int c = i % 256 == '\n' ? 'x' : i % 256;
    ASSERT_TRUE(emit_char(c));
    expected.push_back(static_cast<char>(c));
  }
  ASSERT_TRUE(emit_text("a\nb"));
  ASSERT_TRUE(emit_newlines(2));
  ASSERT_TRUE(emit_blanks(3));
  expected += "a\r\nb\r\n\r\n   ";
  EXPECT_EQ(output_state().lines_written, 3u);
  EXPECT_TRUE(close_disk_output());
  EXPECT_EQ(drive_file("OUT.TXT"), expected);
  EXPECT_FALSE(output_state().disk_output);
}

// Text, blanks and line ends go to a disk file a run at a time, but in the
// same writes of DISK_OUTPUT_BUFFER bytes as character by character: a
// write that fails ends the output at the same byte, whatever call it
// falls in.
TEST_F(EmitTest, RunsGoToDiskInWholeBuffersAsSingleCharactersDo) {
  std::string long_text;
  for (int i = 0; i < 9000; ++i) long_text += static_cast<char>(i % 97 == 0 ? '\n' : 'a' + i % 26);
  struct Step {
    const char* name;
    std::function<bool()> emit;
    std::string bytes;  // what it adds to the file
  };
  auto crlf = [](std::string text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  const std::vector<Step> steps = {
      {"text with line ends", [] { return emit_text(std::string(4000, 't') + "\nx\n"); },
       std::string(4000, 't') + "\r\nx\r\n"},
      {"blanks over the end of the buffer", [] { return emit_blanks(300); }, std::string(300, ' ')},
      {"line ends", [] { return emit_newlines(3); }, "\r\n\r\n\r\n"},
      {"a long text", [&long_text] { return emit_text(long_text.c_str()); }, crlf(long_text)},
      {"no blanks", [] { return emit_blanks(0) && emit_blanks(-4); }, ""},
      {"a character", [] { return emit_char('#'); }, "#"},
      {"bytes with a NUL", [] { return emit_chars("a\0b\nc", 5); }, std::string("a\0b\r\nc", 6)},
      {"an empty text", [] { return emit_text(""); }, ""},
  };
  std::string all;
  for (const Step& s : steps) all += s.bytes;
  // More than three buffers make sure that writes one to three fall inside the steps. The fourth
  // may come only at the close.
  ASSERT_GT(all.size(), 3 * DISK_OUTPUT_BUFFER);

  // Every write whole: the file is everything.
  open_disk("OUT.TXT");
  for (const Step& s : steps) EXPECT_TRUE(s.emit()) << s.name;
  // Six line ends from the short steps: 2 + 3 + 1.
  EXPECT_EQ(output_state().lines_written, 6u + static_cast<unsigned long>(std::count(long_text.begin(), long_text.end(), '\n')));
  EXPECT_TRUE(close_disk_output());
  EXPECT_EQ(drive_file("OUT.TXT"), all);

  // The second, third, fourth write fails: the file ends after the whole
  // buffers before it, and the step that filled the failing buffer is the
  // first to answer false.
  for (unsigned long failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " fails");
    SetUp();
    // A new name each round, since a file that exists would bring up the question about replacing
    // it.
    const std::string name = "OUT" + std::to_string(failing) + ".TXT";
    open_disk(name.c_str());
    FaultPlan plan;
    plan.write = failing;
    faults().set_plan(plan);
    use_script(" ");
    // Whole buffers written before the failure: for the third write, two.
    const size_t kept = (failing - 1) * DISK_OUTPUT_BUFFER;
    size_t at = 0;
    for (const Step& s : steps) {
      // The write happens when the buffer becomes full, not at the byte after, hence >= here.
      const bool fills_failing = at + s.bytes.size() >= kept + DISK_OUTPUT_BUFFER;
      // Worked out before the step runs, because emitting may change output_failed(). After the
      // failure false is expected from each step, even those that add no bytes.
      const bool before = at + s.bytes.size() < kept + DISK_OUTPUT_BUFFER && !output_failed();
      EXPECT_EQ(s.emit(), before) << s.name;
      at += s.bytes.size();
      if (fills_failing && failing <= 3) {
        EXPECT_TRUE(output_failed()) << s.name;
      }
    }
    close_disk_output();
    EXPECT_EQ(drive_file(name), all.substr(0, std::min(kept, all.size())));
  }
}

TEST_F(EmitTest, FullDiskEndsTheOutputWithAMessage) {
  open_disk("OUT.TXT");
  FaultPlan plan;
  plan.disk_limit = 5000;
  faults().set_plan(plan);
  HeadlessBackend& keys = use_script("<snap> ");
  // The cap of 20000 ends the loop if no failure is reported. The exact count is not checked,
  // since characters are accepted into the buffer before the disk refuses them.
  int accepted = 0;
  while (accepted < 20000 && emit_char('x')) ++accepted;
  EXPECT_LT(accepted, 20000);
  EXPECT_TRUE(output_failed());
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Output file write error:");
  EXPECT_EQ(keys.beeps(), 1);
  // Nothing more is taken, and nothing more is said.
  EXPECT_FALSE(emit_char('y'));
  EXPECT_FALSE(emit_text("more"));
  EXPECT_FALSE(close_disk_output());
  EXPECT_EQ(keys.beeps(), 1);
  // The part of the failing write that fitted stays in the file.
  EXPECT_EQ(drive_file("OUT.TXT"), std::string(5000, 'x'));
}

TEST_F(EmitTest, FailureAtCloseIsReported) {
  open_disk("OUT.TXT");
  FaultPlan plan;
  plan.write = 1;
  faults().set_plan(plan);
  HeadlessBackend& keys = use_script(" ");
  EXPECT_TRUE(emit_text("short"));  // still in the buffer
  // The first write is the one made by the close, so the error appears only here. The handle is
  // given up all the same.
  EXPECT_FALSE(close_disk_output());
  EXPECT_TRUE(output_failed());
  EXPECT_EQ(keys.beeps(), 1);
  EXPECT_EQ(output_state().disk_file, NO_FILE);
}

TEST_F(EmitTest, PrinterAndSerialGetEachCharacter) {
  set_output_channel(DEVICE_PRINTER);
  EXPECT_TRUE(emit_text("AB\nC"));
  set_output_channel(DEVICE_AUX);
  EXPECT_TRUE(emit_char(27));
  EXPECT_EQ(printed(), "AB\r\nC");
  EXPECT_EQ(sent_to_aux(), "\x1b");
}

TEST_F(EmitTest, PrinterThatStopsEndsTheOutput) {
  set_output_channel(DEVICE_PRINTER);
  // Three characters go through and the fourth fails. The script has one blank for one message, so
  // 'e' must be refused silently.
  faults().device_limit = 3;
  HeadlessBackend& keys = use_script("<snap> ");
  EXPECT_TRUE(emit_text("abc"));
  EXPECT_FALSE(emit_char('d'));
  EXPECT_EQ(test::snapshot_line(&keys, 0, 15), "Printer is not ready:");
  EXPECT_FALSE(emit_char('e'));
  EXPECT_TRUE(output_failed());
  EXPECT_EQ(printed(), "abc");
  // A new report starts clean.
  reset_output();
  faults().device_limit = -1;
  set_output_channel(DEVICE_PRINTER);
  EXPECT_TRUE(emit_char('f'));
  EXPECT_EQ(printed(), "abcf");
}

TEST_F(EmitTest, ScreenLinesAreClippedOrWrapped) {
  struct Case {
    bool clip;
    const char* row4;
  };
  // 45 characters on a line of 39 (columns 0 to 38) leave 6, which are dropped or go to the next
  // row. emit_char answers true even for the dropped ones.
  const std::string full(39, 'x');
  const Case cases[] = {{true, ""}, {false, "xxxxxx"}};
  for (const Case& c : cases) {
    SetUp();
    set_cursor(3, 0);
    output_state().clip_screen_lines = c.clip;
    for (int i = 0; i < 45; ++i) ASSERT_TRUE(emit_char('x'));
    EXPECT_EQ(trimmed_row(3), full);
    EXPECT_EQ(trimmed_row(4), c.row4);
  }
}

TEST_F(EmitTest, LeftOffsetOnlyOffTheScreen) {
  set_cursor(3, 0);
  // On the screen the offset writes nothing but still counts as a success.
  EXPECT_TRUE(emit_offset(4));
  EXPECT_TRUE(emit_char('a'));
  EXPECT_EQ(trimmed_row(3), "a");
  set_output_channel(DEVICE_PRINTER);
  EXPECT_TRUE(emit_offset(4));
  EXPECT_TRUE(emit_char('b'));
  EXPECT_EQ(printed(), "    b");
  open_disk("OFF.TXT");
  EXPECT_TRUE(emit_offset(2));
  EXPECT_TRUE(close_disk_output());
  EXPECT_EQ(drive_file("OFF.TXT"), "  ");
}

TEST_F(EmitTest, NewlineOnTheScreenClearsTheRestOfTheRow) {
  set_cursor(3, 0);
  put_text("old text on this row");
  set_cursor(3, 0);
  // The rest of the row is blanked before the cursor goes down; otherwise "new text on this row"
  // would be left.
  EXPECT_TRUE(emit_text("new\nnext"));
  EXPECT_EQ(trimmed_row(3), "new");
  EXPECT_EQ(trimmed_row(4), "next");
}

}  // namespace
}  // namespace ldg
