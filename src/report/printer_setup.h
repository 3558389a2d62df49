// Printer setup files (".psu"): two short byte sequences, one sent to the
// printer before a report and one after it, and the dialogues that make and
// use them.
//
// The file is 20 bytes: the setup sequence at offset 0 and the reset
// sequence at offset 10, 10 bytes each; a sequence ends at its first 0 byte
// or after its 10 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ldg {

constexpr size_t PRINTER_SEQUENCE_BYTES = 10;
constexpr size_t PRINTER_SETUP_FILE_BYTES = 20;

using PrinterSequence = std::array<uint8_t, PRINTER_SEQUENCE_BYTES>;

struct PrinterSetup {
  PrinterSequence setup_sequence{};
  PrinterSequence reset_sequence{};
};

using PrinterSetupBytes = std::array<uint8_t, PRINTER_SETUP_FILE_BYTES>;

PrinterSetupBytes encode_printer_setup(const PrinterSetup& setup);
// Takes the first 20 of `count` bytes; a shorter file leaves the missing
// bytes 0, so its sequences simply end early.
PrinterSetup decode_printer_setup(const uint8_t* bytes, size_t count);
// Bytes of a sequence that are sent: up to its first 0, at most 10.
size_t sequence_length(const PrinterSequence& sequence);

// The question before a report on the printer (device 5) or the serial port
// (device 4): "Use printer setup file (Y/N)? <N>", the choice of a ".psu"
// file of the data directory, and the setup sequence sent once the user has
// turned the printer on. True when a setup file was read; its reset
// sequence is then sent by send_reset_sequence after the output.
bool use_printer_setup(int device);

// Sends the reset sequence of the setup file use_printer_setup read, through
// emit_char, once; nothing when no file was used.
void send_reset_sequence();

// The " PRINTER SETUP " editor (Misc. "Set printer"): asks for a name, up to
// ten decimal byte values for each sequence, and writes the ".psu" file.
void edit_printer_setup();

}  // namespace ldg
