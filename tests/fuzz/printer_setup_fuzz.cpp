// Printer setup files: their whole bytes.
#include "fuzz/fuzz_target.h"
#include "report/printer_setup.h"

LDG_FUZZ_TARGET(printer_setup) { ldg::decode_printer_setup(data, size); }
