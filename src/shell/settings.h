// Settings: the values of the parameter file, the run-time values derived
// from them, and the work buffers sized from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ldg {

struct Settings;      // defined below by the settings module
struct WorkBuffers;

Settings& settings();
WorkBuffers& work_buffers();

// Reads the parameter file (or applies the internal defaults), allocates all
// work buffers and runs the autoload.
void load_settings();
// Loads another parameter file when it can be opened.
void reload_parameters(const std::string& file_name);
// The PARAMETER FILE screen.
void show_parameter_screen();

}  // namespace ldg
