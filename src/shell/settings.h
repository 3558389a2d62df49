// Loading the settings: the parameter file, the work buffers sized from it,
// the PARAMETER FILE screen. The values themselves are in core/settings.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings.h"

namespace ldg {

// Reads the parameter file (or applies the internal defaults), allocates all
// work buffers and runs the autoload.
void load_settings();
// Loads another parameter file when it can be opened.
void reload_parameters(const std::string& file_name);
// Gives every work buffer back to the memory budget.
void release_work_buffers();
// Reads the nineteen values from program().parameter_file_name, or applies
// the internal defaults; shows which. True when the file was used.
bool read_parameter_file();
// Sizes and allocates the file RAM and index RAM windows; ends the program
// with "Insufficient RAM" when they cannot be had.
void allocate_ram_windows();
// A zero-filled buffer from the memory budget, or the program ends with
// "Memory allocation problem" (exit code 1).
WorkBuffer allocate_or_exit(size_t size);

// The PARAMETER FILE screen.
void show_parameter_screen();
// "Enter number & Ret: ": -1 when nothing was typed (or Esc), else the value.
int ask_number();
// "Enter character & Ret: ": the character, 0 when nothing was typed.
int ask_character();

// The drive list a text gives: its letters, upper-cased, up to the first
// character that is not a letter; at most 11.
std::string valid_drive_letters(const char* text);

// Writes the values to a parameter file; false when it cannot be written.
// The check character is always "=".
bool write_parameter_file(const std::string& file_name, const Settings& values,
                          const std::string& valid_drives);

}  // namespace ldg
