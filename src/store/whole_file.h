// Writing a file whole without ever leaving it half written: the bytes go
// to a new file beside it, which then takes the old one's place in one
// step. A failure at any point (a full disk, an error, a crash) leaves the
// old file as it was, or no file where there was none. Every file the
// program rewrites whole goes through here: the screen form, overlays, the
// parameter and autoload files, and the table, transfer, report and printer
// setup forms.
#pragma once

#include <cstddef>
#include <string>

namespace ldg {

// The scratch file a whole-file write goes to first: the same name with the
// extension "$$$" ("C:\SALES\CUST.scn" -> "C:\SALES\CUST.$$$").
std::string scratch_file_name(const std::string& file_name);

// Writes `length` bytes as the whole of `file_name`. Every failure is shown
// on the message line, in every mode: "Can't create file. " (1), "Disk space
// error." (2), "File write error." (31), "Can't replace file. " (31). The
// scratch file is removed again after a failure. True on success.
bool write_whole_file(const std::string& file_name, const void* bytes, size_t length);

}  // namespace ldg
