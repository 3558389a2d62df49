/*
 * Cuts and joins the name parts; the data-drive variant only supplies the drive.
 */
#include "core/file_name.h"

#include <cstdio>

#include "core/program.h"

namespace ldg {

std::string file_name_from(const std::string& drive, const std::string& base_name, const char* extension) {
  char name[FILE_NAME_MAX + 1];
  // Longer parts are cut silently: "C:", "LEDGER2024" and ".DAT" give "C:LEDGER20.DAT", 14
  // characters.
  std::snprintf(name, sizeof name, "%.2s%.8s%.4s", drive.c_str(), base_name.c_str(), extension);
  return name;
}

std::string build_file_name(const std::string& base_name, const char* extension) {
  return file_name_from(program().data_drive, base_name, extension);
}

}  // namespace ldg
