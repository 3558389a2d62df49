// The shell's own main-menu commands. The other commands are declared by
// their subsystems (fileset/new_file_set.h, entry/add_record.h,
// view/view_edit_menu.h, transfer/transfer_menu.h, report/reports_menu.h),
// which the main loop includes itself.
#pragma once

namespace ldg {

void run_select_menu(int key);  // file selection, parameter file, update modes, debug switch
void run_misc_menu(int key);    // RAM usage, autoload, DOS commands, ...

}  // namespace ldg
