/*
 * Holds the program's single file-set state, created on first use.
 */
#include "store/active_file.h"

namespace ldg {

ActiveFile& active_file() {
  static ActiveFile state;
  return state;
}

}  // namespace ldg
