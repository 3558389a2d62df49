/*
 * Hands out one program-wide SearchFlags object, built on the first call.
 */
#include "entry/search_flags.h"

namespace ldg {

SearchFlags& search_flags() {
  static SearchFlags flags;
  return flags;
}

}  // namespace ldg
