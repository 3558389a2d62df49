// The file-name rule every file of a file set follows: "%.2s%.8s%.4s" from
// the data drive, a base name and an extension, with no directory (the
// data directory is kept current on the data drive).
#pragma once

#include <cstddef>
#include <string>

namespace ldg {

constexpr size_t BASE_NAME_MAX = 8;  // letters, digits and "_", upper case
// "%.2s%.8s%.4s": drive, base name, extension.
constexpr size_t FILE_NAME_MAX = 14;

// The rule itself: at most 2 characters of the drive, 8 of the base name
// and 4 of the extension.
std::string file_name_from(const std::string& drive, const std::string& base_name, const char* extension);
// The same on the data drive.
std::string build_file_name(const std::string& base_name, const char* extension);

}  // namespace ldg
