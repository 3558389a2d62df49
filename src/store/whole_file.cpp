/*
 * Puts the new contents in a scratch file beside the target and renames it over the target only
 * once write and close have both succeeded.
 */
#include "store/whole_file.h"

#include "console/prompts.h"
#include "console/screen.h"
#include "platform/host.h"

namespace ldg {

std::string scratch_file_name(const std::string& file_name) {
  const size_t separator = file_name.find_last_of("\\/:");
  const size_t dot = file_name.rfind('.');
  // A dot before the last separator belongs to a directory: "C:\A.B\CUST" gives "C:\A.B\CUST.$$$",
  // not "C:\A.$$$".
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (has_extension ? file_name.substr(0, dot) : file_name) + ".$$$";
}

bool write_whole_file(const std::string& file_name, const void* bytes, size_t length) {
  park_cursor();
  Host& h = host();
  const std::string scratch = scratch_file_name(file_name);
  // A scratch file left by a crash is simply written over.
  const FileHandle handle = h.create(scratch);
  if (handle == NO_FILE) {
    restore_cursor();
    return show_error(1, "Can't create file. ");
  }
  bool ok = false;
  // With length 0 no write is made and the 0 passes both checks below, so an empty file counts as
  // success.
  const long written = length == 0 ? 0 : h.write(handle, bytes, length);
  if (written < 0)
    show_error(31, "File write error.");
  else if (static_cast<size_t>(written) < length)
    show_error(2, "Disk space error.");
  else
    ok = true;
  // A close that fails may have lost what was written.
  if (!h.close(handle) && ok) ok = show_error(31, "File write error.");
  if (ok && !h.replace(scratch, file_name)) ok = show_error(31, "Can't replace file. ");
  // Also reached when the replace failed, as ok is cleared there.
  if (!ok) h.remove(scratch);
  restore_cursor();
  return ok;
}

}  // namespace ldg
