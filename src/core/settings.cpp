/*
 * Settings and work buffers are separate shared objects, each built on first use.
 */
#include "core/settings.h"

namespace ldg {

Settings& settings() {
  static Settings state;
  return state;
}

WorkBuffers& work_buffers() {
  static WorkBuffers buffers;
  return buffers;
}

}  // namespace ldg
